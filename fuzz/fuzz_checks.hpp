#ifndef KVOI_FUZZ_FUZZ_CHECKS_HPP
#define KVOI_FUZZ_FUZZ_CHECKS_HPP

// What the fuzz targets hold every item read from hostile data to.
//
// readChecked() reads one item at the message's data pointer and checks the
// outcome against a model of the item's wire format: which reason a refused
// read must carry, how far a successful read moves the data pointer and what
// it leaves in the message's description. A refused read must leave the data
// pointer and the description as they were. For every item read
// successfully, roundTrip() writes it into a fresh message and reads it back:
// the bytes it writes must be those it read (with the normalisations that the
// item's own copyOut makes, named there), and a second write must give them
// again byte for byte.
//
// A failed check prints what failed and aborts, which libFuzzer reports as a
// crash with the input that caused it.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <kvoi/kvoi.hpp>

#include "fuzz_input.hpp"

namespace kvoi_fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define KVOI_FUZZ_CHECK(condition)                                                       \
  ((condition) ? static_cast<void>(0) : ::kvoi_fuzz::fail(#condition, __FILE__, __LINE__))

// The same for two integers that must be equal, printing both.
#define KVOI_FUZZ_CHECK_EQ(actual, expected)                                             \
  do {                                                                                   \
    const long long kvoiActual = static_cast<long long>(actual);                         \
    const long long kvoiExpected = static_cast<long long>(expected);                     \
    if (kvoiActual != kvoiExpected) {                                                    \
      std::fprintf(stderr, "%lld, expected %lld\n", kvoiActual, kvoiExpected);           \
      ::kvoi_fuzz::fail(#actual " == " #expected, __FILE__, __LINE__);                   \
    }                                                                                    \
  } while (0)

constexpr long kNativeEncoding = 546;

inline void checkCodes(const KvoErr& object) {
  const long completion = object.completionCode();
  KVOI_FUZZ_CHECK(completion == KVCC_OK || completion == KVCC_WARNING ||
                  completion == KVCC_FAILED);
  KVOI_FUZZ_CHECK((completion == KVCC_OK) == (object.reasonCode() == KVRC_NONE));
}

inline bool sameCodes(const KvoErr& a, const KvoErr& b) {
  return a.completionCode() == b.completionCode() && a.reasonCode() == b.reasonCode();
}

// Storage and text agree: no storage goes with a null text, and the text ends
// within its storage (read through, so that AddressSanitizer sees its size).
inline void checkString(const KvoStr& string) {
  const char* text = string;
  KVOI_FUZZ_CHECK((string.storage() == 0) == (text == nullptr));
  if (text != nullptr) {
    KVOI_FUZZ_CHECK(std::memchr(text, '\0', string.storage()) != nullptr);
    KVOI_FUZZ_CHECK(string.length() < string.storage());
  } else {
    KVOI_FUZZ_CHECK(string.length() == 0);
  }
  checkCodes(string);
}

inline std::string text(const KvoStr& string) {
  checkString(string);
  const char* characters = string;
  return characters != nullptr ? std::string(characters) : std::string();
}

inline void checkBytes(const KvoBin& bytes) {
  KVOI_FUZZ_CHECK((bytes.dataLength() == 0) == (bytes.dataPointer() == nullptr));
  if (bytes.dataLength() > 0) {
    volatile unsigned char last = bytes.dataPointer()[bytes.dataLength() - 1];
    static_cast<void>(last);
  }
  checkCodes(bytes);
}

inline std::string bytesOf(const KvoBin& bytes) {
  checkBytes(bytes);
  return bytes.dataLength() == 0
             ? std::string()
             : std::string(reinterpret_cast<const char*>(bytes.dataPointer()), bytes.dataLength());
}

// The buffer invariant, and a buffer as long as the message says.
inline void checkMessage(const KvoMsg& message) {
  KVOI_FUZZ_CHECK(message.dataOffset() <= message.messageLength());
  KVOI_FUZZ_CHECK(message.messageLength() <= message.bufferLength());
  KVOI_FUZZ_CHECK((message.bufferLength() == 0) == (message.bufferPointer() == nullptr));
  KVOI_FUZZ_CHECK(message.dataLength() == message.messageLength() - message.dataOffset());
  if (message.bufferLength() > 0) {
    volatile char last = message.bufferPointer()[message.bufferLength() - 1];
    static_cast<void>(last);
  }
  checkCodes(message);
}

inline std::string messageBytes(const KvoMsg& message) {
  checkMessage(message);
  return message.messageLength() == 0
             ? std::string()
             : std::string(message.bufferPointer(), message.messageLength());
}

// A format name as the chaining hands it on: its characters up to the first
// NUL, cut or padded with blanks to 8.
inline std::string paddedFormat(const std::string& text) {
  std::string name = text.substr(0, text.find('\0'));
  name.resize(8, ' ');
  return name;
}

// The same for the 8 characters of a format field.
inline std::string normalisedFormat(const char* field) { return paddedFormat(std::string(field, 8)); }

// A character field's characters up to its first NUL.
inline std::string fieldText(const char* field, unsigned width) {
  const std::string value(field, width);
  return value.substr(0, value.find('\0'));
}

inline std::string messageFormat(const KvoMsg& message) {
  return std::string(message.KVMD()->format, 8);
}

// Where a message stands and how it describes its data.
struct Position {
  explicit Position(const KvoMsg& message)
      : offset(message.dataOffset()), messageLength(message.messageLength()),
        format(messageFormat(message)), encoding(message.encoding()),
        characterSet(message.characterSet()) {}
  bool operator==(const Position& other) const {
    return offset == other.offset && messageLength == other.messageLength &&
           format == other.format && encoding == other.encoding &&
           characterSet == other.characterSet;
  }
  unsigned offset;
  unsigned messageLength;
  std::string format;
  long encoding;
  long characterSet;
};

// What reading an item from given bytes must give: success with the number
// of bytes it takes, or failure with the reason.
struct Outcome {
  static Outcome success(std::uint64_t consumed) { return {true, consumed, KVRC_NONE}; }
  static Outcome failure(long reason) { return {false, 0, reason}; }
  bool succeeds;
  std::uint64_t consumed;
  long reason;
};

// The checks of every item with a structure identifier, in their order.
inline bool passesHeaderChecks(const Position& at, const unsigned char* data, unsigned available,
                               const char* structureId, const char* format, long& reason) {
  if (available < 4 || std::memcmp(data, structureId, 4) != 0) {
    reason = KVRC_STRUCTURE_ID_MISMATCH;
  } else if (at.encoding != kNativeEncoding) {
    reason = KVRC_ENCODING_NOT_NATIVE;
  } else if (at.format != format) {
    reason = KVRC_FORMAT_MISMATCH;
  } else {
    return true;
  }
  return false;
}

// A header whose record has one length.
inline Outcome fixedHeaderOutcome(const Position& at, const unsigned char* data,
                                  unsigned available, const char* structureId,
                                  const char* format, unsigned length) {
  long reason;
  if (!passesHeaderChecks(at, data, available, structureId, format, reason)) {
    return Outcome::failure(reason);
  }
  return available < length ? Outcome::failure(KVRC_INSUFFICIENT_DATA) : Outcome::success(length);
}

// Per item class: its format name, the outcome model, the preparation of a
// reading object from the reader state, every getter (exercise) and the
// round trip.
template <class Item>
struct Kind;

// Reads item at the message's data pointer and checks the outcome against
// Kind<Item>'s model. Returns the result of readItem.
template <class Item>
bool readChecked(KvoMsg& message, Item& item, const Input& input) {
  Kind<Item>::prepare(item, input);
  const KvoItm& asItem = item;
  const long priorCompletion = asItem.completionCode();
  const long priorReason = asItem.reasonCode();
  const Position before(message);
  const unsigned available = message.dataLength();
  const std::string wire(message.dataPointer(), available);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(wire.data());
  const Outcome expected = Kind<Item>::outcome(before, data, available);

  const bool read = message.readItem(item);

  checkMessage(message);
  checkCodes(asItem);
  KVOI_FUZZ_CHECK(sameCodes(message, asItem));
  KVOI_FUZZ_CHECK_EQ(asItem.reasonCode(), read ? priorReason : expected.reason);
  KVOI_FUZZ_CHECK(read == expected.succeeds);
  if (!read) {
    KVOI_FUZZ_CHECK(asItem.completionCode() == KVCC_FAILED);
    KVOI_FUZZ_CHECK(Position(message) == before);
    return false;
  }
  KVOI_FUZZ_CHECK(asItem.completionCode() == priorCompletion);
  KVOI_FUZZ_CHECK(asItem.reasonCode() == priorReason);
  KVOI_FUZZ_CHECK(message.messageLength() == before.messageLength);
  KVOI_FUZZ_CHECK_EQ(message.dataOffset(), before.offset + expected.consumed);
  Kind<Item>::checkDescription(item, message, before);
  Kind<Item>::exercise(item, data, static_cast<unsigned>(expected.consumed));
  Kind<Item>::roundTrip(item, data, static_cast<unsigned>(expected.consumed));
  return true;
}

// Data items leave the description alone.
struct DataItemKind {
  template <class Item>
  static void checkDescription(const Item&, const KvoMsg& message, const Position& before) {
    KVOI_FUZZ_CHECK(messageFormat(message) == before.format);
    KVOI_FUZZ_CHECK(message.encoding() == before.encoding);
    KVOI_FUZZ_CHECK(message.characterSet() == before.characterSet);
  }
};

// A header hands its own description to the message.
struct HeaderKind {
  static void checkDescription(const KvoHdr& header, const KvoMsg& message, const Position&) {
    KVOI_FUZZ_CHECK(messageFormat(message) == paddedFormat(text(header.format())));
    KVOI_FUZZ_CHECK(message.encoding() == header.encoding());
    KVOI_FUZZ_CHECK(message.characterSet() == header.characterSet());
  }

  // A fresh message described as the data behind the header is.
  static void describe(KvoMsg& message, const KvoHdr& header) {
    message.setEncoding(header.encoding());
    message.setCharacterSet(header.characterSet());
    message.setFormat(text(header.format()).c_str());
  }

  // Writes header into a fresh message described as its data; returns the
  // bytes written, which must be the header alone.
  template <class Header>
  static std::string written(const Header& header) {
    Header copy(header);
    KVOI_FUZZ_CHECK(sameCodes(copy, header));
    KvoMsg message;
    describe(message, header);
    KVOI_FUZZ_CHECK(message.writeItem(copy));
    KVOI_FUZZ_CHECK(sameCodes(copy, header));
    KVOI_FUZZ_CHECK(messageFormat(message) == Kind<Header>::kFormat);
    KVOI_FUZZ_CHECK(message.encoding() == kNativeEncoding && message.characterSet() == 0);
    KVOI_FUZZ_CHECK(message.dataOffset() == message.messageLength());
    return messageBytes(message);
  }

  // Reads the header back from the bytes that written() gave, which must
  // take them all and hand on the description the header carried.
  template <class Header>
  static Header readBack(const std::string& bytes, const Header& original) {
    KvoMsg message;
    KVOI_FUZZ_CHECK(message.write(static_cast<unsigned>(bytes.size()), bytes.data()));
    KVOI_FUZZ_CHECK(message.setDataOffset(0));
    message.setFormat(Kind<Header>::kFormat);
    Header again;
    KVOI_FUZZ_CHECK(message.readItem(again));
    KVOI_FUZZ_CHECK(again.completionCode() == KVCC_OK);
    KVOI_FUZZ_CHECK(message.dataLength() == 0);
    KVOI_FUZZ_CHECK(again.encoding() == original.encoding());
    KVOI_FUZZ_CHECK(again.characterSet() == original.characterSet());
    KVOI_FUZZ_CHECK(text(again.format()) == paddedFormat(text(original.format())));
    KVOI_FUZZ_CHECK(!Kind<Header>::kFlagsTravel || again.headerFlags() == original.headerFlags());
    return again;
  }

  // The round trip of a header with a record of one length: written back, the
  // record is the bytes read, except that the format field is normalised.
  template <class Header>
  static void fixedRoundTrip(const Header& header, const unsigned char* wire, unsigned length) {
    std::string expected(reinterpret_cast<const char*>(wire), length);
    const unsigned at = Kind<Header>::kFormatOffset;
    expected.replace(at, 8, normalisedFormat(expected.data() + at));
    const std::string first = written(header);
    KVOI_FUZZ_CHECK(first == expected);
    const Header again = readBack(first, header);
    KVOI_FUZZ_CHECK(written(again) == first);
  }
};

template <>
struct Kind<KvoBin> : DataItemKind {
  static constexpr const char* kFormat = "        ";
  static Outcome outcome(const Position& at, const unsigned char*, unsigned available) {
    return at.format == kFormat ? Outcome::success(available)
                                : Outcome::failure(KVRC_FORMAT_MISMATCH);
  }
  static void prepare(KvoBin& bytes, const Input& input) {
    if (input.state & kReaderHasTexts) {
      bytes.set("previous", 8);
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
    KVOI_FUZZ_CHECK(bytes.isNull() == allZero);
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

template <>
struct Kind<KvoStr> : DataItemKind {
  static constexpr const char* kFormat = "KVSTR   ";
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
  // keeps what it held. The text operations that applications apply to
  // received text are checked against plain models of them.
  static void exercise(const KvoStr& string, const unsigned char* wire, unsigned length) {
    if (length > 0) {
      const std::string data(reinterpret_cast<const char*>(wire), length);
      KVOI_FUZZ_CHECK(text(string) == data.substr(0, data.find('\0')));
    }
    const std::string value = text(string);
    checkNumber(string, value);
    checkToken(string, value, ' ');
    checkToken(string, value, value.empty() ? ',' : value[value.size() / 2]);
    checkPieces(string, value, wire, length);
  }

  // Blanks and tabs, at most one sign, then digits: their count, and the
  // digits' value clamped to the range of long.
  static void checkNumber(const KvoStr& string, const std::string& value) {
    std::size_t at = value.find_first_not_of(" \t");
    at = at == std::string::npos ? value.size() : at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
      negative = value[at] == '-';
      ++at;
    }
    const std::size_t digits = at;
    long expected = 0;
    bool clamped = false;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
      const long digit = value[at] - '0';
      if (!clamped && negative && expected < (LONG_MIN + digit) / 10) {
        clamped = true;
        expected = LONG_MIN;
      } else if (!clamped && !negative && expected > (LONG_MAX - digit) / 10) {
        clamped = true;
        expected = LONG_MAX;
      } else if (!clamped) {
        expected = expected * 10 + (negative ? -digit : digit);
      }
    }
    long number = 12345;
    const unsigned taken = string.copyOut(number);
    if (at == digits) {
      KVOI_FUZZ_CHECK(taken == 0 && number == 12345);
    } else {
      KVOI_FUZZ_CHECK_EQ(taken, at);
      KVOI_FUZZ_CHECK_EQ(number, expected);
    }
    KvoStr cut(string);
    long again = 0;
    KVOI_FUZZ_CHECK(cut.cutOut(again) == taken);
    KVOI_FUZZ_CHECK(text(cut) == value.substr(taken));
  }

  // The first token after the leading separators, and what cutting it leaves.
  static void checkToken(const KvoStr& string, const std::string& value, char separator) {
    const std::size_t skipped = std::min(value.find_first_not_of(separator), value.size());
    const std::size_t end = std::min(value.find(separator, skipped), value.size());
    KvoStr token("unchanged");
    const unsigned consumed = string.copyOut(token, separator);
    if (end == skipped) {
      KVOI_FUZZ_CHECK(consumed == 0 && text(token) == "unchanged");
      return;
    }
    KVOI_FUZZ_CHECK_EQ(consumed, end);
    KVOI_FUZZ_CHECK(text(token) == value.substr(skipped, end - skipped));
    KvoStr rest(string);
    KvoStr cut;
    std::string left = value.substr(end);
    std::size_t counted = end;
    if (separator != ' ') {
      const std::size_t separators = std::min(left.find_first_not_of(separator), left.size());
      left.erase(0, separators);
      counted += separators;
    }
    KVOI_FUZZ_CHECK_EQ(rest.cutOut(cut, separator), counted);
    KVOI_FUZZ_CHECK(text(cut) == text(token));
    KVOI_FUZZ_CHECK(text(rest) == left);
  }

  // Substrings, searches, trimming and upper case, with offsets and lengths
  // taken from the data.
  static void checkPieces(const KvoStr& string, const std::string& value,
                          const unsigned char* wire, unsigned length) {
    const unsigned size = static_cast<unsigned>(value.size());
    const unsigned offset = length > 0 ? wire[0] % (size + 2) : 0;
    const unsigned count = length > 1 ? wire[1] % (size + 2) : 0;
    const std::string piece = text(string(offset, count));
    if (count == 0 && offset <= size) {
      KVOI_FUZZ_CHECK(piece == value.substr(offset));
    } else if (count > 0 && offset + count <= size) {
      KVOI_FUZZ_CHECK(piece == value.substr(offset, count));
    } else {
      KVOI_FUZZ_CHECK(piece.empty());
    }
    unsigned found = 0;
    KVOI_FUZZ_CHECK(string.find(KvoStr(piece.c_str()), found));
    KVOI_FUZZ_CHECK(found == (piece.empty() ? 0 : value.find(piece)));

    std::string upper = value;
    for (char& character : upper) {
      character = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
    }
    KVOI_FUZZ_CHECK(text(string.upperCase()) == upper);

    const char trimmed = value.empty() ? ' ' : value[0];
    KvoStr leading(string);
    const std::size_t lead = std::min(value.find_first_not_of(trimmed), value.size());
    KVOI_FUZZ_CHECK_EQ(leading.stripLeading(trimmed), lead);
    KVOI_FUZZ_CHECK(text(leading) == value.substr(lead));
    KvoStr trailing(string);
    const std::size_t keep = value.find_last_not_of(trimmed) + 1;
    KVOI_FUZZ_CHECK_EQ(trailing.stripTrailing(trimmed), value.size() - keep);
    KVOI_FUZZ_CHECK(text(trailing) == value.substr(0, keep));
    KVOI_FUZZ_CHECK(trailing.storage() == string.storage());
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

template <>
struct Kind<KvoTrg> : DataItemKind {
  static constexpr const char* kFormat = "KVTRIG  ";
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, "TM  ", kFormat, sizeof(KVTM));
  }
  static void prepare(KvoTrg& trigger, const Input& input) {
    if (input.state & kReaderHasTexts) {
      trigger.setQueueName("PREVIOUS.QUEUE");
    }
    if (input.state & kReaderHasCodes) {
      trigger.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }

  // A character field as the character form holds it: up to the first NUL,
  // trailing blanks removed, padded with blanks to the width.
  static std::string blankPadded(const char* field, unsigned width) {
    std::string value(field, width);
    value = value.substr(0, value.find('\0'));
    value.erase(value.find_last_not_of(' ') + 1);
    value.resize(width, ' ');
    return value;
  }

  static void exercise(KvoTrg& trigger, const unsigned char* wire, unsigned) {
    KVTM record;
    std::memcpy(&record, wire, sizeof record);
    text(trigger.queueName());
    text(trigger.processName());
    text(trigger.triggerData());
    text(trigger.applicationId());
    text(trigger.environmentData());
    text(trigger.userData());
    KVOI_FUZZ_CHECK(trigger.applicationType() == record.applicationType);

    KVTMC2 form;
    std::memset(&form, '\0', sizeof form);
    const KvoErr before(trigger);
    KVOI_FUZZ_CHECK(trigger.copyOut(&form));
    KVOI_FUZZ_CHECK(sameCodes(trigger, before));
    const char* characters = reinterpret_cast<const char*>(&form);
    KVOI_FUZZ_CHECK(std::memchr(characters, '\0', sizeof form) == nullptr);
    KVOI_FUZZ_CHECK(std::memcmp(form.structureId, "TMC ", 4) == 0);
    KVOI_FUZZ_CHECK(std::memcmp(form.version, "   2", 4) == 0);
    KVOI_FUZZ_CHECK(std::string(form.queueName, 48) == blankPadded(record.queueName, 48));
    KVOI_FUZZ_CHECK(std::string(form.processName, 48) == blankPadded(record.processName, 48));
    KVOI_FUZZ_CHECK(std::string(form.triggerData, 64) == blankPadded(record.triggerData, 64));
    KVOI_FUZZ_CHECK(std::string(form.applicationId, 256) ==
                    blankPadded(record.applicationId, 256));
    KVOI_FUZZ_CHECK(std::string(form.environmentData, 128) ==
                    blankPadded(record.environmentData, 128));
    KVOI_FUZZ_CHECK(std::string(form.userData, 128) == blankPadded(record.userData, 128));
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(record.applicationType));
    std::string type(number);
    if (type.size() < 4) {
      type.insert(0, 4 - type.size(), ' ');
    }
    KVOI_FUZZ_CHECK(std::string(form.applicationType, 4) == type.substr(0, 4));
    KVOI_FUZZ_CHECK(std::string(form.queueManagerName, 48) == std::string(48, ' '));
  }

  // The whole record is written as it was read, version and all.
  static void roundTrip(const KvoTrg& trigger, const unsigned char* wire, unsigned length) {
    KvoTrg copy(trigger);
    KvoMsg message;
    KVOI_FUZZ_CHECK(message.writeItem(copy));
    const std::string first = messageBytes(message);
    KVOI_FUZZ_CHECK(first == std::string(reinterpret_cast<const char*>(wire), length));
    KVOI_FUZZ_CHECK(messageFormat(message) == kFormat);
    KVOI_FUZZ_CHECK(message.setDataOffset(0));
    KvoTrg again;
    KVOI_FUZZ_CHECK(message.readItem(again));
    KvoMsg second;
    KVOI_FUZZ_CHECK(second.writeItem(again));
    KVOI_FUZZ_CHECK(messageBytes(second) == first);
  }
};

// Header flags live outside the dead-letter record, so they are not compared
// with the data.
template <>
struct Kind<KvoDlh> : HeaderKind {
  static constexpr bool kFlagsTravel = false;
  static constexpr const char* kFormat = "KVDEAD  ";
  static constexpr unsigned kFormatOffset = offsetof(KVDLH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, "DLH ", kFormat, sizeof(KVDLH));
  }
  static void prepare(KvoDlh& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      header.setDestinationQueueName("PREVIOUS.QUEUE");
      header.setHeaderFlags(7);
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoDlh& header, const unsigned char* wire, unsigned) {
    KVDLH record;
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

// The message's own version decides how much of the record it reads.
template <>
struct Kind<KvoTih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = "KVTXRN  ";
  static constexpr unsigned kFormatOffset = offsetof(KVTIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    long reason;
    if (!passesHeaderChecks(at, data, available, "TIH ", kFormat, reason)) {
      return Outcome::failure(reason);
    }
    if (available < 8) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    const std::int32_t version = static_cast<std::int32_t>(load32(data + 4));
    if (version != 1 && version != 2) {
      return Outcome::failure(KVRC_VERSION_NOT_SUPPORTED);
    }
    const unsigned length = version == 1 ? 164 : 180;
    return available < length ? Outcome::failure(KVRC_INSUFFICIENT_DATA)
                              : Outcome::success(length);
  }
  static void prepare(KvoTih& header, const Input& input) {
    if (input.state & kReaderAtVersion1) {
      KVOI_FUZZ_CHECK(header.setVersion(1));
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoTih& header, const unsigned char* wire, unsigned length) {
    KVTIH record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, wire, length);
    KVOI_FUZZ_CHECK(header.version() == record.version);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
    KVOI_FUZZ_CHECK(header.bridgeReturnCode() == record.bridgeReturnCode);
    KVOI_FUZZ_CHECK(header.bridgeCompletionCode() == record.bridgeCompletionCode);
    KVOI_FUZZ_CHECK(header.bridgeReasonCode() == record.bridgeReasonCode);
    KVOI_FUZZ_CHECK(header.UOWControl() == record.UOWControl);
    KVOI_FUZZ_CHECK(header.getWaitInterval() == record.getWaitInterval);
    KVOI_FUZZ_CHECK(header.linkType() == record.linkType);
    KVOI_FUZZ_CHECK(header.outputDataLength() == record.outputDataLength);
    KVOI_FUZZ_CHECK(header.facilityKeepTime() == record.facilityKeepTime);
    KVOI_FUZZ_CHECK(header.ADSDescriptor() == record.ADSDescriptor);
    KVOI_FUZZ_CHECK(header.conversationalTask() == record.conversationalTask);
    KVOI_FUZZ_CHECK(header.taskEndStatus() == record.taskEndStatus);
    if (length == sizeof record) {
      KVOI_FUZZ_CHECK(header.cursorPosition() == record.cursorPosition);
      KVOI_FUZZ_CHECK(header.bridgeErrorOffset() == record.bridgeErrorOffset);
    }
    KVOI_FUZZ_CHECK(bytesOf(header.facilityToken()) ==
                    std::string(reinterpret_cast<const char*>(record.facilityToken), 8));
    text(header.format());
    text(header.function());
    text(header.bridgeAbendCode());
    text(header.authenticator());
    text(header.replyToFormat());
    text(header.transactionIdentifier());
    text(header.facilityLike());
    text(header.attentionIdentifier());
    text(header.startCode());
    text(header.bridgeCancelCode());
    text(header.nextTransactionIdentifier());
  }
  // A version-1 record is written as the 164 bytes it was read as.
  static void roundTrip(const KvoTih& header, const unsigned char* wire, unsigned length) {
    fixedRoundTrip(header, wire, length);
  }
};

template <>
struct Kind<KvoHih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = "KVHLX   ";
  static constexpr unsigned kFormatOffset = offsetof(KVHIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, "HIH ", kFormat, sizeof(KVHIH));
  }
  static void prepare(KvoHih& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      header.setLogicalTerminalOverride("PREVIOUS");
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoHih& header, const unsigned char* wire, unsigned) {
    KVHIH record;
    std::memcpy(&record, wire, sizeof record);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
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

template <>
struct Kind<KvoWih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = "KVHWIH  ";
  static constexpr unsigned kFormatOffset = offsetof(KVWIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, "WIH ", kFormat, sizeof(KVWIH));
  }
  static void prepare(KvoWih& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      header.setServiceName("PREVIOUS.SERVICE");
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoWih& header, const unsigned char* wire, unsigned) {
    KVWIH record;
    std::memcpy(&record, wire, sizeof record);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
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

// The reference message header takes its texts from wherever its offsets put
// them and lays them out again behind its fixed part when it is written.
template <>
struct Kind<KvoRfh> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = "KVHREF  ";
  static constexpr unsigned kFormatOffset = offsetof(KVRMH, format);
  static constexpr unsigned kFixedLength = sizeof(KVRMH);
  // The length and offset fields of the texts, in the order they travel.
  static constexpr unsigned kLengthOffsets[4] = {
      offsetof(KVRMH, sourceEnvironmentLength), offsetof(KVRMH, sourceNameLength),
      offsetof(KVRMH, destinationEnvironmentLength), offsetof(KVRMH, destinationNameLength)};

  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    long reason;
    if (!passesHeaderChecks(at, data, available, "RMH ", kFormat, reason)) {
      return Outcome::failure(reason);
    }
    if (available < kFixedLength) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    std::int64_t end = kFixedLength;
    bool outside = false;
    for (unsigned field : kLengthOffsets) {
      const std::int64_t length = static_cast<std::int32_t>(load32(data + field));
      const std::int64_t offset = static_cast<std::int32_t>(load32(data + field + 4));
      if (length <= 0) {
        continue;
      }
      if (offset < 0 || offset + length > available) {
        outside = true;
      } else {
        end = std::max(end, offset + length);
      }
    }
    const std::int64_t structureLength = static_cast<std::int32_t>(load32(data + 8));
    if (outside) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    if (structureLength < end) {
      return Outcome::failure(KVRC_HEADER_LENGTH_INCONSISTENT);
    }
    if (structureLength > available) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    return Outcome::success(static_cast<std::uint64_t>(structureLength));
  }

  static void prepare(KvoRfh& header, const Input& input) {
    if (input.state & kReaderHasTexts) {
      header.setSourceEnvironment("previous source environment");
      header.setSourceName("previous source name");
      header.setDestinationEnvironment("previous destination environment");
      header.setDestinationName("previous destination name");
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }

  // The four texts in the order they travel.
  struct Texts {
    explicit Texts(const KvoRfh& header)
        : each{text(header.sourceEnvironment()), text(header.sourceName()),
               text(header.destinationEnvironment()), text(header.destinationName())} {}
    bool operator==(const Texts& other) const {
      return std::equal(each, each + 4, other.each);
    }
    std::string joined() const { return each[0] + each[1] + each[2] + each[3]; }
    std::string each[4];
  };

  static void exercise(const KvoRfh& header, const unsigned char* wire, unsigned) {
    KVRMH record;
    std::memcpy(&record, wire, sizeof record);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
    KVOI_FUZZ_CHECK(bytesOf(header.instanceId()) ==
                    std::string(reinterpret_cast<const char*>(record.instanceId), 24));
    text(header.format());
    text(header.referenceType());
    Texts{header};
  }

  // Written back, the fixed part is the one read except for the normalised
  // format, the texts' lengths and offsets and the structure length, which
  // describe the texts as they are now laid out: one after the other behind
  // the fixed part, each up to its first NUL.
  static void roundTrip(const KvoRfh& header, const unsigned char* wire, unsigned) {
    const std::string first = written(header);
    const Texts texts(header);
    const std::string laidOut = texts.joined();
    KVOI_FUZZ_CHECK(first.size() == kFixedLength + laidOut.size());
    KVOI_FUZZ_CHECK(first.compare(kFixedLength, std::string::npos, laidOut) == 0);
    const unsigned char* fixed = reinterpret_cast<const unsigned char*>(first.data());
    KVOI_FUZZ_CHECK(load32(fixed + offsetof(KVRMH, structureLength)) == first.size());
    std::uint32_t offset = kFixedLength;
    for (unsigned i = 0; i < 4; ++i) {
      KVOI_FUZZ_CHECK(load32(fixed + kLengthOffsets[i]) == texts.each[i].size());
      KVOI_FUZZ_CHECK(load32(fixed + kLengthOffsets[i] + 4) == offset);
      offset += static_cast<std::uint32_t>(texts.each[i].size());
    }
    std::string expected(reinterpret_cast<const char*>(wire), kFixedLength);
    expected.replace(kFormatOffset, 8, normalisedFormat(expected.data() + kFormatOffset));
    const unsigned layoutStart = offsetof(KVRMH, sourceEnvironmentLength);
    const unsigned layoutEnd = offsetof(KVRMH, tailValue1);
    expected.replace(offsetof(KVRMH, structureLength), 4,
                     first.substr(offsetof(KVRMH, structureLength), 4));
    expected.replace(layoutStart, layoutEnd - layoutStart,
                     first.substr(layoutStart, layoutEnd - layoutStart));
    KVOI_FUZZ_CHECK(first.compare(0, kFixedLength, expected) == 0);

    const KvoRfh again = readBack(first, header);
    KVOI_FUZZ_CHECK(Texts(again) == texts);
    KVOI_FUZZ_CHECK(written(again) == first);
  }
};

} // namespace kvoi_fuzz

#endif
