#include "kvohih.hpp"

#include <cstring>

#include "kvofield.hpp"
#include "kvohdrio.hpp"
#include "kvowire.hpp"

namespace {
constexpr std::int32_t kVersion = 1;
constexpr const char* kBlankName = "        ";
} // namespace

KvoHih::KvoHih() {
  std::memcpy(record_.structureId, KVSID_TRANSACTION_DATABASE_HEADER, sizeof record_.structureId);
  record_.version = kVersion;
  record_.structureLength = sizeof record_;
  setEncoding(KVENC_NATIVE);
  setCharacterSet(0);
  setFormat(kBlankName);
  setHeaderFlags(0);
  // These two setters pad with NUL; a new header carries blanks instead.
  std::memset(record_.logicalTerminalOverride, ' ', sizeof record_.logicalTerminalOverride);
  std::memset(record_.messageFormatServicesMapName, ' ',
              sizeof record_.messageFormatServicesMapName);
  setReplyToFormat(kBlankName);
  setAuthenticator(kBlankName);
  setTransactionInstanceId(nullptr);
  record_.firstSetting = ' ';
  record_.secondSetting = '0';
  record_.thirdSetting = 'C';
  record_.reserved = ' ';
}

KvoHih::KvoHih(const KvoHih& other) : KvoHdr() { *this = other; }

KvoHih::~KvoHih() = default;

KvoHih& KvoHih::operator=(const KvoHih& other) {
  if (this != &other) {
    KvoHdr::operator=(other);
    std::memcpy(&record_, &other.record_, sizeof record_);
  }
  return *this;
}

bool KvoHih::copyOut(KvoMsg& message) {
  return kvoWriteHeader(*this, message, KVFMT_TRANSACTION_DATABASE_HEADER,
                        {{&record_, sizeof record_}});
}

bool KvoHih::pasteIn(KvoMsg& message) {
  return kvoReadHeader(*this, message, KVSID_TRANSACTION_DATABASE_HEADER,
                       KVFMT_TRANSACTION_DATABASE_HEADER, &record_, sizeof record_, record_.format);
}

KvoStr KvoHih::format() const { return kvoFormatText(record_.format); }

bool KvoHih::setFormat(const char* format) { return kvoSetFormatText(record_.format, format); }

KvoStr KvoHih::logicalTerminalOverride() const {
  return kvoTrimmedText(record_.logicalTerminalOverride);
}

bool KvoHih::setLogicalTerminalOverride(const char* name) {
  return kvoSetNulPaddedText(record_.logicalTerminalOverride, name);
}

KvoStr KvoHih::messageFormatServicesMapName() const {
  return kvoTrimmedText(record_.messageFormatServicesMapName);
}

bool KvoHih::setMessageFormatServicesMapName(const char* name) {
  return kvoSetNulPaddedText(record_.messageFormatServicesMapName, name);
}

KvoStr KvoHih::replyToFormat() const { return kvoFormatText(record_.replyToFormat); }

bool KvoHih::setReplyToFormat(const char* format) {
  return kvoSetFormatText(record_.replyToFormat, format);
}

KvoStr KvoHih::authenticator() const { return kvoFieldText(record_.authenticator, false); }

bool KvoHih::setAuthenticator(const char* authenticator) {
  return kvoSetNulPaddedText(record_.authenticator, authenticator);
}

KvoBin KvoHih::transactionInstanceId() const {
  return kvoFieldBytes(record_.transactionInstanceId);
}

void KvoHih::setTransactionInstanceId(const unsigned char* id) {
  kvoSetFieldBytes(record_.transactionInstanceId, id);
}

bool KvoHih::setTransactionInstanceId(const KvoBin& id) {
  return kvoSetFieldBytes(record_.transactionInstanceId, id, *this);
}
