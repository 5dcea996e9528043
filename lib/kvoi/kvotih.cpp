#include "kvotih.hpp"

#include <cstring>
#include <new>
#include <utility>

#include "internal/bytes.hpp"
#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvomsg.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kHighestVersion = 2;
constexpr unsigned kVersion1Length = offsetof(KVTIH, cursorPosition);
constexpr unsigned kVersion2Length = sizeof(KVTIH);
// The structure id and the version: the first piece of a read.
constexpr unsigned kIdentityLength = offsetof(KVTIH, structureLength);

static_assert(kVersion1Length == 164, "a version-1 header is 164 bytes");

// The bytes that a header of this version occupies, 0 for a version that is
// not supported.
unsigned recordLength(long version) {
  switch (version) {
  case 1:
    return kVersion1Length;
  case 2:
    return kVersion2Length;
  default:
    return 0;
  }
}

// All of the library's storage comes from the nothrow array form.
KVTIH* newRecord() { return new (std::nothrow) KVTIH[1](); }
} // namespace

KvoTih::KvoTih() : highestVersion_(kHighestVersion), record_(newRecord()) {
  if (!requireRecord()) {
    return;
  }
  startHeader(*this, *record_, KVSID_TRANSACTION_SERVER_HEADER, kHighestVersion);
  record_->structureLength = kVersion2Length;
  record_->UOWControl = 273;
  record_->getWaitInterval = -2;
  record_->linkType = 1;
  record_->outputDataLength = -1;
  setFacilityToken(nullptr);
  // Every character field from the function to the last reserved one starts
  // blank, those with setters included.
  char* const characters = reinterpret_cast<char*>(record_) + offsetof(KVTIH, function);
  std::memset(characters, ' ', offsetof(KVTIH, cursorPosition) - offsetof(KVTIH, function));
}

KvoTih::KvoTih(const KvoTih& other)
    : KvoHdr(other), highestVersion_(kHighestVersion), record_(nullptr) {
  // A copy of a header without a record has none either; it carries the
  // source's 2071.
  if (!other.hasRecord()) {
    return;
  }
  record_ = newRecord();
  if (requireRecord()) {
    std::memcpy(record_, other.record_, sizeof *record_);
  }
}

KvoTih::KvoTih(KvoTih&& other) noexcept
    : KvoHdr(other), highestVersion_(other.highestVersion_),
      record_(std::exchange(other.record_, nullptr)) {}

KvoTih& KvoTih::operator=(KvoTih&& other) noexcept {
  if (this != &other) {
    KvoHdr::operator=(other);
    delete[] record_;
    record_ = std::exchange(other.record_, nullptr);
  }
  return *this;
}

KvoTih::~KvoTih() { delete[] record_; }

KvoTih& KvoTih::operator=(const KvoTih& other) {
  if (this == &other) {
    return *this;
  }
  KvoHdr::operator=(other);
  if (!other.hasRecord()) {
    delete[] record_;
    record_ = nullptr;
    return *this;
  }
  if (!hasRecord()) {
    record_ = newRecord();
    if (!requireRecord()) {
      return *this;
    }
  }
  std::memcpy(record_, other.record_, sizeof *record_);
  return *this;
}

bool KvoTih::requireRecord() {
  if (!hasRecord()) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  return true;
}

bool KvoTih::setVersion(const long version) {
  if (!requireRecord()) {
    return false;
  }
  if (version < 1 || version > highestVersion_) {
    setCodes(KVCC_FAILED, KVRC_VERSION_NOT_SUPPORTED);
    return false;
  }
  record_->version = static_cast<std::int32_t>(version);
  return true;
}

