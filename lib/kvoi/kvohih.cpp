/*
 * Holds the bridge header as one fixed record and moves it between the object and a message. The
 * constructor fills the record, the setters change single fields, and copyOut and pasteIn hand the
 * whole record to the shared header routines together with its structure id or format name. Each
 * text field has a fixed pad character and trimming rule, which its plain and view accessors must
 * both follow.
 */
#include "kvohih.hpp"

#include <cstring>

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;
// A new header's authenticator, blank over its whole width.
constexpr char kBlankAuthenticator[] = "        ";
} // namespace

// The record is already zeroed by its member initializer, so only fields whose initial value is
// not left to that need a step here. Calls to virtual setters resolve to this class during
// construction.
KvoHih::KvoHih() {
  startHeader(*this, record_, KVSID_TRANSACTION_DATABASE_HEADER, kVersion);
  // The record states its own size, 84 bytes, which travels with it.
  record_.structureLength = sizeof record_;
  setHeaderFlags(0);
  // These two setters pad with NUL; a new header carries blanks instead.
  std::memset(record_.logicalTerminalOverride, ' ', sizeof record_.logicalTerminalOverride);
  std::memset(record_.messageFormatServicesMapName, ' ',
              sizeof record_.messageFormatServicesMapName);
  setReplyToFormat(KVFMT_NONE);
  // The text has to fill all 8 characters, since the setter pads with NUL and a shorter one would
  // leave NUL bytes behind the blanks.
  setAuthenticator(kBlankAuthenticator);
  // Null selects the pointer overload, which writes 16 zero bytes and cannot fail.
  setTransactionInstanceId(nullptr);
  record_.firstSetting = ' ';
  record_.secondSetting = '0';
  record_.thirdSetting = 'C';
  record_.reserved = ' ';
}

KvoHih::KvoHih(const KvoHih& other) = default;

KvoHih::~KvoHih() = default;

KvoHih& KvoHih::operator=(const KvoHih& other) = default;

bool KvoHih::copyOut(KvoMsg& message) {
  // The record is the only piece written, so its 84 bytes are the whole header.
  return writeHeader(*this, descriptionOf(record_), message, KVFMT_TRANSACTION_DATABASE_HEADER,
                     {{&record_, sizeof record_}});
}

bool KvoHih::pasteIn(KvoMsg& message) {
  return readHeader(*this, message, KVSID_TRANSACTION_DATABASE_HEADER,
                    KVFMT_TRANSACTION_DATABASE_HEADER, &record_, sizeof record_,
                    descriptionOf(record_));
}

KvoStr KvoHih::format() const { return formatText(record_.format); }

bool KvoHih::setFormat(const char* format) { return setFormatText(record_.format, format); }

// Trimming makes the blanks of a new header read as an empty name, the same as a field of NUL
// bytes.
KvoStr KvoHih::logicalTerminalOverride() const {
  return trimmedText(record_.logicalTerminalOverride);
}

bool KvoHih::setLogicalTerminalOverride(const char* name) {
  return setNulPaddedText(record_.logicalTerminalOverride, name);
}

KvoStr KvoHih::messageFormatServicesMapName() const {
  return trimmedText(record_.messageFormatServicesMapName);
}

bool KvoHih::setMessageFormatServicesMapName(const char* name) {
  return setNulPaddedText(record_.messageFormatServicesMapName, name);
}

KvoStr KvoHih::replyToFormat() const { return formatText(record_.replyToFormat); }

// A short name such as "ABC" is stored with 5 blanks behind it and reads back as 8 characters.
bool KvoHih::setReplyToFormat(const char* format) {
  return setFormatText(record_.replyToFormat, format);
}

// Blanks count here: "AB" set through the setter reads back as 2 characters because NUL follows
// it, but "AB" that arrived with 6 blanks reads back as 8.
KvoStr KvoHih::authenticator() const { return fieldText(record_.authenticator, false); }

bool KvoHih::setAuthenticator(const char* authenticator) {
  return setNulPaddedText(record_.authenticator, authenticator);
}

KvoBin KvoHih::transactionInstanceId() const { return fieldBytes(record_.transactionInstanceId); }

void KvoHih::setTransactionInstanceId(const unsigned char* id) {
  setFieldBytes(record_.transactionInstanceId, id);
}

bool KvoHih::setTransactionInstanceId(const KvoBin& id) {
  // Passing *this puts the 6111 of a wrong length into the header's own codes.
  return setFieldBytes(record_.transactionInstanceId, id, *this);
}

// The view points into record_, so a later setFormat or a successful pasteIn changes the
// characters beneath it.
std::string_view KvoHih::formatView() const { return textView(record_.format, false); }

bool KvoHih::setFormatView(std::string_view text) { return setTextView(record_.format, text, ' '); }

std::string_view KvoHih::logicalTerminalOverrideView() const {
  return textView(record_.logicalTerminalOverride, true);
}

bool KvoHih::setLogicalTerminalOverrideView(std::string_view text) {
  return setTextView(record_.logicalTerminalOverride, text, '\0');
}

std::string_view KvoHih::messageFormatServicesMapNameView() const {
  return textView(record_.messageFormatServicesMapName, true);
}

bool KvoHih::setMessageFormatServicesMapNameView(std::string_view text) {
  return setTextView(record_.messageFormatServicesMapName, text, '\0');
}

std::string_view KvoHih::replyToFormatView() const {
  return textView(record_.replyToFormat, false);
}

bool KvoHih::setReplyToFormatView(std::string_view text) {
  return setTextView(record_.replyToFormat, text, ' ');
}

std::string_view KvoHih::authenticatorView() const {
  return textView(record_.authenticator, false);
}

bool KvoHih::setAuthenticatorView(std::string_view text) {
  // The NUL pad matches setAuthenticator; with blanks, a short text would read back longer than it
  // was set.
  return setTextView(record_.authenticator, text, '\0');
}
