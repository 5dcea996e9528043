#include "kvomsg.hpp"

#include <atomic>
#include <cstring>
#include <utility>

#include "internal/fields.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr long kInitialVersion = 2;

// Given to every message constructed after it was set. Atomic so that a
// message constructed on one thread while another sets the version reads
// either value, never a torn one; no ordering with anything else is needed.
std::atomic<long> versionSupported{kInitialVersion};

::KVMD buildDefaultDescriptor() {
  ::KVMD descriptor{};
  std::memcpy(descriptor.structureId, KVSID_MESSAGE_DESCRIPTOR, sizeof descriptor.structureId);
  descriptor.version = kInitialVersion;
  descriptor.field12 = 8;
  descriptor.field16 = -1;
  descriptor.encoding = KVENC_NATIVE;
  std::memset(descriptor.format, ' ', sizeof descriptor.format);
  descriptor.field40 = -1;
  descriptor.field44 = 2;
  descriptor.field348 = 1;
  descriptor.field360 = -1;
  return descriptor;
}

// Built by the first message of the process; a function-local static is
// initialised exactly once even when the first messages appear on several
// threads at the same time, and it stays constant afterwards.
const ::KVMD& defaultDescriptor() {
  static const ::KVMD descriptor = buildDefaultDescriptor();
  return descriptor;
}
} // namespace

KvoMsg::KvoMsg() : KvoErr(), KvoCac(), KvoMtr(), descriptor_(defaultDescriptor()) {
  bindTracker();
  descriptor_.version = static_cast<std::int32_t>(versionSupported.load(std::memory_order_relaxed));
}

KvoMsg::KvoMsg(const KvoMsg& other) : KvoErr(), KvoCac(), KvoMtr(), descriptor_() {
  bindTracker();
  *this = other;
}

// The tracker is bound as a copy binds it: to this message's own descriptor,
// which receives the other's values.
KvoMsg::KvoMsg(KvoMsg&& other) noexcept
    : KvoErr(other), KvoCac(std::move(other)), KvoMtr(), descriptor_(other.descriptor_),
      auxiliaryValue_(other.auxiliaryValue_) {
  bindTracker();
}

KvoMsg& KvoMsg::operator=(KvoMsg&& other) noexcept {
  if (this != &other) {
    KvoCac::operator=(std::move(other));
    descriptor_ = other.descriptor_;
    auxiliaryValue_ = other.auxiliaryValue_;
  }
  return *this;
}

KvoMsg::~KvoMsg() {
  // The tracker's fields are the descriptor's: it must not free them.
  unbindFields();
}

void KvoMsg::bindTracker() {
  bindFields(descriptor_.accountingToken, descriptor_.correlationId, &descriptor_.feedback,
             descriptor_.groupId, descriptor_.messageId);
}

KvoMsg& KvoMsg::operator=(const KvoMsg& other) {
  if (this == &other) {
    return *this;
  }
  // Each part's assignment first copies other's codes into the shared pair;
  // the pair that wins is the worst completion seen, the earliest on a tie.
  long completion = other.completionCode();
  long reason = other.reasonCode();
  const auto keepWorse = [&] {
    if (completionCode() > completion) {
      completion = completionCode();
      reason = reasonCode();
    }
  };
  if (!KvoCac::assign(other)) {
    // The buffer could not take the source's data: a message with the
    // source's descriptor over its own data would describe it wrongly, so
    // the whole message stays as it was, with the failure in its codes.
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return *this;
  }
  keepWorse();
  KvoMtr::operator=(other);
  keepWorse();
  setCodes(completion, reason);
  descriptor_ = other.descriptor_;
  auxiliaryValue_ = other.auxiliaryValue_;
  return *this;
}

void KvoMsg::setVersionSupported(const long version) {
  versionSupported.store(version, std::memory_order_relaxed);
}

KvoStr KvoMsg::format() const { return formatText(descriptor_.format); }

bool KvoMsg::formatIs(const char* name) const {
  if (name == nullptr) {
    return false;
  }
  // strncmp rather than memcmp: a name shorter than 8 characters is compared
  // up to its terminator and never read beyond it. For the 8-character names
  // that callers pass, both compare the same 8 bytes.
  return std::strncmp(descriptor_.format, name, KVFMT_LENGTH) == 0;
}

bool KvoMsg::setFormat(const char* format) { return setFormatText(descriptor_.format, format); }

