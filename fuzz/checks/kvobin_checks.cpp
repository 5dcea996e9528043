/*
 * Models reading plain bytes: with the format KVFMT_NONE the item takes all the data left, with
 * another format the read is refused. readChecked and checkChainRead pass their arguments to the
 * shared readCheckedAs and checkChainReadAs, and Kind<KvoBin> holds what is particular to this
 * item: the expected outcome, the leftovers of an earlier use, and the checks that follow a
 * successful read.
 */
#include <algorithm>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

template <>
struct Kind<KvoBin> : DataItemKind {
  static constexpr const char* kFormat = KVFMT_NONE;
  static Outcome outcome(const Position& at, const unsigned char*, unsigned available) {
    return at.format == kFormat ? Outcome::success(available)
                                : Outcome::failure(KVRC_FORMAT_MISMATCH);
  }
  static void prepare(KvoBin& bytes, const Input& input) {
    if (input.state & kReaderHasTexts) {
      // A refusal of storage leaves the bytes empty, a state the check allows.
      static_cast<void>(bytes.set("previous", 8));
    }
    if (input.state & kReaderHasCodes) {
      bytes.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoBin& bytes, const unsigned char* wire, unsigned length) {
    KVOI_FUZZ_CHECK(bytesOf(bytes) == std::string(reinterpret_cast<const char*>(wire), length));
    bool allZero = true;
    for (unsigned i = 0; i < length; ++i) {
      allZero = allZero && wire[i] == 0;
    }
    // With no bytes the loop leaves allZero true, so an empty item must be null as well.
    KVOI_FUZZ_CHECK(bytes.isNull() == allZero);
    // The size lets both cases of copyOut occur: 4 bytes go into 5 and need one '*', while 10 go
    // into 8 and are cut, which must still succeed.
    const unsigned size = length / 2 + 3;
    std::string out(size, '\0');
    KvoBin copy(bytes);
    KVOI_FUZZ_CHECK(copy == bytes);
    KVOI_FUZZ_CHECK(copy.copyOut(&out[0], size, '*'));
    const unsigned taken = std::min(size, length);
    KVOI_FUZZ_CHECK(out.compare(0, taken, reinterpret_cast<const char*>(wire), taken) == 0);
    KVOI_FUZZ_CHECK(out.find_first_not_of('*', taken) == std::string::npos);
  }
  static void roundTrip(const KvoBin& bytes, const unsigned char* wire, unsigned length) {
    KvoBin copy(bytes);
    KvoMsg message;
    KVOI_FUZZ_CHECK(message.writeItem(copy));
    KVOI_FUZZ_CHECK(messageBytes(message) ==
                    std::string(reinterpret_cast<const char*>(wire), length));
    KVOI_FUZZ_CHECK(messageFormat(message) == kFormat);
    KVOI_FUZZ_CHECK(message.setDataOffset(0));
    KvoBin again;
    KVOI_FUZZ_CHECK(message.readItem(again));
    KVOI_FUZZ_CHECK(again == bytes);
  }
};

bool readChecked(KvoMsg& message, KvoBin& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoBin& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
