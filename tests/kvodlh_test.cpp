/*
 * Drives one dead-letter header through both directions of travel and checks the exact bytes and
 * descriptions at each end. Writing with copyOut or writeItem puts a 172-byte record in front of
 * the message's data, moves the message's encoding, character set and format into the header, and
 * makes the message describe the header instead. Reading with pasteIn or readItem undoes this
 * exchange, after checks whose order decides the reason code. Expected records are spelled out by
 * hand or cut from a message by filledWire(), while recordOf() shows a header's present state as
 * bytes, so many tests compare whole records rather than single getters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::expectState;
using kvoi_test::FailedRead;
using kvoi_test::le32;
using kvoi_test::loadMessage;
using kvoi_test::MessageState;
using kvoi_test::messageBytes;
using kvoi_test::stateOf;
using kvoi_test::text;

// The fields add up to this length: 4 + 4 + 4 for structure id, version and reason, 48 + 48 for
// the two names, 4 + 4 + 8 for the description, then 4 + 28 + 8 + 8 for the put fields.
constexpr unsigned kRecordLength = 172;

// A header whose every field differs from the defaults.
KvoDlh filledHeader() {
  // Encoding, character set and format are left out on purpose of the setters below: copyOut
  // overwrites them with the description of the message it writes into.
  KvoDlh header;
  header.setDestinationQueueName("DEAD.QUEUE");
  header.setDestinationQueueManagerName("QM.NORTH");
  header.setPutApplicationType(11);
  header.setPutApplicationName("payroll");
  header.setPutDate("20261222");
  header.setPutTime("17003012");
  header.setHeaderFlags(5);
  header.setReason(2085);
  return header;
}

// The 172 bytes that filledHeader() puts in front of the data "payload".
std::string filledWire() {
  KvoMsg message;
  KvoDlh header = filledHeader();
  // These three description values are what ends up at offsets 108, 112 and 116 of the record; the
  // header itself sets none of them.
  loadMessage(message, "payload", 0, 273, 850, "KVSTR   ");
  EXPECT_TRUE(header.copyOut(message));
  // The message now holds 172 + 7 bytes; cutting at the record length drops "payload" and leaves
  // the header alone.
  return messageBytes(message).substr(0, kRecordLength);
}

// The header's record as copyOut writes it, into a message that the header's
// own description describes, so that nothing changes.
std::string recordOf(const KvoDlh& header) {
  return kvoi_test::recordOf(header, header.encoding(), header.characterSet(),
                             text(header.format()).c_str());
}

TEST(KvoDlh, NewHeaderIntoAnEmptyMessageIsTheDefaultRecordAlone) {
  KvoMsg message;
  // Values other than a new message's own, so that the checks can tell a description taken from
  // the message from one the header had already.
  message.setEncoding(273);
  message.setCharacterSet(850);
  message.setFormat("MYDATA  ");
  KvoDlh header;
  ASSERT_TRUE(message.writeItem(header));
  expectCodes(header, KVCC_OK, 0);

  // Read in order: id, version 1, reason 0, two empty 48-byte names (96 bytes), the message's
  // former description, application type 0, then 28 + 8 + 8 = 44 zero bytes for the application
  // name, date and time.
  std::string expected = "DLH " + le32(1) + le32(0) + std::string(96, '\0') + le32(273) +
                         le32(850) + "MYDATA  " + le32(0) + std::string(44, '\0');
  ASSERT_EQ(expected.size(), kRecordLength);
  EXPECT_EQ(messageBytes(message), expected);
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  // The description has moved one level in: the message now describes the header record, and what
  // it said before is found only in the header.
  EXPECT_EQ(text(message.format()), "KVDEAD  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  EXPECT_EQ(text(header.format()), "MYDATA  ");
  EXPECT_EQ(header.encoding(), 273);
  EXPECT_EQ(header.characterSet(), 850);
}

TEST(KvoDlh, NewHeaderTakesTheNewMessagesDefaultDescription) {
  KvoMsg message;
  KvoDlh header;
  // Checked before and after copyOut, because a header and a new message both start with a format
  // of eight blanks; the encoding and character set are known only once the message has been
  // written.
  EXPECT_EQ(text(header.format()), "        ");
  ASSERT_TRUE(header.copyOut(message));
  EXPECT_EQ(text(header.format()), "        ");
  EXPECT_EQ(header.encoding(), 546);
  EXPECT_EQ(header.characterSet(), 0);
  EXPECT_EQ(header.putApplicationType(), 0);
  EXPECT_EQ(header.headerFlags(), 0);
  EXPECT_EQ(header.reason(), 0);
}

TEST(KvoDlh, FieldsTravelAtTheirOffsets) {
  const std::string wire = filledWire();
  // Structure id and version, at offsets 0 and 4, are covered by the default record test; from
  // here each field starts where the one before ends, for example 12 + 48 = 60 and 128 + 28 = 156.
  EXPECT_EQ(wire.substr(8, 4), le32(2085));
  EXPECT_EQ(wire.substr(12, 48), "DEAD.QUEUE" + std::string(38, '\0'));
  EXPECT_EQ(wire.substr(60, 48), "QM.NORTH" + std::string(40, '\0'));
  EXPECT_EQ(wire.substr(108, 4), le32(273));
  EXPECT_EQ(wire.substr(112, 4), le32(850));
  EXPECT_EQ(wire.substr(116, 8), "KVSTR   ");
  EXPECT_EQ(wire.substr(124, 4), le32(11));
  EXPECT_EQ(wire.substr(128, 28), "payroll" + std::string(21, '\0'));
  EXPECT_EQ(wire.substr(156, 8), "20261222");
  EXPECT_EQ(wire.substr(164, 8), "17003012");
}

// The header goes to offset 0 with all of the data behind it, also the bytes
// before the data pointer.
TEST(KvoDlh, HeaderGoesInFrontOfAllDataWhateverTheDataPointer) {
  // The three offsets are the start, the middle and the very end of the 11 bytes of data.
  for (unsigned offset : {0u, 5u, 11u}) {
    SCOPED_TRACE(offset);
    KvoMsg message;
    loadMessage(message, "hello world", offset, 546, 850, "KVSTR   ");
    KvoDlh header;
    ASSERT_TRUE(header.copyOut(message));
    const std::string data = messageBytes(message);
    ASSERT_EQ(data.size(), kRecordLength + 11);
    EXPECT_EQ(data.substr(0, 4), "DLH ");
    EXPECT_EQ(data.substr(kRecordLength), "hello world");
    // The pointer ends behind all of the data, at 183, for each starting offset; it does not keep
    // its distance from the old position.
    EXPECT_EQ(message.dataOffset(), kRecordLength + 11);
  }
}

TEST(KvoDlh, SecondHeaderGoesInFrontAndNamesTheFirst) {
  KvoMsg message;
  loadMessage(message, "payload", 0, 546, 850, "KVSTR   ");
  KvoDlh inner;
  KvoDlh outer;
  inner.setDestinationQueueName("INNER");
  outer.setDestinationQueueName("OUTER");
  ASSERT_TRUE(message.writeItem(inner));
  // Order matters: the first write changed the message's format to KVDEAD, and this second write
  // picks that up, which is how the outer record comes to name the inner one.
  ASSERT_TRUE(message.writeItem(outer));

  EXPECT_EQ(text(inner.format()), "KVSTR   ");
  EXPECT_EQ(text(outer.format()), "KVDEAD  ");
  const std::string data = messageBytes(message);
  // Two records and seven bytes of data make 351. The inner record starts at 172, so its format
  // field lies at 172 + 116 = 288.
  ASSERT_EQ(data.size(), 2 * kRecordLength + 7);
  EXPECT_EQ(data.substr(12, 5), "OUTER");
  EXPECT_EQ(data.substr(116, 8), "KVDEAD  ");
  EXPECT_EQ(data.substr(kRecordLength + 12, 5), "INNER");
  EXPECT_EQ(data.substr(kRecordLength + 116, 8), "KVSTR   ");
  EXPECT_EQ(data.substr(2 * kRecordLength), "payload");
}

TEST(KvoDlh, RoundTripGivesBackEveryFieldAndTheDescription) {
  KvoMsg message;
  loadMessage(message, "payload", 3, 273, 850, "KVSTR   ");
  KvoDlh written = filledHeader();
  ASSERT_TRUE(message.writeItem(written));
  // Writing left the data pointer at the end of the data, so it has to go back to 0 before the
  // header can be read.
  ASSERT_TRUE(message.setDataOffset(0));

  KvoDlh read;
  // A value that neither a new header (0) nor the written one (5) has, so a flag that came from
  // either would show.
  read.setHeaderFlags(9);
  ASSERT_TRUE(message.readItem(read));
  expectCodes(read, KVCC_OK, 0);
  // The pointer moves past the record only, which leaves it on the first byte of the data that the
  // restored description describes.
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);

  EXPECT_EQ(text(read.destinationQueueName()), "DEAD.QUEUE");
  EXPECT_EQ(text(read.destinationQueueManagerName()), "QM.NORTH");
  EXPECT_EQ(read.putApplicationType(), 11);
  EXPECT_EQ(text(read.putApplicationName()), "payroll");
  EXPECT_EQ(text(read.putDate()), "20261222");
  EXPECT_EQ(text(read.putTime()), "17003012");
  EXPECT_EQ(text(read.format()), "KVSTR   ");
  EXPECT_EQ(read.encoding(), 273);
  EXPECT_EQ(read.characterSet(), 850);
  // The flags never travel: the reader keeps its own.
  EXPECT_EQ(read.headerFlags(), 9);
}

// The version has no accessor and the reason is only carried: whatever the
// message holds there comes back out with the record, the reason as a signed
// 32-bit value through its getter.
TEST(KvoDlh, VersionAndReasonTravelWithTheRecord) {
  std::string wire = filledWire();
  // Version 7 in place of the usual 1 shows that reading neither rejects nor normalises the
  // version.
  wire.replace(4, 4, le32(7));
  wire.replace(8, 4, le32(0xFFFFFFFEu));
  KvoMsg message;
  loadMessage(message, wire, 0, 546, 850, "KVDEAD  ");
  KvoDlh header;
  ASSERT_TRUE(header.pasteIn(message));
  // Comparing the whole record is the only way to see the version here, since it cannot be asked
  // for; a copyOut that wrote a fixed 1 would fail.
  EXPECT_EQ(recordOf(header), wire);
  EXPECT_EQ(header.reason(), -2);
}

// Each check fails on its own and the first failing one decides the reason.
const FailedRead kFailedReads[] = {
    {"no data at all", "DLH ", 0, 546, "KVDEAD  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"three bytes left", "DLH ", 3, 546, "KVDEAD  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"another structure id", "TIH ", kRecordLength, 273, "KVSTR   ", KVRC_STRUCTURE_ID_MISMATCH},
    {"lower-case structure id", "dlh ", kRecordLength, 546, "KVDEAD  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"foreign encoding", "DLH ", kRecordLength, 273, "KVDEAD  ", KVRC_ENCODING_NOT_NATIVE},
    {"foreign encoding before format", "DLH ", 100, 273, "KVSTR   ", KVRC_ENCODING_NOT_NATIVE},
    {"another format", "DLH ", kRecordLength, 546, "KVSTR   ", KVRC_FORMAT_MISMATCH},
    {"format before length", "DLH ", 100, 546, "KVDEADX ", KVRC_FORMAT_MISMATCH},
    {"hundred bytes left", "DLH ", 100, 546, "KVDEAD  ", KVRC_INSUFFICIENT_DATA},
    {"one byte short", "DLH ", kRecordLength - 1, 546, "KVDEAD  ", KVRC_INSUFFICIENT_DATA},
};

// A failed read leaves the record, the message and its data pointer as they
// were; only the short read, a buffer failure, leaves its codes on the message.
TEST(KvoDlh, FailedReadsChangeNothing) {
  // The rows fix the order of the checks: structure id, encoding, format, length. The row with 100
  // bytes, encoding 273 and KVSTR fails three of them and reports the encoding. Fewer than four
  // bytes cannot hold an id, so 0 and 3 bytes count as an id mismatch, not as insufficient data.
  for (const FailedRead& c : kFailedReads) {
    SCOPED_TRACE(c.name);
    std::string wire = filledWire();
    wire.replace(0, 4, c.structureId);
    KvoMsg message;
    // Two bytes ahead of the data pointer make the bytes left differ from the total length: with
    // 171 left the message holds 173 bytes, enough for a record only if the pointer were ignored.
    loadMessage(message, "ab" + wire.substr(0, c.bytesLeft), 2, c.encoding, 850, c.format);
    const MessageState before = stateOf(message);

    KvoDlh header;
    // Give the header values found nowhere in the message, so that a read which copied even part
    // of the record before failing would change recordBefore.
    header.setDestinationQueueName("KEPT");
    header.setEncoding(1);
    header.setCharacterSet(2);
    header.setFormat("OLD     ");
    const std::string recordBefore = recordOf(header);

    EXPECT_FALSE(header.pasteIn(message));
    expectCodes(header, KVCC_FAILED, c.reason);
    expectState(message, before);
    if (c.reason == KVRC_INSUFFICIENT_DATA) {
      expectCodes(message, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    } else {
      expectCodes(message, KVCC_OK, 0);
    }
    EXPECT_EQ(recordOf(header), recordBefore);
  }
}

TEST(KvoDlh, ReadingTakesNoStorage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  loadMessage(message, filledWire() + "payload", 0, 546, 850, "KVDEAD  ");
  KvoDlh header;
  bool read = false;
  {
    // Only the read runs while the first allocation is set to fail. The message is built earlier
    // and the other checks come after the block, since their strings may allocate themselves;
    // allocationFailed() staying false shows that the read never asked for storage.
    kvoi_test::FailingAllocation fail(1);
    read = message.readItem(header);
    EXPECT_FALSE(kvoi_test::allocationFailed());
  }
  EXPECT_TRUE(read);
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
}

using TextField = kvoi_test::TextField<KvoDlh>;

// Each row gives name, setter, getter, offset and width. The format is not among them, because it
// pads with blanks and keeps them.
const TextField kTextFields[] = {
    {"destinationQueueName", &KvoDlh::setDestinationQueueName, &KvoDlh::destinationQueueName, 12,
     48},
    {"destinationQueueManagerName", &KvoDlh::setDestinationQueueManagerName,
     &KvoDlh::destinationQueueManagerName, 60, 48},
    {"putApplicationName", &KvoDlh::setPutApplicationName, &KvoDlh::putApplicationName, 128, 28},
    {"putDate", &KvoDlh::setPutDate, &KvoDlh::putDate, 156, 8},
    {"putTime", &KvoDlh::setPutTime, &KvoDlh::putTime, 164, 8},
};

// Goes through recordOf(), so the bytes compared are those that would travel in a message, not
// just what a getter returns.
std::string fieldBytes(const KvoDlh& header, const TextField& field) {
  return recordOf(header).substr(field.offset, field.width);
}

// Setters pad with NUL and cut at the width without touching the header's
// codes; getters stop at the first NUL and drop trailing blanks.
TEST(KvoDlh, TextFieldsPadWithNulAndTrimBlanks) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    KvoDlh header;
    // Fills the field to its last byte, which leaves no room for a NUL; the getter then has to
    // stop at the width.
    const std::string full(field.width, 'N');

    EXPECT_TRUE((header.*field.set)(full.c_str()));
    EXPECT_EQ(fieldBytes(header, field), full);
    EXPECT_EQ(text((header.*field.get)()), full);

    // Cutting counts as success: for the 8-byte date, ten characters are stored as eight and the
    // setter still returns true.
    EXPECT_TRUE((header.*field.set)((full + "XY").c_str()));
    EXPECT_EQ(fieldBytes(header, field), full);
    EXPECT_EQ(text((header.*field.get)()), full);
    expectCodes(header, KVCC_OK, 0);

    // The two blanks do reach the record, as five characters and then NULs; it is the getter that
    // drops them.
    EXPECT_TRUE((header.*field.set)("ABC  "));
    EXPECT_EQ(fieldBytes(header, field), "ABC  " + std::string(field.width - 5, '\0'));
    EXPECT_EQ(text((header.*field.get)()), "ABC");

    // A null pointer empties the field and is not an error.
    EXPECT_TRUE((header.*field.set)(nullptr));
    EXPECT_EQ(fieldBytes(header, field), std::string(field.width, '\0'));
    EXPECT_EQ(text((header.*field.get)()), "");
  }
}

// Fields that another writer filled with blanks rather than NUL.
TEST(KvoDlh, BlankPaddedFieldsFromAMessageComeBackTrimmed) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    std::string wire = filledWire();
    // For a 48-byte name this is three letters and 45 blanks, with no NUL anywhere in the field.
    wire.replace(field.offset, field.width, "ABC" + std::string(field.width - 3, ' '));
    // The format keeps its blanks in the same message, and reading hands it on to the message with
    // all eight characters.
    wire.replace(116, 8, "AB      ");
    KvoMsg message;
    loadMessage(message, wire, 0, 546, 850, "KVDEAD  ");
    KvoDlh header;
    ASSERT_TRUE(header.pasteIn(message));
    EXPECT_EQ(text((header.*field.get)()), "ABC");
    EXPECT_EQ(text(header.format()), "AB      ");
    EXPECT_EQ(text(message.format()), "AB      ");
  }
}

TEST(KvoDlh, FormatIsBlankPaddedAndKeepsItsBlanks) {
  KvoDlh header;
  // Padded to eight with blanks instead of NUL; longer text is cut at eight, and null gives eight
  // blanks, the same as in a new header.
  EXPECT_TRUE(header.setFormat("AB"));
  EXPECT_EQ(text(header.format()), "AB      ");
  EXPECT_TRUE(header.setFormat("ABCDEFGHIJ"));
  EXPECT_EQ(text(header.format()), "ABCDEFGH");
  EXPECT_TRUE(header.setFormat(nullptr));
  EXPECT_EQ(text(header.format()), "        ");
  expectCodes(header, KVCC_OK, 0);
}

TEST(KvoDlh, CopiesCarryRecordFlagsAndCodes) {
  KvoDlh source = filledHeader();
  // Failure codes show that copying takes over the state of the source and does not start clear.
  source.setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);

  const KvoDlh constructed(source);
  KvoDlh assigned;
  assigned = source;
  // The cast gives both entries the type const KvoDlh*, without which the list's element type
  // could not be deduced.
  for (const KvoDlh* copy : {&constructed, static_cast<const KvoDlh*>(&assigned)}) {
    EXPECT_EQ(copy->headerFlags(), 5);
    expectCodes(*copy, KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    EXPECT_EQ(text(copy->destinationQueueName()), "DEAD.QUEUE");
    EXPECT_EQ(text(copy->putTime()), "17003012");
    EXPECT_EQ(copy->putApplicationType(), 11);
    EXPECT_EQ(copy->reason(), 2085);
  }

  KvoDlh& alias = assigned;
  // Source and target are the same object here, so the assignment must not clear or release
  // anything before it has copied.
  assigned = alias;
  EXPECT_EQ(assigned.headerFlags(), 5);
  EXPECT_EQ(text(assigned.destinationQueueManagerName()), "QM.NORTH");
}

TEST(KvoDlh, HeaderFlagsAreNotWritten) {
  KvoDlh plain;
  KvoDlh flagged;
  // With every bit set, flags written anywhere in the record would make the two otherwise equal
  // messages differ.
  flagged.setHeaderFlags(-1);
  KvoMsg first;
  KvoMsg second;
  ASSERT_TRUE(plain.copyOut(first));
  ASSERT_TRUE(flagged.copyOut(second));
  EXPECT_EQ(messageBytes(first), messageBytes(second));
}

} // namespace
