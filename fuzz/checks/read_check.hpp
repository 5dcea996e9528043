#ifndef KVOI_FUZZ_CHECKS_READ_CHECK_HPP
#define KVOI_FUZZ_CHECKS_READ_CHECK_HPP

// The frame that every item's checks fill in (item_checks.hpp says what is
// checked). An item's source specialises Kind<Item> with
//   outcome(at, data, available)   what reading these bytes must give,
//   prepare(item, input)           the reading object as the input asks,
//   checkDescription(item, message, before)
//   exercise(item, wire, length)   every getter, against the bytes read,
//   roundTrip(item, wire, length)  written again and read back,
// deriving from DataItemKind or HeaderKind for the description and the
// shared parts of a header's round trip, and defines its readChecked() and
// checkChainRead() overloads with readCheckedAs() and checkChainReadAs().

#include <cstdint>
#include <string>

#include <kvoi/kvoi.hpp>

#include "fuzz_input.hpp"
#include "item_checks.hpp"
#include "value_checks.hpp"

namespace kvoi_fuzz {

// What reading an item from given bytes must give: success with the number
// of bytes it takes, or failure with the reason.
struct Outcome {
  static Outcome success(std::uint64_t consumed) { return {true, consumed, KVRC_NONE}; }
  static Outcome failure(long reason) { return {false, 0, reason}; }
  bool succeeds;
  std::uint64_t consumed;
  long reason;
};

// The checks of every item with a structure identifier, in their order;
// false with the reason of the first that fails.
bool passesHeaderChecks(const Position& at, const unsigned char* data, unsigned available,
                        const char* structureId, const char* format, long& reason);

// A header whose record has one length.
Outcome fixedHeaderOutcome(const Position& at, const unsigned char* data, unsigned available,
                           const char* structureId, const char* format, unsigned length);

template <class Item>
struct Kind;

// Checks a read of item, made by KvoMsg::readItem with the result read,
// against Kind<Item>'s model of the data as they stood before; the item held
// the codes priorCompletion and priorReason before the read.
template <class Item>
void checkReadOutcome(const BeforeRead& before, long priorCompletion, long priorReason,
                      const KvoMsg& message, Item& item, bool read) {
  const Outcome expected = Kind<Item>::outcome(before.at, before.data(), before.available());
  const KvoItm& asItem = item;
  checkMessage(message);
  checkCodes(asItem);
  KVOI_FUZZ_CHECK(sameCodes(message, asItem));
  KVOI_FUZZ_CHECK_EQ(asItem.reasonCode(), read ? priorReason : expected.reason);
  KVOI_FUZZ_CHECK(read == expected.succeeds);
  if (!read) {
    KVOI_FUZZ_CHECK(asItem.completionCode() == KVCC_FAILED);
    KVOI_FUZZ_CHECK(Position(message) == before.at);
    return;
  }
  KVOI_FUZZ_CHECK(asItem.completionCode() == priorCompletion);
  KVOI_FUZZ_CHECK(message.messageLength() == before.at.messageLength);
  KVOI_FUZZ_CHECK_EQ(message.dataOffset(), before.at.offset + expected.consumed);
  Kind<Item>::checkDescription(item, message, before.at);
  Kind<Item>::exercise(item, before.data(), static_cast<unsigned>(expected.consumed));
  Kind<Item>::roundTrip(item, before.data(), static_cast<unsigned>(expected.consumed));
}

template <class Item>
bool readCheckedAs(KvoMsg& message, Item& item, const Input& input) {
  Kind<Item>::prepare(item, input);
  const KvoItm& asItem = item;
  const long priorCompletion = asItem.completionCode();
  const long priorReason = asItem.reasonCode();
  const BeforeRead before(message);
  const bool read = message.readItem(item);
  checkReadOutcome(before, priorCompletion, priorReason, message, item, read);
  return read;
}

// A read by the chain reader, with a new item: the class must be the one of
// the format that the message named.
template <class Item>
void checkChainReadAs(const BeforeRead& before, const KvoMsg& message, Item& item, bool read) {
  KVOI_FUZZ_CHECK(before.at.format == Kind<Item>::kFormat);
  checkReadOutcome(before, KVCC_OK, KVRC_NONE, message, item, read);
}

// Data items leave the description alone.
struct DataItemKind {
  static void checkDescription(const KvoItm& item, const KvoMsg& message, const Position& before);
};

// A header hands its own description to the message.
struct HeaderKind {
  static void checkDescription(const KvoHdr& header, const KvoMsg& message, const Position&);

  // A fresh message described as the data behind the header is.
  static void describe(KvoMsg& message, const KvoHdr& header);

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
    KVOI_FUZZ_CHECK(message.encoding() == KVENC_NATIVE && message.characterSet() == 0);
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

  // The bytes read, with the format field normalised as every header's
  // copyOut writes it.
  template <class Header>
  static std::string normalisedWire(const unsigned char* wire, unsigned length) {
    std::string expected(reinterpret_cast<const char*>(wire), length);
    const unsigned at = Kind<Header>::kFormatOffset;
    expected.replace(at, 8, normalisedFormat(expected.data() + at));
    return expected;
  }

  // Written back, the header must give expected, and read back and written
  // again the same bytes.
  template <class Header>
  static void roundTripTo(const Header& header, const std::string& expected) {
    const std::string first = written(header);
    KVOI_FUZZ_CHECK(first == expected);
    const Header again = readBack(first, header);
    KVOI_FUZZ_CHECK(written(again) == first);
  }

  // The round trip of a header with a record of one length: written back, the
  // record is the bytes read, except that the format field is normalised.
  template <class Header>
  static void fixedRoundTrip(const Header& header, const unsigned char* wire, unsigned length) {
    roundTripTo(header, normalisedWire<Header>(wire, length));
  }
};

} // namespace kvoi_fuzz

#endif
