/*
 * Models reading a work information header of the fixed size sizeof(KVWIH). The outcome and the
 * round trip follow the common rules for fixed headers, while exercise holds the getters for the
 * numbers, the flags and the message token against a copy of the raw record.
 */
#include <cstddef>
#include <cstring>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

template <>
struct Kind<KvoWih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = KVFMT_WORK_INFORMATION_HEADER;
  static constexpr unsigned kFormatOffset = offsetof(KVWIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, KVSID_WORK_INFORMATION_HEADER, kFormat,
                              sizeof(KVWIH));
  }
  static void prepare(KvoWih& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      // If the read kept this name, the header written back would differ from the data.
      header.setServiceName("PREVIOUS.SERVICE");
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoWih& header, const unsigned char* wire, unsigned) {
    KVWIH record;
    // The full record can be copied because a read of fewer bytes must already have been refused.
    std::memcpy(&record, wire, sizeof record);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
    // All 16 bytes of the token count, NULs included, so the length is given explicitly.
    KVOI_FUZZ_CHECK(bytesOf(header.messageToken()) ==
                    std::string(reinterpret_cast<const char*>(record.messageToken), 16));
    text(header.format());
    text(header.serviceName());
    text(header.serviceStep());
  }
  static void roundTrip(const KvoWih& header, const unsigned char* wire, unsigned length) {
    fixedRoundTrip(header, wire, length);
  }
};

bool readChecked(KvoMsg& message, KvoWih& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoWih& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
