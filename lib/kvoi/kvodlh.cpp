#include "kvodlh.hpp"

#include <cstring>

#include "kvofield.hpp"
#include "kvohdrio.hpp"
#include "kvowire.hpp"

namespace {
constexpr std::int32_t kVersion = 1;
} // namespace

KvoDlh::KvoDlh() {
  std::memset(&record_, 0, sizeof record_);
  std::memcpy(record_.structureId, KVSID_DEAD_LETTER_HEADER, sizeof record_.structureId);
  record_.version = kVersion;
  setEncoding(KVENC_NATIVE);
  setCharacterSet(0);
  setFormat(KVFMT_NONE);
  setPutApplicationType(0);
}

KvoDlh::KvoDlh(const KvoDlh& other) : KvoHdr() { *this = other; }

KvoDlh::~KvoDlh() = default;

KvoDlh& KvoDlh::operator=(const KvoDlh& other) {
  if (this != &other) {
    KvoHdr::operator=(other);
    std::memcpy(&record_, &other.record_, sizeof record_);
    setHeaderFlags(other.headerFlags());
  }
  return *this;
}

bool KvoDlh::copyOut(KvoMsg& message) {
  return kvoWriteHeader(*this, message, KVFMT_DEAD_LETTER_HEADER, {{&record_, sizeof record_}});
}

bool KvoDlh::pasteIn(KvoMsg& message) {
  return kvoReadHeader(*this, message, KVSID_DEAD_LETTER_HEADER, KVFMT_DEAD_LETTER_HEADER, &record_,
                       sizeof record_, record_.format);
}

KvoStr KvoDlh::format() const { return kvoFormatText(record_.format); }

bool KvoDlh::setFormat(const char* format) { return kvoSetFormatText(record_.format, format); }

KvoStr KvoDlh::destinationQueueName() const {
  return kvoTrimmedText(record_.destinationQueueName);
}

bool KvoDlh::setDestinationQueueName(const char* name) {
  return kvoSetNulPaddedText(record_.destinationQueueName, name);
}

KvoStr KvoDlh::destinationQueueManagerName() const {
  return kvoTrimmedText(record_.destinationQueueManagerName);
}

bool KvoDlh::setDestinationQueueManagerName(const char* name) {
  return kvoSetNulPaddedText(record_.destinationQueueManagerName, name);
}

KvoStr KvoDlh::putApplicationName() const { return kvoTrimmedText(record_.putApplicationName); }

bool KvoDlh::setPutApplicationName(const char* name) {
  return kvoSetNulPaddedText(record_.putApplicationName, name);
}

KvoStr KvoDlh::putDate() const { return kvoTrimmedText(record_.putDate); }

bool KvoDlh::setPutDate(const char* date) { return kvoSetNulPaddedText(record_.putDate, date); }

KvoStr KvoDlh::putTime() const { return kvoTrimmedText(record_.putTime); }

bool KvoDlh::setPutTime(const char* time) { return kvoSetNulPaddedText(record_.putTime, time); }
