/*
 * Tests KvoRfh, a header of 108 fixed bytes followed by up to four texts, each located by a length
 * and an offset counted from the header's start. Writing puts the header in front of the message's
 * data and moves the old format, encoding and character set into it; reading gives them back to
 * the message. Most read tests start from filledWire(), a well-formed header over "payload", edit
 * its numbers or cut it, and compare the message with its state before. The rest cover copies,
 * setters, oversized texts and failing allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::contents;
using kvoi_test::expectState;
using kvoi_test::FailedRead;
using kvoi_test::hasCodes;
using kvoi_test::le32;
using kvoi_test::loadMessage;
using kvoi_test::MessageState;
using kvoi_test::messageBytes;
using kvoi_test::stateOf;
using kvoi_test::text;

// The texts begin at this offset, so it is also the offset recorded for an empty text when no text
// lies before it.
constexpr unsigned kFixedLength = 108;
constexpr std::int32_t kInt32Max = 0x7FFFFFFF;
// Computed this way because 2147483648 doesn't fit a 32-bit int, so the value can't be written as
// a negated int literal.
constexpr std::int32_t kInt32Min = -kInt32Max - 1;

std::string instanceIdBytes() {
  std::string id(24, '\0');
  for (int i = 0; i < 24; ++i) {
    // Gives 0xA0 to 0xB7: no zeros and all above 0x7F, so treating the identifier as text would
    // show.
    id[i] = static_cast<char>(0xA0 + i);
  }
  return id;
}

// A header whose every field differs from the defaults.
KvoRfh filledHeader() {
  // The four texts have 6, 7, 6 and 7 characters. Later tests depend on their sum of 26, so
  // changing one means changing those numbers.
  KvoRfh header;
  header.setSourceEnvironment("SRCENV");
  header.setSourceName("srcname");
  header.setDestinationEnvironment("DSTENV");
  header.setDestinationName("dstname");
  header.setReferenceType("FILE");
  const std::string id = instanceIdBytes();
  header.setInstanceId(reinterpret_cast<const unsigned char*>(id.data()));
  header.setHeaderFlags(5);
  return header;
}

TEST(KvoRfh, NewHeaderIsWrittenAsTheFixedPartAlone) {
  KvoMsg message;
  // This description of the data must move into the header, while the message takes on the
  // header's own format, encoding 546 and character set 0.
  message.setEncoding(273);
  message.setCharacterSet(850);
  message.setFormat("MYDATA  ");
  KvoRfh header;
  ASSERT_TRUE(message.writeItem(header));
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));

  // Four pairs of length and offset in wire order: source environment, source name, destination
  // environment, destination name. An empty text has length 0 but still gets the offset at which
  // it would start.
  const std::string layout = le32(0) + le32(108) + le32(0) + le32(108) + le32(0) + le32(108) +
                             le32(0) + le32(108);
  // Positions in the fixed part: format at 20, flags at 28, reference type at 32, instance
  // identifier at 40, the four pairs at 64, three tail values at 96, end at 108.
  const std::string expected = "RMH " + le32(1) + le32(108) + le32(273) + le32(850) + "MYDATA  " +
                               le32(1) + std::string(8, '\0') + std::string(24, '\0') + layout +
                               le32(0) + le32(0) + le32(0);
  ASSERT_EQ(expected.size(), kFixedLength);
  EXPECT_EQ(messageBytes(message), expected);
  EXPECT_EQ(text(message.format()), "KVHREF  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  // The header object itself is updated by the write, so it afterwards describes the data behind
  // it.
  EXPECT_EQ(text(header.format()), "MYDATA  ");
  EXPECT_EQ(header.encoding(), 273);
  EXPECT_EQ(header.characterSet(), 850);
}

TEST(KvoRfh, NewHeaderDefaults) {
  const KvoRfh header;
  EXPECT_EQ(text(header.format()), "        ");
  EXPECT_EQ(text(header.referenceType()), "");
  EXPECT_EQ(contents(header.instanceId()), std::string(24, '\0'));
  EXPECT_EQ(header.headerFlags(), 1);
  EXPECT_EQ(header.encoding(), 546);
  EXPECT_EQ(header.characterSet(), 0);
  // An unset text reads as an empty string.
  for (const KvoStr& empty : {header.sourceEnvironment(), header.sourceName(),
                              header.destinationEnvironment(), header.destinationName()}) {
    EXPECT_EQ(text(empty), "");
  }
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
}

// The texts follow the fixed part directly, in their order, and all of the
// old data follows them, also the bytes before the data pointer.
TEST(KvoRfh, TextsAreLaidOutBehindTheFixedPart) {
  KvoMsg message;
  // Places the data pointer at 4, inside the payload, to show that the header still goes in front
  // of all seven bytes.
  loadMessage(message, "payload", 4, 546, 0, "KVSTR   ");
  KvoRfh header;
  header.setSourceEnvironment("ab");
  header.setDestinationEnvironment("xyz");
  ASSERT_TRUE(header.copyOut(message));

  const std::string data = messageBytes(message);
  // 108 fixed bytes, two for "ab" and three for "xyz" give 113, and "payload" adds seven.
  ASSERT_EQ(data.size(), 113u + 7u);
  EXPECT_EQ(data.substr(8, 4), le32(113));
  // "ab" starts at 108 and the empty source name at 110. "xyz" starts at 110 too, since the empty
  // text takes no room, and the empty destination name lies at 113.
  EXPECT_EQ(data.substr(64, 32), le32(2) + le32(108) + le32(0) + le32(110) + le32(3) +
                                     le32(110) + le32(0) + le32(113));
  EXPECT_EQ(data.substr(kFixedLength), "abxyzpayload");
  // A write leaves the data pointer at the end of the data, so a reader has to move it back first.
  EXPECT_EQ(message.dataOffset(), data.size());
  EXPECT_EQ(text(header.format()), "KVSTR   ");
}

// The layout is computed by every copyOut from the texts as they are then.
TEST(KvoRfh, EveryWriteLaysTheTextsOutAgain) {
  KvoRfh header = filledHeader();
  KvoMsg first;
  ASSERT_TRUE(header.copyOut(first));
  // Null and the empty string both clear a text, so the second layout gives both names length 0.
  header.setSourceName(nullptr);
  header.setDestinationName("");
  header.setDestinationEnvironment("d");
  KvoMsg second;
  ASSERT_TRUE(header.copyOut(second));
  const std::string data = messageBytes(second);
  // 108 + 6 for "SRCENV" + 1 for "d" = 115.
  EXPECT_EQ(data.substr(8, 4), le32(115));
  EXPECT_EQ(data.substr(64, 32), le32(6) + le32(108) + le32(0) + le32(114) + le32(1) +
                                     le32(114) + le32(0) + le32(115));
  EXPECT_EQ(data.substr(kFixedLength), "SRCENVd");
}

// An application's string inside, this header, and a dead-letter header
// outside: read back outermost first, every field and text returns and the
// message ends where it began.
TEST(KvoRfh, RoundTripBetweenAStringAndADeadLetterHeader) {
  KvoMsg message;
  KvoStr payload("the referenced object");
  ASSERT_TRUE(message.writeItem(payload));
  // Changed after the payload was written and before the header, so 850 must travel in the header
  // and return to the message when it is read.
  message.setCharacterSet(850);
  KvoRfh written = filledHeader();
  KvoDlh deadLetter;
  deadLetter.setDestinationQueueName("DEAD.Q");
  // Inner header first, outer header second. Reading below meets them the other way round.
  ASSERT_TRUE(message.writeItem(written));
  ASSERT_TRUE(message.writeItem(deadLetter));
  ASSERT_TRUE(message.setDataOffset(0));

  KvoDlh outer;
  ASSERT_TRUE(message.readItem(outer));
  EXPECT_EQ(text(outer.format()), "KVHREF  ");
  ASSERT_TRUE(message.formatIs("KVHREF  "));
  // The reference header doesn't start at 0 here, since the dead-letter header lies before it, so
  // its end is measured from this point.
  const unsigned headerStart = message.dataOffset();
  KvoRfh read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_TRUE(hasCodes(read, KVCC_OK, 0));
  // The pointer moves over the fixed part and the 26 characters of text and stops at the payload.
  EXPECT_EQ(message.dataOffset(), headerStart + kFixedLength + 26);
  EXPECT_EQ(text(read.sourceEnvironment()), "SRCENV");
  EXPECT_EQ(text(read.sourceName()), "srcname");
  EXPECT_EQ(text(read.destinationEnvironment()), "DSTENV");
  EXPECT_EQ(text(read.destinationName()), "dstname");
  EXPECT_EQ(text(read.referenceType()), "FILE");
  EXPECT_EQ(contents(read.instanceId()), instanceIdBytes());
  EXPECT_EQ(read.headerFlags(), 5);
  EXPECT_EQ(text(read.format()), "KVSTR   ");
  EXPECT_EQ(read.encoding(), 546);
  EXPECT_EQ(read.characterSet(), 850);

  KvoStr received;
  ASSERT_TRUE(message.readItem(received));
  EXPECT_EQ(text(received), "the referenced object");
  // Once the last header is read, the message describes its payload again, as it did before any
  // header was written.
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.characterSet(), 850);
}

// The fixed part of a header as another writer sent it, and the bytes behind
// it: its texts and then the data that follows the header.
struct Wire {
  KVRMH fixed;
  // Holds the texts and "payload" in one string, so a case can edit a character of a text by
  // index; tail[2] lies at offset 110.
  std::string tail;
};

// filledHeader() in front of "payload": texts at 108 (6 bytes), 114 (7), 121
// (6) and 127 (7), structure length 134, 141 bytes in all. The description
// names "KVSTR   " data in encoding 273, character set 850.
Wire filledWire() {
  KvoMsg message;
  loadMessage(message, "payload", 0, 273, 850, "KVSTR   ");
  KvoRfh header = filledHeader();
  EXPECT_TRUE(header.copyOut(message));
  Wire wire;
  // Guards the copy below against reading past a message that was not written. ADD_FAILURE is used
  // because an ASSERT can't return from a function that has a result.
  if (message.messageLength() < kFixedLength) {
    ADD_FAILURE() << "the header was not written";
    return wire;
  }
  // Copies the bytes into the struct so that cases can edit them by field name, without viewing
  // the message buffer through a struct pointer.
  std::memcpy(&wire.fixed, message.bufferPointer(), kFixedLength);
  wire.tail = messageBytes(message).substr(kFixedLength);
  return wire;
}

// 108 fixed bytes, 26 of texts and 7 of payload. The limits in the hostile cases are worked out
// from this number.
constexpr unsigned kWireLength = 141;
// Bytes in front of the header. Offsets count from the header, so a reader that counted from the
// start of the buffer would be three off and pick up wrong text.
constexpr unsigned kPrefixLength = 3;

// Where the header arrives. An application buffer of exactly the data's size
// lets the address sanitizer see any byte read outside the data; an automatic
// buffer with room to spare shows a data pointer moved past the data as a
// message that grew.
enum class Arrival { ExactApplicationBuffer, AutomaticBufferWithRoom };

// Sets up a message whose data pointer stands at the header, behind the prefix, in the chosen kind
// of buffer. It also owns the application buffer that the message borrows.
class Arriving {
public:
  Arriving(Arrival arrival, const std::string& data, long encoding, const char* format) {
    const std::string bytes = std::string(kPrefixLength, 'p') + data;
    if (arrival == Arrival::ExactApplicationBuffer) {
      // The vector has exactly the size of the data, so the first byte past the data is also the
      // first past the allocation.
      storage_.assign(bytes.begin(), bytes.end());
      EXPECT_TRUE(message.useFullBuffer(storage_.data(), static_cast<unsigned>(bytes.size())));
    } else {
      // For the full wire this gives 2 * 144 + 64 = 352 bytes, far more than the data need.
      EXPECT_TRUE(message.resizeBuffer(static_cast<unsigned>(2 * bytes.size() + 64)));
      EXPECT_TRUE(message.write(static_cast<unsigned>(bytes.size()), bytes.data()));
    }
    EXPECT_TRUE(message.setDataOffset(kPrefixLength));
    message.setEncoding(encoding);
    // Differs from the 850 carried in the header, so it shows whether the message took over the
    // header's description.
    message.setCharacterSet(37);
    message.setFormat(format);
  }

  KvoMsg message;

private:
  std::vector<char> storage_;
};

// Joins the fixed part as it lies in memory with the tail, which undoes the split made by
// filledWire() after a case has made its edits.
std::string wireBytes(const Wire& wire) {
  return std::string(reinterpret_cast<const char*>(&wire.fixed), kFixedLength) + wire.tail;
}

// A reader whose texts and flags show what a read replaced; its texts are
// longer than the wire's, so that reading each takes storage of its own.
KvoRfh readerWithOldValues() {
  KvoRfh reader;
  reader.setSourceEnvironment("old-senv");
  reader.setSourceName("old-sname");
  reader.setDestinationEnvironment("old-denv");
  reader.setDestinationName("old-dname");
  // Neither the default 1 nor the 5 on the wire, so the flags alone tell whether the fixed part
  // was taken.
  reader.setHeaderFlags(77);
  return reader;
}

struct HostileCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture and each edit depends on
  // the wire alone.
  void (*edit)(Wire&);
  long reason; // 0: the read succeeds
  // The texts after the read, in wire order; null where the old value stays.
  const char* texts[4];
  // On success, how far the data pointer moves.
  unsigned advance;
};

// Lengths, offsets and the structure length come from outside the process.
// Texts may lie anywhere within the data; a text outside it is never read;
// a structure length that ends before the texts, or beyond the data, fails.
const HostileCase kHostileCases[] = {
    {"as laid out", [](Wire&) {}, 0, {"SRCENV", "srcname", "DSTENV", "dstname"}, 134},
    {"structure length beyond the texts skips the rest",
     [](Wire& w) { w.fixed.structureLength = 141; }, 0,
     {"SRCENV", "srcname", "DSTENV", "dstname"}, 141},
    {"text inside the fixed part",
     [](Wire& w) {
       // Offset 0 with length 4 names the structure identifier "RMH ", and offset 20 with length 8
       // the format. Both lie within the data, so they are accepted as texts.
       w.fixed.sourceEnvironmentOffset = 0;
       w.fixed.sourceEnvironmentLength = 4;
       w.fixed.destinationNameOffset = 20;
       w.fixed.destinationNameLength = 8;
     },
     0, {"RMH ", "srcname", "DSTENV", "KVSTR   "}, 134},
    {"text that holds a NUL ends there", [](Wire& w) { w.tail[2] = '\0'; }, 0,
     {"SR", "srcname", "DSTENV", "dstname"}, 134},
    {"length 0 keeps the text", [](Wire& w) { w.fixed.sourceNameLength = 0; }, 0,
     {"SRCENV", nullptr, "DSTENV", "dstname"}, 134},
    {"negative length keeps the text", [](Wire& w) { w.fixed.destinationEnvironmentLength = -6; },
     0, {"SRCENV", "srcname", nullptr, "dstname"}, 134},
    {"negative length with a hostile offset keeps the text",
     [](Wire& w) {
       // A length of 0 or less means there is no text, so the offset is not looked at and even the
       // largest one does no harm.
       w.fixed.sourceEnvironmentLength = kInt32Min;
       w.fixed.sourceEnvironmentOffset = kInt32Max;
     },
     0, {nullptr, "srcname", "DSTENV", "dstname"}, 134},
    {"text ending at the end of the data, past the structure length",
     [](Wire& w) { w.fixed.destinationNameOffset = 134; },
     KVRC_HEADER_LENGTH_INCONSISTENT, {"SRCENV", "srcname", "DSTENV", "payload"}, 0},
    {"destination name one byte past the data", [](Wire& w) { w.fixed.destinationNameOffset = 135; },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", "srcname", "DSTENV", nullptr}, 0},
    {"offset at the end of the data",
     [](Wire& w) {
       // The data end at 141, so even one byte starting there lies outside.
       w.fixed.sourceNameOffset = 141;
       w.fixed.sourceNameLength = 1;
     },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", nullptr, "DSTENV", "dstname"}, 0},
    {"offset far beyond the data", [](Wire& w) { w.fixed.sourceNameOffset = 1 << 30; },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", nullptr, "DSTENV", "dstname"}, 0},
    {"offset -1", [](Wire& w) { w.fixed.sourceEnvironmentOffset = -1; }, KVRC_INSUFFICIENT_DATA,
     {nullptr, "srcname", "DSTENV", "dstname"}, 0},
    {"most negative offset",
     [](Wire& w) {
       // The sum of these two is -1, so testing the end alone would let this pair through; the
       // negative offset has to be refused itself.
       w.fixed.sourceEnvironmentOffset = kInt32Min;
       w.fixed.sourceEnvironmentLength = kInt32Max;
     },
     KVRC_INSUFFICIENT_DATA, {nullptr, "srcname", "DSTENV", "dstname"}, 0},
    {"offset and length whose 32-bit sum wraps",
     [](Wire& w) {
       // The sum is 2^31 + 16, which as a signed 32-bit number turns negative and would look
       // smaller than the data length. The check has to be made in a wider type or without adding.
       w.fixed.destinationEnvironmentOffset = kInt32Max - 15;
       w.fixed.destinationEnvironmentLength = 32;
     },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", "srcname", nullptr, "dstname"}, 0},
    {"largest offset and length",
     [](Wire& w) {
       // In 32 bits this sum comes out as 2^32 - 2, or -2 when signed, which is another way past a
       // check that wraps.
       w.fixed.destinationNameOffset = kInt32Max;
       w.fixed.destinationNameLength = kInt32Max;
     },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", "srcname", "DSTENV", nullptr}, 0},
    {"largest length", [](Wire& w) { w.fixed.sourceNameLength = kInt32Max; },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", nullptr, "DSTENV", "dstname"}, 0},
    {"text outside comes before a short structure length",
     [](Wire& w) {
       // Two faults at once. The text outside the data decides the reason, so the texts are judged
       // before the structure length, and the other three texts are still taken.
       w.fixed.sourceNameOffset = -4;
       w.fixed.structureLength = 50;
     },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", nullptr, "DSTENV", "dstname"}, 0},
    {"structure length one short of the last text",
     [](Wire& w) { w.fixed.structureLength = 133; }, KVRC_HEADER_LENGTH_INCONSISTENT,
     {"SRCENV", "srcname", "DSTENV", "dstname"}, 0},
    {"structure length below the fixed part",
     [](Wire& w) {
       // With all four lengths at 0 no text can be the cause, so 100 is refused because it ends
       // inside the 108 fixed bytes.
       w.fixed.structureLength = 100;
       w.fixed.sourceEnvironmentLength = 0;
       w.fixed.sourceNameLength = 0;
       w.fixed.destinationEnvironmentLength = 0;
       w.fixed.destinationNameLength = 0;
     },
     KVRC_HEADER_LENGTH_INCONSISTENT, {nullptr, nullptr, nullptr, nullptr}, 0},
    {"structure length 0", [](Wire& w) { w.fixed.structureLength = 0; },
     KVRC_HEADER_LENGTH_INCONSISTENT, {"SRCENV", "srcname", "DSTENV", "dstname"}, 0},
    {"most negative structure length", [](Wire& w) { w.fixed.structureLength = kInt32Min; },
     KVRC_HEADER_LENGTH_INCONSISTENT, {"SRCENV", "srcname", "DSTENV", "dstname"}, 0},
    {"structure length one byte past the data", [](Wire& w) { w.fixed.structureLength = 142; },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", "srcname", "DSTENV", "dstname"}, 0},
    {"largest structure length", [](Wire& w) { w.fixed.structureLength = kInt32Max; },
     KVRC_INSUFFICIENT_DATA, {"SRCENV", "srcname", "DSTENV", "dstname"}, 0},
};

// Runs each case in both kinds of buffer. On failure, texts that lie within the data and the fixed
// part may already be in the reader, but the message must be exactly as before; on success its
// pointer and description move on.
TEST(KvoRfh, HostileLengthsAndOffsetsAreNeverReadOutsideTheData) {
  const char* const oldTexts[4] = {"old-senv", "old-sname", "old-denv", "old-dname"};
  for (Arrival arrival : {Arrival::ExactApplicationBuffer, Arrival::AutomaticBufferWithRoom}) {
    for (const HostileCase& c : kHostileCases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(arrival == Arrival::ExactApplicationBuffer ? "exact buffer" : "roomy buffer");
      Wire wire = filledWire();
      // The offsets and limits in the table hold for this length only, so a change to
      // filledHeader() is caught here first.
      ASSERT_EQ(kFixedLength + wire.tail.size(), kWireLength);
      c.edit(wire);
      Arriving arriving(arrival, wireBytes(wire), 546, "KVHREF  ");
      KvoMsg& message = arriving.message;
      const MessageState before = stateOf(message);
      // Kept apart from the snapshot because a data pointer set past the data would show as a
      // buffer that had to grow.
      const unsigned bufferLength = message.bufferLength();
      KvoRfh reader = readerWithOldValues();

      // Called on the header directly and not through readItem, so the result and codes belong to
      // the header, and the message's codes must stay OK.
      const bool read = reader.pasteIn(message);
      EXPECT_EQ(read, c.reason == 0);
      const KvoStr texts[4] = {reader.sourceEnvironment(), reader.sourceName(),
                               reader.destinationEnvironment(), reader.destinationName()};
      for (int i = 0; i < 4; ++i) {
        // A null in the table means the text was not taken and the reader's old one must still be
        // there.
        EXPECT_EQ(text(texts[i]), c.texts[i] != nullptr ? c.texts[i] : oldTexts[i]) << i;
      }
      // The fixed part is taken whatever the texts hold.
      EXPECT_EQ(reader.headerFlags(), 5);
      EXPECT_EQ(text(reader.format()), "KVSTR   ");
      EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
      EXPECT_EQ(message.bufferLength(), bufferLength);
      if (c.reason == 0) {
        EXPECT_TRUE(hasCodes(reader, KVCC_OK, 0));
        // With the texts as laid out, the pointer goes from 3 to 3 + 134 = 137, the first byte of
        // "payload". With structure length 141 it goes to 144, the end of the data.
        EXPECT_EQ(message.dataOffset(), kPrefixLength + c.advance);
        EXPECT_EQ(messageBytes(message), before.data);
        EXPECT_EQ(text(message.format()), "KVSTR   ");
        EXPECT_EQ(message.encoding(), 273);
        EXPECT_EQ(message.characterSet(), 850);
      } else {
        EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, c.reason));
        expectState(message, before);
      }
    }
  }
}

// Checks before the fixed part is taken, the first failing one deciding.
const FailedRead kRefused[] = {
    {"no data", "RMH ", 0, 546, "KVHREF  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"three bytes", "RMH ", 3, 546, "KVHREF  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"another structure id", "DLH ", kWireLength, 273, "KVSTR   ", KVRC_STRUCTURE_ID_MISMATCH},
    {"foreign encoding", "RMH ", kWireLength, 273, "KVSTR   ", KVRC_ENCODING_NOT_NATIVE},
    {"another format", "RMH ", 4, 546, "KVDEAD  ", KVRC_FORMAT_MISMATCH},
    {"four bytes", "RMH ", 4, 546, "KVHREF  ", KVRC_INSUFFICIENT_DATA},
    {"one byte short of the fixed part", "RMH ", kFixedLength - 1, 546, "KVHREF  ",
     KVRC_INSUFFICIENT_DATA},
};

// The table fixes the order of the checks: identifier, encoding, format, then length. Three bytes
// fail on the identifier because it isn't complete, and four bytes with another format fail on the
// format although they are also too few.
TEST(KvoRfh, RefusedReadsTakeNothing) {
  for (const FailedRead& c : kRefused) {
    SCOPED_TRACE(c.name);
    Wire wire = filledWire();
    std::memcpy(wire.fixed.structureId, c.structureId, 4);
    // Cuts the wire to bytesLeft bytes, so the header ends exactly where the application buffer
    // ends.
    Arriving arriving(Arrival::ExactApplicationBuffer, wireBytes(wire).substr(0, c.bytesLeft),
                      c.encoding, c.format);
    const MessageState before = stateOf(arriving.message);
    KvoRfh reader = readerWithOldValues();

    EXPECT_FALSE(reader.pasteIn(arriving.message));
    EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, c.reason));
    EXPECT_TRUE(hasCodes(arriving.message, KVCC_OK, 0));
    expectState(arriving.message, before);
    // The old flags are still there: in contrast to the hostile cases, a refusal at this stage
    // leaves even the fixed part untaken.
    EXPECT_EQ(reader.headerFlags(), 77);
    EXPECT_EQ(text(reader.format()), "        ");
    EXPECT_EQ(text(reader.sourceEnvironment()), "old-senv");
  }
}

// The version, the tail values and even a text layout that copyOut would not
// make are carried by copies and assignment; the next copyOut lays out anew
// but keeps what has no meaning here.
TEST(KvoRfh, CopiesCarryTheWholeFixedPartTextsAndCodes) {
  Wire wire = filledWire();
  // The version and tail values here have no setters in use in these tests, so they are put on the
  // wire and reach the header by being read.
  wire.fixed.version = 9;
  wire.fixed.tailValue1 = 1;
  wire.fixed.tailValue2 = -2;
  wire.fixed.tailValue3 = 3;
  KvoMsg message;
  loadMessage(message, wireBytes(wire), 0, 546, 0, "KVHREF  ");
  KvoRfh source;
  ASSERT_TRUE(source.pasteIn(message));
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);

  const KvoRfh constructed(source);
  KvoRfh assigned;
  assigned = source;
  // The cast gives both pointers one type, which the braced list needs to be iterated over.
  for (const KvoRfh* copy : {&constructed, static_cast<const KvoRfh*>(&assigned)}) {
    EXPECT_TRUE(hasCodes(*copy, KVCC_WARNING, KVRC_DATA_TRUNCATED));
    EXPECT_EQ(text(copy->destinationName()), "dstname");
    EXPECT_EQ(text(copy->sourceEnvironment()), "SRCENV");
    // Writing changes the header's description and layout, so a further copy does it and the const
    // originals stay usable.
    KvoRfh writer(*copy);
    KvoMsg again;
    // The same data and description that filledWire() started from, so the whole output can be
    // compared with the edited wire.
    loadMessage(again, "payload", 0, 273, 850, "KVSTR   ");
    ASSERT_TRUE(writer.copyOut(again));
    EXPECT_EQ(messageBytes(again), wireBytes(wire));
  }

  KvoRfh& alias = assigned;
  // Self-assignment must keep the texts, which would be lost if the old ones were released before
  // being copied.
  assigned = alias;
  EXPECT_EQ(text(assigned.sourceName()), "srcname");
  EXPECT_EQ(assigned.headerFlags(), 5);
}

TEST(KvoRfh, ReferenceTypeIsPaddedWithNulAndTrimmed) {
  KvoRfh header;
  EXPECT_TRUE(header.setReferenceType("abc  "));
  KvoMsg message;
  ASSERT_TRUE(header.copyOut(message));
  // The field at 32 keeps the two blanks as given and is filled with NULs to eight bytes; it is
  // the getter that trims them.
  EXPECT_EQ(messageBytes(message).substr(32, 8), std::string("abc  \0\0\0", 8));
  EXPECT_EQ(text(header.referenceType()), "abc");

  EXPECT_TRUE(header.setReferenceType("ABCDEFGHIJ"));
  // Ten characters are cut to the field's eight, and the setter still reports success with codes
  // OK.
  EXPECT_EQ(text(header.referenceType()), "ABCDEFGH");
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
  EXPECT_TRUE(header.setReferenceType(nullptr));
  EXPECT_EQ(text(header.referenceType()), "");
}

TEST(KvoRfh, FormatIsBlankPaddedAndKeepsItsBlanks) {
  KvoRfh header;
  EXPECT_TRUE(header.setFormat("KVSTR"));
  // Unlike the reference type, the format is filled with blanks, and the getter returns all eight
  // characters.
  EXPECT_EQ(text(header.format()), "KVSTR   ");
  EXPECT_TRUE(header.setFormat("ABCDEFGHIJ"));
  EXPECT_EQ(text(header.format()), "ABCDEFGH");
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
}

TEST(KvoRfh, TextsHaveNoLimitAndNullEmptiesThem) {
  // Longer than 65535, so a length held in 16 bits anywhere on the way would show.
  const std::string longText(70000, 'L');
  KvoRfh header;
  header.setDestinationName(longText.c_str());
  KvoMsg message;
  ASSERT_TRUE(header.copyOut(message));
  EXPECT_EQ(messageBytes(message).substr(kFixedLength), longText);
  // The destination name is the fourth pair, at 64 + 3 * 8 = 88. The three empty texts before it
  // take no room, so its offset is 108.
  EXPECT_EQ(messageBytes(message).substr(88, 8), le32(70000) + le32(108));

  header.setDestinationName(nullptr);
  EXPECT_EQ(text(header.destinationName()), "");
  header.setDestinationName("x");
  header.setDestinationName("");
  EXPECT_EQ(text(header.destinationName()), "");
}

// Texts too long together for the signed 32-bit length fields: with 64-bit
// sums the write is refused before anything changes, whether the total
// passes 2^31-1 or also 2^32-1 (where a 32-bit sum would wrap to a small
// length). Needs several gigabytes, so only where addresses are 64-bit.
TEST(KvoRfh, TextsTooLongForTheLengthFieldsAreRefused) {
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "texts of this size need a 64-bit address space";
  }
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow memory multiplies these gigabytes beyond the machine's";
#endif
  // Four texts of 2^29 + 1 bytes add up to 2^31 + 4, just over the signed limit. Four of 2^30 + 1
  // add up to 2^32 + 4, which a 32-bit sum would see as 4.
  for (std::size_t each : {(std::size_t(1) << 29) + 1, (std::size_t(1) << 30) + 1}) {
    SCOPED_TRACE(each);
    KvoRfh header;
    {
      // Lives in its own block so that this copy is released before the write, leaving just the
      // four held by the header.
      const std::string longText(each, 'T');
      header.setSourceEnvironment(longText.c_str());
      header.setSourceName(longText.c_str());
      header.setDestinationEnvironment(longText.c_str());
      header.setDestinationName(longText.c_str());
    }
    ASSERT_TRUE(hasCodes(header, KVCC_OK, 0));
    KvoMsg message;
    loadMessage(message, "payload", 2, 273, 850, "KVSTR   ");
    const MessageState before = stateOf(message);

    EXPECT_FALSE(header.copyOut(message));
    EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
    expectState(message, before);
    // The header still has its default description, so the refusal comes before it takes over the
    // message's.
    EXPECT_EQ(text(header.format()), "        ");
    EXPECT_EQ(header.encoding(), 546);
  }
}

TEST(KvoRfh, TextSetterThatFindsNoStorageKeepsTheOldText) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoRfh header;
  header.setSourceName("old");
  {
    // Armed for the single setter call, so the old text is in place before it and the getter below
    // can allocate again.
    kvoi_test::FailingAllocation fail(1);
    header.setSourceName("new");
    EXPECT_TRUE(kvoi_test::allocationFailed());
  }
  EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(text(header.sourceName()), "old");
}

// Each text taken from the data needs storage; when it fails the read stops
// there with 2071, that text keeps its value, and the data pointer and the
// message's description stay as they were.
TEST(KvoRfh, ReadThatFindsNoStorageForATextMovesNothing) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const char* const wireTexts[4] = {"SRCENV", "srcname", "DSTENV", "dstname"};
  const char* const oldTexts[4] = {"old-senv", "old-sname", "old-denv", "old-dname"};
  const std::string data = wireBytes(filledWire());
  long failures = 0;
  // Fails the nth allocation of the read, with n growing until a run meets no failure. That run
  // must succeed and ends the loop.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    KvoMsg message;
    loadMessage(message, data, 0, 546, 37, "KVHREF  ");
    const MessageState before = stateOf(message);
    KvoRfh reader = readerWithOldValues();
    const auto run = kvoi_test::runFailingAllocation(n, [&] { return reader.pasteIn(message); });
    if (!run.failed) {
      EXPECT_TRUE(run.result);
      EXPECT_EQ(text(reader.destinationName()), "dstname");
      break;
    }
    ++failures;
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    expectState(message, before);
    const KvoStr texts[4] = {reader.sourceEnvironment(), reader.sourceName(),
                             reader.destinationEnvironment(), reader.destinationName()};
    for (long i = 0; i < 4; ++i) {
      // With n = 2 the first text is new and the other three are old: texts are taken in wire
      // order, one allocation each, and the read stops at the one that fails.
      EXPECT_EQ(text(texts[i]), i < n - 1 ? wireTexts[i] : oldTexts[i]) << i;
    }
    // Bounds the loop in case the read keeps allocating and no run gets through.
    ASSERT_LT(n, 10);
  }
  // Four failures match one allocation for each of the four texts.
  EXPECT_EQ(failures, 4);
}

// Whatever storage a write needs, failing it leaves the message and the
// header's description as they were.
TEST(KvoRfh, WriteThatFindsNoStorageLeavesTheMessage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  long failures = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    KvoMsg message;
    // Data of 300 bytes with the pointer at 100, so that an unchanged message is recognized by its
    // pointer as well as by its contents.
    loadMessage(message, std::string(300, 'd'), 100, 273, 850, "MYDATA  ");
    const MessageState before = stateOf(message);
    KvoRfh header = filledHeader();
    const auto run = kvoi_test::runFailingAllocation(n, [&] { return message.writeItem(header); });
    if (!run.failed) {
      EXPECT_TRUE(run.result);
      // The old data follow the header at 108 + 26 = 134, complete and including the 100 bytes
      // before the pointer.
      EXPECT_EQ(messageBytes(message).substr(kFixedLength + 26), std::string(300, 'd'));
      break;
    }
    ++failures;
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    // Unlike a direct call to copyOut or pasteIn, writeItem passes the item's failure on to the
    // message.
    EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    expectState(message, before);
    EXPECT_EQ(text(header.format()), "        ");
    ASSERT_LT(n, 10);
  }
  // Asks for at least one failure, without fixing how many allocations a write makes; it just
  // ensures that the failing path was run.
  EXPECT_GE(failures, 1);
}

// A copy that cannot copy one of the texts says so: 2071, that text empty.
TEST(KvoRfh, CopyThatFindsNoStorageForATextSaysSo) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const KvoRfh source = filledHeader();
  for (long n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // A new header in each round has empty texts, so an empty text after the assignment means that
    // its copy failed.
    KvoRfh assigned;
    {
      kvoi_test::FailingAllocation fail(n);
      assigned = source;
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_TRUE(hasCodes(assigned, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    // Copied in the order destination environment, destination name, source
    // environment, source name.
    const KvoStr texts[4] = {assigned.destinationEnvironment(), assigned.destinationName(),
                             assigned.sourceEnvironment(), assigned.sourceName()};
    for (long i = 0; i < 4; ++i) {
      // Only the nth text is missing: the assignment carries on after a failure, and the flags
      // checked below are copied as well.
      EXPECT_EQ(text(texts[i]).empty(), i == n - 1) << i;
    }
    EXPECT_EQ(assigned.headerFlags(), 5);
  }
}

} // namespace