bool KvoTih::copyOut(KvoMsg& message) {
  if (!requireRecord()) {
    return false;
  }
  const unsigned length = recordLength(record_->version);
  if (length == 0) {
    setCodes(KVCC_FAILED, KVRC_VERSION_NOT_SUPPORTED);
    return false;
  }
  // The bytes written carry the length of the version written, so that a
  // reader that finds the next item by the structure length finds it. The
  // record keeps its own structure length (180, or what pasteIn brought); the
  // record goes out in one piece, which is cheaper than three.
  const std::int32_t kept = record_->structureLength;
  record_->structureLength = static_cast<std::int32_t>(length);
  const bool written = writeHeader(*this, descriptionOf(*record_), message,
                                   KVFMT_TRANSACTION_SERVER_HEADER, {{record_, length}});
  record_->structureLength = kept;
  return written;
}

bool KvoTih::pasteIn(KvoMsg& message) {
  if (!requireRecord() || !checkHeader(*this, message, KVSID_TRANSACTION_SERVER_HEADER,
                                       KVFMT_TRANSACTION_SERVER_HEADER)) {
    return false;
  }
  // The version that the message carries decides how much is read: the
  // object's own would read a version-1 header with 16 bytes of whatever
  // follows it, or leave a version-2 header's last 16 bytes behind as data.
  // It is looked at in place, so that a version not supported is refused
  // before anything moves. Fewer than 8 bytes carry no version; they fail at
  // the first read below, as any short read does.
  if (message.dataLength() >= kIdentityLength &&
      recordLength(load32(message.dataPointer() + offsetof(KVTIH, version))) == 0) {
    setCodes(KVCC_FAILED, KVRC_VERSION_NOT_SUPPORTED);
    return false;
  }

  // Two pieces: the structure id and the version, then the rest of the length
  // that the version gives. The first is held aside until the second has
  // arrived, so that a failed read leaves the record as it was.
  char identity[kIdentityLength];
  if (!readHeaderBytes(*this, message, identity, kIdentityLength)) {
    return false;
  }
  const unsigned length = recordLength(load32(identity + offsetof(KVTIH, version)));
  char* const rest = reinterpret_cast<char*>(record_) + kIdentityLength;
  if (!readHeaderBytes(*this, message, rest, length - kIdentityLength)) {
    // Back to where the record starts: cannot fail.
    static_cast<void>(message.setDataOffset(message.dataOffset() - kIdentityLength));
    return false;
  }
  std::memcpy(record_, identity, kIdentityLength);
  handOnDescription(descriptionOf(*record_), message);
  return true;
}

template <std::size_t Width>
KvoStr KvoTih::text(const char (KVTIH::*field)[Width]) const {
  return hasRecord() ? fieldText(record_->*field, false) : KvoStr();
}

template <std::size_t Width>
bool KvoTih::setText(char (KVTIH::*field)[Width], const char* text) {
  return requireRecord() && setFieldText(record_->*field, text, ' ');
}

KvoStr KvoTih::format() const { return hasRecord() ? formatText(record_->format) : KvoStr(); }
bool KvoTih::setFormat(const char* format) {
  return requireRecord() && setFormatText(record_->format, format);
}

KvoStr KvoTih::authenticator() const { return text(&KVTIH::authenticator); }
bool KvoTih::setAuthenticator(const char* authenticator) {
  return setText(&KVTIH::authenticator, authenticator);
}

KvoStr KvoTih::replyToFormat() const { return text(&KVTIH::replyToFormat); }
bool KvoTih::setReplyToFormat(const char* format) {
  return setText(&KVTIH::replyToFormat, format);
}

KvoStr KvoTih::transactionIdentifier() const { return text(&KVTIH::transactionIdentifier); }
bool KvoTih::setTransactionIdentifier(const char* identifier) {
  return setText(&KVTIH::transactionIdentifier, identifier);
}

KvoStr KvoTih::facilityLike() const { return text(&KVTIH::facilityLike); }
bool KvoTih::setFacilityLike(const char* facilityLike) {
  return setText(&KVTIH::facilityLike, facilityLike);
}

KvoStr KvoTih::attentionIdentifier() const { return text(&KVTIH::attentionIdentifier); }
bool KvoTih::setAttentionIdentifier(const char* identifier) {
  return setText(&KVTIH::attentionIdentifier, identifier);
}

