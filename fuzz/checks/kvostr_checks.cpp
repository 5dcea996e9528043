#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

template <>
struct Kind<KvoStr> : DataItemKind {
  static constexpr const char* kFormat = KVFMT_STRING;
  static Outcome outcome(const Position& at, const unsigned char*, unsigned available) {
    return at.format == kFormat ? Outcome::success(available)
                                : Outcome::failure(KVRC_FORMAT_MISMATCH);
  }
  static void prepare(KvoStr& string, const Input& input) {
    if (input.state & kReaderHasTexts) {
      string = KvoStr("previous text");
    }
    if (input.state & kReaderHasCodes) {
      string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  // The text is the data up to its first NUL; with no data at all the string
  // keeps what it held. What the text operations make of such a text is the
  // string's own behaviour, tested with its suite.
  static void exercise(const KvoStr& string, const unsigned char* wire, unsigned length) {
    const std::string value = text(string);
    if (length > 0) {
      const std::string data(reinterpret_cast<const char*>(wire), length);
      KVOI_FUZZ_CHECK(value == data.substr(0, data.find('\0')));
    }
  }
  static void roundTrip(const KvoStr& string, const unsigned char*, unsigned) {
    KvoStr copy(string);
    KvoMsg message;
    KVOI_FUZZ_CHECK(message.writeItem(copy));
    KVOI_FUZZ_CHECK(messageBytes(message) == text(string));
    KVOI_FUZZ_CHECK(messageFormat(message) == kFormat);
    KVOI_FUZZ_CHECK(message.setDataOffset(0));
    KvoStr again;
    KVOI_FUZZ_CHECK(message.readItem(again));
    KVOI_FUZZ_CHECK(text(again) == text(string));
  }
};

bool readChecked(KvoMsg& message, KvoStr& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoStr& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