KvoStr KvoMsg::applicationIdData() const { return trimmedText(descriptor_.applicationIdData); }

bool KvoMsg::setApplicationIdData(const char* text) {
  return setNulPaddedText(descriptor_.applicationIdData, text);
}

KvoStr KvoMsg::applicationOriginData() const {
  return trimmedText(descriptor_.applicationOriginData);
}

bool KvoMsg::setApplicationOriginData(const char* text) {
  return setNulPaddedText(descriptor_.applicationOriginData, text);
}

KvoStr KvoMsg::putApplicationName() const { return trimmedText(descriptor_.putApplicationName); }

bool KvoMsg::setPutApplicationName(const char* text) {
  return setNulPaddedText(descriptor_.putApplicationName, text);
}

KvoStr KvoMsg::putDate() const { return trimmedText(descriptor_.putDate); }

bool KvoMsg::setPutDate(const char* text) { return setNulPaddedText(descriptor_.putDate, text); }

KvoStr KvoMsg::putTime() const { return trimmedText(descriptor_.putTime); }

bool KvoMsg::setPutTime(const char* text) { return setNulPaddedText(descriptor_.putTime, text); }

KvoStr KvoMsg::replyToQueueManagerName() const {
  return trimmedText(descriptor_.replyToQueueManagerName);
}

bool KvoMsg::setReplyToQueueManagerName(const char* text) {
  return setNulPaddedText(descriptor_.replyToQueueManagerName, text);
}

KvoStr KvoMsg::replyToQueueName() const { return trimmedText(descriptor_.replyToQueueName); }

bool KvoMsg::setReplyToQueueName(const char* text) {
  return setNulPaddedText(descriptor_.replyToQueueName, text);
}

KvoStr KvoMsg::userId() const { return trimmedText(descriptor_.userId); }

bool KvoMsg::setUserId(const char* text) { return setNulPaddedText(descriptor_.userId, text); }

bool KvoMsg::writeItem(KvoItm& item) {
  const bool written = item.copyOut(*this);
  takeCodes(item);
  return written;
}

bool KvoMsg::readItem(KvoItm& item) {
  const bool read = item.pasteIn(*this);
  takeCodes(item);
  return read;
}

std::string_view KvoMsg::formatView() const { return textView(descriptor_.format, false); }

bool KvoMsg::setFormatView(std::string_view text) {
  return setTextView(descriptor_.format, text, ' ');
}

std::string_view KvoMsg::applicationIdDataView() const {
  return textView(descriptor_.applicationIdData, true);
}

bool KvoMsg::setApplicationIdDataView(std::string_view text) {
  return setTextView(descriptor_.applicationIdData, text, '\0');
}

std::string_view KvoMsg::applicationOriginDataView() const {
  return textView(descriptor_.applicationOriginData, true);
}

bool KvoMsg::setApplicationOriginDataView(std::string_view text) {
  return setTextView(descriptor_.applicationOriginData, text, '\0');
}

std::string_view KvoMsg::putApplicationNameView() const {
  return textView(descriptor_.putApplicationName, true);
}

bool KvoMsg::setPutApplicationNameView(std::string_view text) {
  return setTextView(descriptor_.putApplicationName, text, '\0');
}

std::string_view KvoMsg::putDateView() const { return textView(descriptor_.putDate, true); }

bool KvoMsg::setPutDateView(std::string_view text) {
  return setTextView(descriptor_.putDate, text, '\0');
}

std::string_view KvoMsg::putTimeView() const { return textView(descriptor_.putTime, true); }

bool KvoMsg::setPutTimeView(std::string_view text) {
  return setTextView(descriptor_.putTime, text, '\0');
}

std::string_view KvoMsg::replyToQueueManagerNameView() const {
  return textView(descriptor_.replyToQueueManagerName, true);
}

bool KvoMsg::setReplyToQueueManagerNameView(std::string_view text) {
  return setTextView(descriptor_.replyToQueueManagerName, text, '\0');
}

std::string_view KvoMsg::replyToQueueNameView() const {
  return textView(descriptor_.replyToQueueName, true);
}

bool KvoMsg::setReplyToQueueNameView(std::string_view text) {
  return setTextView(descriptor_.replyToQueueName, text, '\0');
}

std::string_view KvoMsg::userIdView() const { return textView(descriptor_.userId, true); }

bool KvoMsg::setUserIdView(std::string_view text) {
  return setTextView(descriptor_.userId, text, '\0');
}