KvoStr KvoTih::startCode() const { return text(&KVTIH::startCode); }
bool KvoTih::setStartCode(const char* code) { return setText(&KVTIH::startCode, code); }

KvoStr KvoTih::bridgeCancelCode() const { return text(&KVTIH::bridgeCancelCode); }
bool KvoTih::setBridgeCancelCode(const char* code) {
  return setText(&KVTIH::bridgeCancelCode, code);
}

KvoStr KvoTih::function() const { return text(&KVTIH::function); }
KvoStr KvoTih::bridgeAbendCode() const { return text(&KVTIH::bridgeAbendCode); }
KvoStr KvoTih::nextTransactionIdentifier() const {
  return text(&KVTIH::nextTransactionIdentifier);
}

KvoBin KvoTih::facilityToken() const {
  return hasRecord() ? fieldBytes(record_->facilityToken) : KvoBin();
}

void KvoTih::setFacilityToken(const unsigned char* token) {
  if (hasRecord()) {
    setFieldBytes(record_->facilityToken, token);
  }
}

bool KvoTih::setFacilityToken(const KvoBin& token) {
  return requireRecord() && setFieldBytes(record_->facilityToken, token, *this);
}

std::string_view KvoTih::formatView() const {
  return hasRecord() ? textView(record_->format, false) : std::string_view();
}

bool KvoTih::setFormatView(std::string_view text) {
  return requireRecord() && setTextView(record_->format, text, ' ');
}

std::string_view KvoTih::authenticatorView() const {
  return hasRecord() ? textView(record_->authenticator, false) : std::string_view();
}

bool KvoTih::setAuthenticatorView(std::string_view text) {
  return requireRecord() && setTextView(record_->authenticator, text, ' ');
}

std::string_view KvoTih::replyToFormatView() const {
  return hasRecord() ? textView(record_->replyToFormat, false) : std::string_view();
}

bool KvoTih::setReplyToFormatView(std::string_view text) {
  return requireRecord() && setTextView(record_->replyToFormat, text, ' ');
}

std::string_view KvoTih::transactionIdentifierView() const {
  return hasRecord() ? textView(record_->transactionIdentifier, false) : std::string_view();
}

bool KvoTih::setTransactionIdentifierView(std::string_view text) {
  return requireRecord() && setTextView(record_->transactionIdentifier, text, ' ');
}

std::string_view KvoTih::facilityLikeView() const {
  return hasRecord() ? textView(record_->facilityLike, false) : std::string_view();
}

bool KvoTih::setFacilityLikeView(std::string_view text) {
  return requireRecord() && setTextView(record_->facilityLike, text, ' ');
}

std::string_view KvoTih::attentionIdentifierView() const {
  return hasRecord() ? textView(record_->attentionIdentifier, false) : std::string_view();
}

bool KvoTih::setAttentionIdentifierView(std::string_view text) {
  return requireRecord() && setTextView(record_->attentionIdentifier, text, ' ');
}

std::string_view KvoTih::startCodeView() const {
  return hasRecord() ? textView(record_->startCode, false) : std::string_view();
}

bool KvoTih::setStartCodeView(std::string_view text) {
  return requireRecord() && setTextView(record_->startCode, text, ' ');
}

std::string_view KvoTih::bridgeCancelCodeView() const {
  return hasRecord() ? textView(record_->bridgeCancelCode, false) : std::string_view();
}

bool KvoTih::setBridgeCancelCodeView(std::string_view text) {
  return requireRecord() && setTextView(record_->bridgeCancelCode, text, ' ');
}

std::string_view KvoTih::functionView() const {
  return hasRecord() ? textView(record_->function, false) : std::string_view();
}

std::string_view KvoTih::bridgeAbendCodeView() const {
  return hasRecord() ? textView(record_->bridgeAbendCode, false) : std::string_view();
}

std::string_view KvoTih::nextTransactionIdentifierView() const {
  return hasRecord() ? textView(record_->nextTransactionIdentifier, false) : std::string_view();
}
