/*
 * Models reading a dead-letter header, a record of the fixed size sizeof(KVDLH). Its outcome is
 * settled by fixedHeaderOutcome and its writing and reading back by fixedRoundTrip, so what is
 * particular here is the state before the read and the comparison of the getters with the raw
 * record.
 */
#include <cstddef>
#include <cstring>

#include "read_check.hpp"

namespace kvoi_fuzz {

// Header flags live outside the dead-letter record, so they are not compared
// with the data.
template <>
struct Kind<KvoDlh> : HeaderKind {
  static constexpr bool kFlagsTravel = false;
  static constexpr const char* kFormat = KVFMT_DEAD_LETTER_HEADER;
  static constexpr unsigned kFormatOffset = offsetof(KVDLH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, KVSID_DEAD_LETTER_HEADER, kFormat,
                              sizeof(KVDLH));
  }
  static void prepare(KvoDlh& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      // A name left from an earlier use would show in the bytes written back if the read did not
      // replace it.
      header.setDestinationQueueName("PREVIOUS.QUEUE");
      header.setHeaderFlags(7);
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoDlh& header, const unsigned char* wire, unsigned) {
    KVDLH record;
    // The data need not be aligned for a KVDLH, so the record is copied out. A successful outcome
    // guarantees that all its bytes are there.
    std::memcpy(&record, wire, sizeof record);
    text(header.destinationQueueName());
    text(header.destinationQueueManagerName());
    text(header.putApplicationName());
    text(header.putDate());
    text(header.putTime());
    KVOI_FUZZ_CHECK(text(header.format()) == fieldText(record.format, 8));
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.putApplicationType() == record.putApplicationType);
  }
  static void roundTrip(const KvoDlh& header, const unsigned char* wire, unsigned length) {
    fixedRoundTrip(header, wire, length);
  }
};

bool readChecked(KvoMsg& message, KvoDlh& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoDlh& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
