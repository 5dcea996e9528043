/*
 * Models a header of variable length: a fixed KVRMH and four texts found through length and offset
 * fields. From those fields outcome works out which reads must fail and how far a good one moves.
 * The texts may move when written, so roundTrip does not compare the output with the whole input:
 * it checks the new layout by itself, then the fixed part against the input, and last that another
 * read and write changes nothing.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

// The reference message header takes its texts from wherever its offsets put
// them and lays them out again behind its fixed part when it is written.
template <>
struct Kind<KvoRfh> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = KVFMT_REFERENCE_HEADER;
  static constexpr unsigned kFormatOffset = offsetof(KVRMH, format);
  static constexpr unsigned kFixedLength = sizeof(KVRMH);
  // The length and offset fields of the texts, in the order they travel.
  static constexpr unsigned kLengthOffsets[4] = {
      offsetof(KVRMH, sourceEnvironmentLength), offsetof(KVRMH, sourceNameLength),
      offsetof(KVRMH, destinationEnvironmentLength), offsetof(KVRMH, destinationNameLength)};

  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    long reason;
    if (!passesHeaderChecks(at, data, available, KVSID_REFERENCE_HEADER, kFormat, reason)) {
      return Outcome::failure(reason);
    }
    if (available < kFixedLength) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    // The furthest end of a text so far. It starts at the fixed length, so a header without texts
    // must still cover its fixed part.
    std::int64_t end = kFixedLength;
    bool outside = false;
    for (unsigned field : kLengthOffsets) {
      // Each offset field lies 4 bytes behind its length field. The sum below needs 64 bits: a
      // length and an offset of 2147483647 each make 4294967294, which would overflow 32 signed
      // bits.
      const std::int64_t length = static_cast<std::int32_t>(load32(data + field));
      const std::int64_t offset = static_cast<std::int32_t>(load32(data + field + 4));
      // A length of zero or less means that there is no text, and its offset is then not judged,
      // whatever it holds.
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
    // The order of these tests decides the reason: a text outside the data is reported ahead of a
    // structure length that is too short, even when both apply. A negative structure length is
    // caught by the second test, so the value cast at the end is positive.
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
    // The temporary is built only to call the four text getters.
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
    // For texts of 3, 0, 5 and 2 bytes behind a fixed part of F bytes, the offsets must be F, F+3,
    // F+3 and F+8, and the total F+10. An empty text still carries the offset at which it would
    // begin.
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
    // These fields are copied from the output because the structure length, the lengths and the
    // offsets were checked above. The comparison that follows is thus about the other fixed
    // fields, which must be the input's.
    expected.replace(offsetof(KVRMH, structureLength), 4,
                     first.substr(offsetof(KVRMH, structureLength), 4));
    expected.replace(layoutStart, layoutEnd - layoutStart,
                     first.substr(layoutStart, layoutEnd - layoutStart));
    KVOI_FUZZ_CHECK(first.compare(0, kFixedLength, expected) == 0);

    const KvoRfh again = readBack(first, header);
    // The first output is already in the order of writing, so from here on a read and a write must
    // reproduce it exactly.
    KVOI_FUZZ_CHECK(Texts(again) == texts);
    KVOI_FUZZ_CHECK(written(again) == first);
  }
};

bool readChecked(KvoMsg& message, KvoRfh& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoRfh& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
