/*
 * Models reading a transaction database header of the fixed size sizeof(KVHIH). The common rules
 * for fixed headers decide the outcome and the round trip; exercise adds a comparison of the
 * numbers, the flags and the binary id with the record as it lay in the data.
 */
#include <cstddef>
#include <cstring>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

template <>
struct Kind<KvoHih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = KVFMT_TRANSACTION_DATABASE_HEADER;
  static constexpr unsigned kFormatOffset = offsetof(KVHIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, KVSID_TRANSACTION_DATABASE_HEADER, kFormat,
                              sizeof(KVHIH));
  }
  static void prepare(KvoHih& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      // The override is one of the texts the read has to replace, so the old value must not reach
      // the output.
      header.setLogicalTerminalOverride("PREVIOUS");
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoHih& header, const unsigned char* wire, unsigned) {
    KVHIH record;
    // Copying avoids reading fields through a pointer that may not be aligned for KVHIH.
    std::memcpy(&record, wire, sizeof record);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
    // The id is binary and may contain NULs, so its 16 bytes are counted out instead of being
    // taken as a C string.
    KVOI_FUZZ_CHECK(bytesOf(header.transactionInstanceId()) ==
                    std::string(reinterpret_cast<const char*>(record.transactionInstanceId), 16));
    text(header.format());
    text(header.logicalTerminalOverride());
    text(header.messageFormatServicesMapName());
    text(header.replyToFormat());
    text(header.authenticator());
  }
  static void roundTrip(const KvoHih& header, const unsigned char* wire, unsigned length) {
    fixedRoundTrip(header, wire, length);
  }
};

bool readChecked(KvoMsg& message, KvoHih& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoHih& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
