/*
 * Checks the byte layout of KvoWih, a 120-byte record that travels in front of message data, and
 * how its fields survive writing, reading and copying. The tests put a header into a message
 * through writeItem or copyOut and compare bytes at fixed offsets; the way back runs through
 * readItem or pasteIn and the getters. Writing moves the message's encoding, character set and
 * format into the record and lets the message describe the header instead; reading restores them.
 * A write leaves the data pointer behind the record, so it must go back to 0 before the same
 * message is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvowih.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::binOf;
using kvoi_test::contents;
using kvoi_test::FailedRead;
using kvoi_test::fillMessage;
using kvoi_test::hasCodes;
using kvoi_test::le32;
using kvoi_test::messageBytes;
using kvoi_test::recordOf;
using kvoi_test::sameBytes;
using kvoi_test::text;

// The reserved bytes are the last 32 of the record: 88 + 32 = 120.
constexpr unsigned kRecordLength = 120;
constexpr unsigned kReservedOffset = 88;

// The length is passed because the second byte is NUL; without it the string would end after
// "\xf1".
const std::string kToken("\xf1\x00\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\xff", 16);

// 32 bytes that are neither NUL nor blank, as another writer may leave them.
std::string foreignReserved() {
  std::string bytes(32, '\0');
  for (unsigned i = 0; i < bytes.size(); ++i) {
    // The values run from 0x80 to 0x9f without a repeat, so shifted or swapped bytes show as well
    // as lost ones.
    bytes[i] = static_cast<char>(0x80 + i);
  }
  return bytes;
}

// The token setter is checked with EXPECT_TRUE because the ASSERT macros need a function that
// returns void.
KvoWih filledHeader() {
  KvoWih header;
  header.setServiceName("ORDERS");
  header.setServiceStep("CHECK");
  EXPECT_TRUE(header.setMessageToken(binOf(kToken)));
  header.setHeaderFlags(3);
  return header;
}

// The reserved bytes of a new header are NUL until a message or another
// header brings others.
TEST(KvoWih, NewHeaderIntoANewMessageWritesTheDefaultRecord) {
  KvoMsg message;
  KvoWih header;
  ASSERT_TRUE(message.writeItem(header));
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

  // The parts add up to the record: 4 for the identifier, 16 for four numbers, 8 for the format, 4
  // for the flags, 40 for both service texts and 48 for token and reserved bytes, 120 in all.
  const std::string expected = "WIH " + le32(1) + le32(120) + le32(546) + le32(0) + "        " +
                               le32(0) + std::string(40, ' ') + std::string(48, '\0');
  // Both sizes must hold before the bytes are compared, or the comparison could run past the end
  // of either buffer.
  ASSERT_EQ(expected.size(), kRecordLength);
  ASSERT_EQ(message.messageLength(), kRecordLength);
  EXPECT_TRUE(sameBytes(message.bufferPointer(), expected.data(), kRecordLength));
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVHWIH  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);

  EXPECT_EQ(text(header.serviceName()), std::string(32, ' '));
  EXPECT_EQ(text(header.serviceStep()), std::string(8, ' '));
  EXPECT_EQ(contents(header.messageToken()), std::string(16, '\0'));
  EXPECT_EQ(header.headerFlags(), 0);
}

TEST(KvoWih, DescriptionAndFlagsTravelAtTheirOffsets) {
  KvoMsg message;
  fillMessage(message, "payload", "KVSTR   ", 273, 850);
  KvoWih header;
  header.setHeaderFlags(0x10);
  ASSERT_TRUE(header.copyOut(message));

  const std::string data = messageBytes(message);
  // copyOut inserts the record and keeps the payload behind it: 120 + 7 = 127 bytes.
  ASSERT_EQ(data.size(), kRecordLength + 7);
  EXPECT_EQ(data.substr(12, 4), le32(273));
  EXPECT_EQ(data.substr(16, 4), le32(850));
  EXPECT_EQ(data.substr(20, 8), "KVSTR   ");
  EXPECT_EQ(data.substr(28, 4), le32(0x10));
  EXPECT_EQ(data.substr(kRecordLength), "payload");
}

using TextField = kvoi_test::TextField<KvoWih>;

// Every field pads with blanks and no getter removes them.
const TextField kTextFields[] = {
    {"format", &KvoWih::setFormat, &KvoWih::format, 20, 8},
    {"serviceName", &KvoWih::setServiceName, &KvoWih::serviceName, 32, 32},
    {"serviceStep", &KvoWih::setServiceStep, &KvoWih::serviceStep, 64, 8},
};

struct TextCase {
  const char* name;
  const char* given;
  // The field's first characters; blanks fill the rest of the width.
  std::string stored;
};

const TextCase kTexts[] = {
    {"five letters", "ABCDE", "ABCDE"},
    {"empty", "", ""},
    {"null", nullptr, ""},
    {"forty characters", "0123456789012345678901234567890123456789",
     "0123456789012345678901234567890123456789"},
};

TEST(KvoWih, TextFieldsPadWithBlanksAndKeepThem) {
  for (const TextField& field : kTextFields) {
    for (const TextCase& c : kTexts) {
      SCOPED_TRACE(std::string(field.name) + ", " + c.name);
      // Cut first, then pad: at width 8 the forty characters become "01234567" and "ABCDE" gains
      // three blanks, while at width 32 it gains 27. Text that is too long is therefore cut
      // without an error, and null is stored like an empty text.
      std::string stored = c.stored.substr(0, field.width);
      stored.resize(field.width, ' ');
      KvoWih header;

      EXPECT_TRUE((header.*field.set)(c.given));
      EXPECT_EQ(text((header.*field.get)()), stored);
      // copyOut replaces the format field with the message's format.
      if (field.offset != 20) {
        EXPECT_EQ(recordOf(header).substr(field.offset, field.width), stored);
      }
      EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
    }
  }
}

// The getters stop at the first NUL that another writer may have left.
TEST(KvoWih, TextFieldsFromAMessageEndAtTheFirstNul) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    std::string wire = recordOf(filledHeader());
    // The explicit 4 keeps the NUL and the "C" behind it. The "C" and the rest of the old field
    // stay in the record, so a getter that only trimmed blanks would not return "AB".
    wire.replace(field.offset, 4, std::string("AB\0C", 4));
    KvoMsg message;
    fillMessage(message, wire, "KVHWIH  ");
    KvoWih header;
    ASSERT_TRUE(header.pasteIn(message));
    EXPECT_EQ(text((header.*field.get)()), "AB");
  }
}

TEST(KvoWih, RoundTripGivesBackEveryFieldAndTheDescription) {
  KvoMsg message;
  fillMessage(message, "payload", "KVSTR   ", 273, 850);
  KvoWih written = filledHeader();
  ASSERT_TRUE(message.writeItem(written));
  // writeItem left the data pointer at 120, behind the header, and readItem starts at the pointer.
  ASSERT_TRUE(message.setDataOffset(0));

  KvoWih read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_TRUE(hasCodes(read, KVCC_OK, 0));
  // Reading moves the pointer but removes nothing. From here on the message describes the data
  // behind the header, so the payload can be read next.
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);

  EXPECT_EQ(text(read.format()), "KVSTR   ");
  EXPECT_EQ(read.encoding(), 273);
  EXPECT_EQ(read.characterSet(), 850);
  EXPECT_EQ(read.headerFlags(), 3);
  EXPECT_EQ(text(read.serviceName()), "ORDERS" + std::string(26, ' '));
  EXPECT_EQ(text(read.serviceStep()), "CHECK   ");
  EXPECT_EQ(contents(read.messageToken()), kToken);
}

// The reserved bytes, the version and the length have no accessors: whatever
// a message brings there, pasteIn, copies and assignment carry on to the next
// copyOut, also in front of other data.
TEST(KvoWih, ReservedBytesFromAMessageAreWrittenAgainUnchanged) {
  std::string wire = recordOf(filledHeader());
  wire.replace(4, 4, le32(2));
  // The record claims 200 bytes although the message holds 127, and pasteIn still succeeds: the
  // value is carried along, not compared with the data present.
  wire.replace(8, 4, le32(200));
  wire.replace(kReservedOffset, 32, foreignReserved());
  KvoMsg message;
  fillMessage(message, wire + "payload", "KVHWIH  ");
  KvoWih header;
  ASSERT_TRUE(header.pasteIn(message));

  EXPECT_EQ(recordOf(header), wire);
  const KvoWih constructed(header);
  EXPECT_EQ(recordOf(constructed), wire);
  KvoWih assigned;
  assigned = header;
  EXPECT_EQ(recordOf(assigned), wire);

  KvoMsg other;
  fillMessage(other, "data", "KVSTR   ", 273, 850);
  ASSERT_TRUE(header.copyOut(other));
  // Only the reserved bytes are compared here, since the encoding, character set and format in the
  // record now come from the other message.
  EXPECT_EQ(messageBytes(other).substr(kReservedOffset, 32), foreignReserved());
}

// Each row spoils one condition. Three bytes cannot hold the four-byte identifier, so that row
// reports the identifier and not missing data; 84 bytes do hold it but fall 36 short of the
// record.
const FailedRead kFailedReads[] = {
    {"three bytes left", "WIH ", 3, 546, "KVHWIH  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"bridge header id", "HIH ", kRecordLength, 546, "KVHWIH  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"foreign encoding", "WIH ", kRecordLength, 273, "KVHWIH  ", KVRC_ENCODING_NOT_NATIVE},
    {"bridge header format", "WIH ", kRecordLength, 546, "KVHLX   ", KVRC_FORMAT_MISMATCH},
    {"the length of the bridge header", "WIH ", 84, 546, "KVHWIH  ", KVRC_INSUFFICIENT_DATA},
};

// A failed read leaves the header's record, the message's description and
// its data pointer as they were.
TEST(KvoWih, FailedReadsChangeNothing) {
  KvoWih reader;
  // This text differs from both the blank default and the "CHECK" in the incoming record, so a
  // partly applied read would show.
  reader.setServiceStep("KEPT");
  kvoi_test::expectFailedReadsChangeNothing(kFailedReads, recordOf(filledHeader()), reader);
}

} // namespace
