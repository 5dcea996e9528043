#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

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

constexpr unsigned kRecordLength = 84;

const std::string kInstanceId("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\xf0",
                              16);

// A header whose every accessible field differs from the defaults.
KvoHih filledHeader() {
  KvoHih header;
  header.setLogicalTerminalOverride("LTERM01");
  header.setMessageFormatServicesMapName("MAPORD");
  header.setReplyToFormat("REPLY");
  header.setAuthenticator("PW4711");
  EXPECT_TRUE(header.setTransactionInstanceId(binOf(kInstanceId)));
  header.setHeaderFlags(5);
  return header;
}

TEST(KvoHih, NewHeaderIntoANewMessageWritesTheDefaultRecord) {
  KvoMsg message;
  KvoHih header;
  ASSERT_TRUE(message.writeItem(header));
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

  const std::string expected = "HIH " + le32(1) + le32(84) + le32(546) + le32(0) + "        " +
                               le32(0) + std::string(32, ' ') + std::string(16, '\0') + " 0C ";
  ASSERT_EQ(expected.size(), kRecordLength);
  ASSERT_EQ(message.messageLength(), kRecordLength);
  EXPECT_TRUE(sameBytes(message.bufferPointer(), expected.data(), kRecordLength));
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVHLX   ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
}

TEST(KvoHih, NewHeaderGettersShowTheDefaults) {
  const KvoHih header;
  EXPECT_EQ(text(header.format()), "        ");
  EXPECT_EQ(header.encoding(), 546);
  EXPECT_EQ(header.characterSet(), 0);
  EXPECT_EQ(header.headerFlags(), 0);
  // The blanks of the first two fields are trimmed, those of the others kept.
  EXPECT_EQ(text(header.logicalTerminalOverride()), "");
  EXPECT_EQ(text(header.messageFormatServicesMapName()), "");
  EXPECT_EQ(text(header.replyToFormat()), "        ");
  EXPECT_EQ(text(header.authenticator()), "        ");
  EXPECT_EQ(contents(header.transactionInstanceId()), std::string(16, '\0'));
}

// Unlike the dead-letter header's, these flags are a record field and travel.
TEST(KvoHih, DescriptionAndFlagsTravelAtTheirOffsets) {
  KvoMsg message;
  fillMessage(message, "payload", "KVSTR   ", 273, 850);
  KvoHih header;
  header.setHeaderFlags(-2);
  ASSERT_TRUE(header.copyOut(message));

  const std::string data = messageBytes(message);
  ASSERT_EQ(data.size(), kRecordLength + 7);
  EXPECT_EQ(data.substr(12, 4), le32(273));
  EXPECT_EQ(data.substr(16, 4), le32(850));
  EXPECT_EQ(data.substr(20, 8), "KVSTR   ");
  EXPECT_EQ(data.substr(28, 4), le32(0xFFFFFFFEu));
  EXPECT_EQ(data.substr(kRecordLength), "payload");
}

struct TextField {
  const char* name;
  bool (KvoHih::*set)(const char*);
  KvoStr (KvoHih::*get)() const;
  unsigned offset;
  char pad;
  // What the getter returns after the setter got "ABC", and after it got null.
  const char* afterThreeLetters;
  const char* afterNull;
  // What the getter returns when a message carries "ABC" and five blanks.
  const char* fromBlankPaddedMessage;
};

// Each field has its own pad character and trimming.
const TextField kTextFields[] = {
    {"format", &KvoHih::setFormat, &KvoHih::format, 20, ' ', "ABC     ", "        ", "ABC     "},
    {"logicalTerminalOverride", &KvoHih::setLogicalTerminalOverride,
     &KvoHih::logicalTerminalOverride, 32, '\0', "ABC", "", "ABC"},
    {"messageFormatServicesMapName", &KvoHih::setMessageFormatServicesMapName,
     &KvoHih::messageFormatServicesMapName, 40, '\0', "ABC", "", "ABC"},
    {"replyToFormat", &KvoHih::setReplyToFormat, &KvoHih::replyToFormat, 48, ' ', "ABC     ",
     "        ", "ABC     "},
    {"authenticator", &KvoHih::setAuthenticator, &KvoHih::authenticator, 56, '\0', "ABC", "",
     "ABC     "},
};

