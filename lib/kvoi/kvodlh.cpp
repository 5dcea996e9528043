#include "kvodlh.hpp"

#include <cstring>

#include "kvofield.hpp"
#include "kvohdrio.hpp"

namespace {
constexpr const char* kStructureId = "DLH ";
constexpr const char* kFormatName = "KVDEAD  ";
constexpr std::int32_t kVersion = 1;
} // namespace

KvoDlh::KvoDlh() {
  std::memset(&record_, 0, sizeof record_);
  std::memcpy(record_.structureId, kStructureId, sizeof record_.structureId);
  record_.version = kVersion;
  setEncoding(546);
  setCharacterSet(0);
  setFormat("        ");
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
  return kvoWriteHeader(*this, message, kFormatName, {{&record_, sizeof record_}});
}

bool KvoDlh::pasteIn(KvoMsg& message) {
  return kvoReadHeader(*this, message, kStructureId, kFormatName, &record_, sizeof record_,
                       record_.format);
}

KvoStr KvoDlh::format() const { return kvoFieldText(record_.format, sizeof record_.format, false); }

bool KvoDlh::setFormat(const char* format) {
  return kvoSetFieldText(record_.format, sizeof record_.format, format, ' ');
}

KvoStr KvoDlh::destinationQueueName() const {
  return kvoFieldText(record_.destinationQueueName, sizeof record_.destinationQueueName, true);
}

bool KvoDlh::setDestinationQueueName(const char* name) {
  return kvoSetFieldText(record_.destinationQueueName, sizeof record_.destinationQueueName, name,
                         '\0');
}

KvoStr KvoDlh::destinationQueueManagerName() const {
  return kvoFieldText(record_.destinationQueueManagerName,
                      sizeof record_.destinationQueueManagerName, true);
}

bool KvoDlh::setDestinationQueueManagerName(const char* name) {
  return kvoSetFieldText(record_.destinationQueueManagerName,
                         sizeof record_.destinationQueueManagerName, name, '\0');
}

KvoStr KvoDlh::putApplicationName() const {
  return kvoFieldText(record_.putApplicationName, sizeof record_.putApplicationName, true);
}

bool KvoDlh::setPutApplicationName(const char* name) {
  return kvoSetFieldText(record_.putApplicationName, sizeof record_.putApplicationName, name, '\0');
}

KvoStr KvoDlh::putDate() const {
  return kvoFieldText(record_.putDate, sizeof record_.putDate, true);
}

bool KvoDlh::setPutDate(const char* date) {
  return kvoSetFieldText(record_.putDate, sizeof record_.putDate, date, '\0');
}

KvoStr KvoDlh::putTime() const {
  return kvoFieldText(record_.putTime, sizeof record_.putTime, true);
}

bool KvoDlh::setPutTime(const char* time) {
  return kvoSetFieldText(record_.putTime, sizeof record_.putTime, time, '\0');
}