TEST(KvoHih, TextFieldsPadAndTrimEachByItsOwnRule) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    // copyOut replaces the format field with the message's format, so only
    // the other fields can be seen in the record as their setters left them.
    const bool travelsAsSet = field.offset != 20;
    KvoHih header;

    EXPECT_TRUE((header.*field.set)("ABC"));
    EXPECT_EQ(text((header.*field.get)()), field.afterThreeLetters);
    if (travelsAsSet) {
      EXPECT_EQ(recordOf(header).substr(field.offset, 8), "ABC" + std::string(5, field.pad));
    }

    EXPECT_TRUE((header.*field.set)(nullptr));
    EXPECT_EQ(text((header.*field.get)()), field.afterNull);
    if (travelsAsSet) {
      EXPECT_EQ(recordOf(header).substr(field.offset, 8), std::string(8, field.pad));
    }

    // A longer text is cut at the width; the warning is not the header's.
    EXPECT_TRUE((header.*field.set)("ABCDEFGHIJ"));
    EXPECT_EQ(text((header.*field.get)()), "ABCDEFGH");
    if (travelsAsSet) {
      EXPECT_EQ(recordOf(header).substr(field.offset, 8), "ABCDEFGH");
    }
    EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
  }
}

TEST(KvoHih, TextFieldsArrivingBlankPaddedComeBackByTheirRule) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    std::string wire = recordOf(filledHeader());
    wire.replace(field.offset, 8, "ABC     ");
    KvoMsg message;
    fillMessage(message, wire, "KVHLX   ");
    KvoHih header;
    ASSERT_TRUE(header.pasteIn(message));
    EXPECT_EQ(text((header.*field.get)()), field.fromBlankPaddedMessage);
  }
}

TEST(KvoHih, RoundTripGivesBackEveryFieldAndTheDescription) {
  KvoMsg message;
  fillMessage(message, "payload", "KVSTR   ", 273, 850);
  KvoHih written = filledHeader();
  ASSERT_TRUE(message.writeItem(written));
  ASSERT_TRUE(message.setDataOffset(0));

  KvoHih read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_TRUE(hasCodes(read, KVCC_OK, 0));
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);

  EXPECT_EQ(text(read.format()), "KVSTR   ");
  EXPECT_EQ(read.encoding(), 273);
  EXPECT_EQ(read.characterSet(), 850);
  EXPECT_EQ(read.headerFlags(), 5);
  EXPECT_EQ(text(read.logicalTerminalOverride()), "LTERM01");
  EXPECT_EQ(text(read.messageFormatServicesMapName()), "MAPORD");
  EXPECT_EQ(text(read.replyToFormat()), "REPLY   ");
  EXPECT_EQ(text(read.authenticator()), "PW4711");
  EXPECT_EQ(contents(read.transactionInstanceId()), kInstanceId);
}

// The settings, the reserved byte, the version and the length have no
// accessors: whatever a message brings there, pasteIn and assignment carry on
// to the next copyOut.
TEST(KvoHih, FieldsWithoutAccessorsTravelWithTheRecord) {
  std::string wire = recordOf(filledHeader());
  wire.replace(4, 4, le32(3));
  wire.replace(8, 4, le32(99));
  wire.replace(80, 4, "XY\x01Z");
  KvoMsg message;
  fillMessage(message, wire, "KVHLX   ");
  KvoHih header;
  ASSERT_TRUE(header.pasteIn(message));
  EXPECT_EQ(recordOf(header), wire);

  KvoHih assigned;
  assigned = header;
  EXPECT_EQ(recordOf(assigned), wire);
}

const FailedRead kFailedReads[] = {
    {"three bytes left", "HIH ", 3, 546, "KVHLX   ", KVRC_STRUCTURE_ID_MISMATCH},
    {"work information header id", "WIH ", kRecordLength, 546, "KVHLX   ",
     KVRC_STRUCTURE_ID_MISMATCH},
    {"foreign encoding", "HIH ", kRecordLength, 273, "KVHLX   ", KVRC_ENCODING_NOT_NATIVE},
    {"work information header format", "HIH ", kRecordLength, 546, "KVHWIH  ",
     KVRC_FORMAT_MISMATCH},
    {"one byte short", "HIH ", kRecordLength - 1, 546, "KVHLX   ", KVRC_INSUFFICIENT_DATA},
};

// A failed read leaves the header's record, the message's description and
// its data pointer as they were.
TEST(KvoHih, FailedReadsChangeNothing) {
  KvoHih reader;
  reader.setAuthenticator("KEPT");
  kvoi_test::expectFailedReadsChangeNothing(kFailedReads, recordOf(filledHeader()), reader);
}

} // namespace
