/*
 * Checks how a KvoTih header is written in front of message data, read back and copied, down to
 * the byte offsets of its record. A write stores the message's encoding, character set and format
 * in the record and gives the message those of the header; a read takes the record off at the data
 * pointer and hands the stored description back. Helpers turn a header into its bytes, so that
 * tests can compare strings. The record has 164 bytes at version 1 and 180 at version 2, and the
 * version in the message decides which is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::contents;
using kvoi_test::expectState;
using kvoi_test::hasCodes;
using kvoi_test::le32;
using kvoi_test::loadMessage;
using kvoi_test::MessageState;
using kvoi_test::messageBytes;
using kvoi_test::stateOf;
using kvoi_test::text;

// Version 1 ends with the text fields at offset 164. Version 2 adds four 4-byte integers, 164 + 16
// = 180, among them cursorPosition at 164 and bridgeErrorOffset at 168.
constexpr unsigned kVersion1Length = 164;
constexpr unsigned kVersion2Length = 180;
constexpr std::int32_t kInt32Max = 0x7FFFFFFF;
constexpr std::int32_t kInt32Min = -kInt32Max - 1;
constexpr unsigned kPrefixLength = 2;

// The length is given because the seventh byte is NUL; built from the literal alone, the string
// would end after six bytes.
const std::string kToken("\x01\x02\x03\x04\xF5\xF6\x00\xF8", 8);

// A header whose every settable field differs from the defaults.
KvoTih filledHeader() {
  KvoTih header;
  header.setHeaderFlags(3);
  header.setUOWControl(17);
  header.setGetWaitInterval(5000);
  header.setLinkType(2);
  header.setOutputDataLength(32000);
  header.setFacilityKeepTime(60);
  header.setADSDescriptor(1);
  header.setConversationalTask(1);
  header.setCursorPosition(42);
  EXPECT_TRUE(header.setAuthenticator("PASSWORD"));
  EXPECT_TRUE(header.setReplyToFormat("MYREPLY"));
  EXPECT_TRUE(header.setTransactionIdentifier("TX"));
  EXPECT_TRUE(header.setFacilityLike("FL"));
  EXPECT_TRUE(header.setAttentionIdentifier("AI"));
  EXPECT_TRUE(header.setStartCode("S"));
  EXPECT_TRUE(header.setBridgeCancelCode("CANC"));
  header.setFacilityToken(reinterpret_cast<const unsigned char*>(kToken.data()));
  return header;
}

// The record a header writes in front of no data, taking this description.
std::string wireOf(KvoTih& header) {
  // The message is empty, so copyOut leaves the record alone in it. The parameter is not const
  // because copyOut makes 273, 850 and KVSTR the header's own; recordOf gives the same bytes
  // without that effect.
  KvoMsg message;
  loadMessage(message, "", 0, 273, 850, "KVSTR   ");
  EXPECT_TRUE(header.copyOut(message));
  return messageBytes(message);
}

// The header's record as it stands, in the description that wireOf gives,
// without changing the header.
std::string recordOf(const KvoTih& header) {
  return kvoi_test::recordOf(header, 273, 850, "KVSTR   ");
}

// The message has no data, just a description, which must move into the record: encoding at offset
// 12, character set at 16, format at 20. The message then describes the header in front, with
// KVTXRN, 546 and 0.
TEST(KvoTih, NewHeaderWritesTheDefaultVersion2Record) {
  KvoMsg message;
  message.setEncoding(273);
  message.setCharacterSet(850);
  message.setFormat("MYDATA  ");
  KvoTih header;
  ASSERT_TRUE(message.writeItem(header));
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));

  // The parts are 28 bytes through the format, twelve integers, the 8-byte token, 80 blanks for
  // the text fields and four integers: 28 + 48 + 8 + 80 + 16 = 180. The negative defaults -2 and
  // -1 are cast to unsigned and become 0xFFFFFFFE and 0xFFFFFFFF.
  const std::string expected = "TIH " + le32(2) + le32(180) + le32(273) + le32(850) +
                               "MYDATA  " + le32(0) + le32(0) + le32(0) + le32(0) + le32(273) +
                               le32(static_cast<std::uint32_t>(-2)) + le32(1) +
                               le32(static_cast<std::uint32_t>(-1)) + le32(0) + le32(0) +
                               le32(0) + le32(0) + std::string(8, '\0') + std::string(80, ' ') +
                               le32(0) + le32(0) + le32(0) + le32(0);
  ASSERT_EQ(expected.size(), kVersion2Length);
  EXPECT_EQ(messageBytes(message), expected);
  EXPECT_EQ(message.dataOffset(), kVersion2Length);
  EXPECT_EQ(text(message.format()), "KVTXRN  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  EXPECT_EQ(header.version(), 2);
}

// A version-1 header is the first 164 bytes of the record, its structure
// length 164; the data follows at once.
TEST(KvoTih, Version1WritesTheFirst164Bytes) {
  KvoTih header = filledHeader();
  // Taken before the version changes and with the description that the message gets below, so that
  // just the version and the length have to be replaced in the expected bytes.
  const std::string version2 = recordOf(header);
  ASSERT_TRUE(header.setVersion(1));
  KvoMsg message;
  // The data pointer is at 3, inside the payload, yet the header must land in front of the whole
  // payload.
  loadMessage(message, "payload", 3, 273, 850, "KVSTR   ");
  ASSERT_TRUE(header.copyOut(message));

  std::string expected = version2.substr(0, kVersion1Length) + "payload";
  expected.replace(4, 4, le32(1));
  expected.replace(8, 4, le32(kVersion1Length));
  EXPECT_EQ(messageBytes(message), expected);
}

// The structure length in the message is always the length written, so a
// reader that steps over the header by it lands on the data: whatever the
// record held (here 200, brought by pasteIn) and across version changes.
TEST(KvoTih, StructureLengthWrittenIsTheLengthOfTheVersionWritten) {
  KvoTih source;
  std::string carried = recordOf(source);
  // The record now claims 200 bytes while the message holds 180. The read still has to succeed, so
  // it must take its length from the version and not from this field.
  carried.replace(8, 4, le32(200));
  KvoMsg incoming;
  loadMessage(incoming, carried, 0, 546, 0, "KVTXRN  ");
  KvoTih header;
  ASSERT_TRUE(incoming.readItem(header));

  // One header goes through the three passes, so a stale length would show: 200 in the first, 180
  // in the second, 164 in the third.
  for (long version : {2L, 1L, 2L}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(header.setVersion(version));
    KvoMsg message;
    loadMessage(message, "after", 0, 546, 0, "KVSTR   ");
    ASSERT_TRUE(message.writeItem(header));
    const std::string bytes = messageBytes(message);
    const std::int32_t structureLength = kvoi_test::int32At(bytes.data(), 8);
    ASSERT_EQ(structureLength, static_cast<std::int32_t>(version == 1 ? kVersion1Length
                                                                        : kVersion2Length));
    EXPECT_EQ(bytes.substr(static_cast<unsigned>(structureLength)), "after");
  }
}

TEST(KvoTih, SetVersionAcceptsOnlyTheVersionsItKnows) {
  const struct {
    long version;
    bool accepted;
  } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}, {-1, false}, {kInt32Max, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // A new header per case keeps the codes of a refused version from reaching the next case. It
    // starts at version 1 because the default is 2, which makes accepting 2 a real change.
    KvoTih header;
    ASSERT_TRUE(header.setVersion(1));
    const std::string before = recordOf(header);
    EXPECT_EQ(header.setVersion(c.version), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(header.version(), c.version);
      EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
    } else {
      EXPECT_EQ(header.version(), 1);
      EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_VERSION_NOT_SUPPORTED));
      EXPECT_EQ(recordOf(header), before);
    }
  }
}

// An application string inside, this header, a dead-letter header outside.
// The version that the message carries decides what is read, whatever the
// reader's own version: a reader at the other version neither eats the first
// 16 bytes of the data nor leaves the last 16 of the header behind.
TEST(KvoTih, EitherVersionRoundTripsThroughAReaderOfEitherVersion) {
  for (long writerVersion : {1L, 2L}) {
    for (long readerVersion : {1L, 2L}) {
      SCOPED_TRACE(readerVersion);
      SCOPED_TRACE(writerVersion);
      // Items are written from the inside out, since a write puts its item in front of what is
      // there. The reads below go the other way, and each header hands the message the description
      // of what follows it.
      KvoMsg message;
      KvoStr payload("transaction input");
      ASSERT_TRUE(message.writeItem(payload));
      // Set after the string and before the header, so the header has to carry it: 500 must come
      // back from the header and, once that is read, from the message.
      message.setCharacterSet(500);
      KvoTih written = filledHeader();
      ASSERT_TRUE(written.setVersion(writerVersion));
      KvoDlh deadLetter;
      ASSERT_TRUE(message.writeItem(written));
      ASSERT_TRUE(message.writeItem(deadLetter));
      ASSERT_TRUE(message.setDataOffset(0));

      KvoDlh outer;
      ASSERT_TRUE(message.readItem(outer));
      ASSERT_TRUE(message.formatIs("KVTXRN  "));
      const unsigned headerStart = message.dataOffset();
      KvoTih read;
      ASSERT_TRUE(read.setVersion(readerVersion));
      ASSERT_TRUE(message.readItem(read));
      EXPECT_TRUE(hasCodes(read, KVCC_OK, 0));
      EXPECT_EQ(message.dataOffset(),
                headerStart + (writerVersion == 1 ? kVersion1Length : kVersion2Length));
      EXPECT_EQ(read.version(), writerVersion);
      EXPECT_EQ(read.headerFlags(), 3);
      EXPECT_EQ(read.UOWControl(), 17);
      EXPECT_EQ(read.getWaitInterval(), 5000);
      EXPECT_EQ(read.linkType(), 2);
      EXPECT_EQ(read.outputDataLength(), 32000);
      EXPECT_EQ(read.facilityKeepTime(), 60);
      EXPECT_EQ(read.ADSDescriptor(), 1);
      EXPECT_EQ(read.conversationalTask(), 1);
      // Not in a version-1 header: the reader keeps its own.
      EXPECT_EQ(read.cursorPosition(), writerVersion == 2 ? 42 : 0);
      EXPECT_EQ(text(read.authenticator()), "PASSWORD");
      EXPECT_EQ(text(read.replyToFormat()), "MYREPLY ");
      EXPECT_EQ(text(read.transactionIdentifier()), "TX  ");
      EXPECT_EQ(text(read.facilityLike()), "FL  ");
      EXPECT_EQ(text(read.attentionIdentifier()), "AI  ");
      EXPECT_EQ(text(read.startCode()), "S   ");
      EXPECT_EQ(text(read.bridgeCancelCode()), "CANC");
      EXPECT_EQ(contents(read.facilityToken()), kToken);
      EXPECT_EQ(text(read.format()), "KVSTR   ");
      EXPECT_EQ(read.characterSet(), 500);

      KvoStr received;
      ASSERT_TRUE(message.readItem(received));
      EXPECT_EQ(text(received), "transaction input");
      EXPECT_EQ(text(message.format()), "KVSTR   ");
      EXPECT_EQ(message.encoding(), 546);
      EXPECT_EQ(message.characterSet(), 500);
    }
  }
}

// A reader at version 1 whose record shows whether a failed read changed it.
KvoTih readerAtVersion1() {
  // KEPT, encoding 1 and OLD differ from the TX, 273 and KVSTR that the record in the test below
  // would bring, so a read that failed halfway would show.
  KvoTih reader;
  EXPECT_TRUE(reader.setVersion(1));
  EXPECT_TRUE(reader.setTransactionIdentifier("KEPT"));
  reader.setEncoding(1);
  EXPECT_TRUE(reader.setFormat("OLD     "));
  return reader;
}

// One message to read: a version-2 record with structure id and version overwritten, then cut to
// bytesLeft. Rows that are wrong in several ways fix the order of the checks: structure id,
// encoding, format, version, length. For example, WIH with version 7, encoding 273 and KVSTR
// reports the structure id, and version 3 with 8 bytes reports the version, not the length.
struct ReadCase {
  const char* name;
  const char* structureId;
  std::int32_t version;
  // Counted from the start of the record, without the two prefix bytes. 3 is too short for the
  // structure id, 4 and 7 are too short for the version behind it, 8 just holds both, and 163 and
  // 179 are one byte short of a full record. A version that is not wholly there cannot be judged,
  // so 4 and 7 give insufficient data once the format has passed.
  unsigned bytesLeft;
  long encoding;
  const char* format;
  long reason; // 0: the read succeeds
};

// The checks come first, then the version that the message carries, then
// the length that this version needs.
const ReadCase kReads[] = {
    {"three bytes", "TIH ", 2, 3, 546, "KVTXRN  ", KVRC_STRUCTURE_ID_MISMATCH},
    {"another structure id", "WIH ", 7, 180, 273, "KVSTR   ", KVRC_STRUCTURE_ID_MISMATCH},
    {"foreign encoding", "TIH ", 7, 180, 273, "KVSTR   ", KVRC_ENCODING_NOT_NATIVE},
    {"another format", "TIH ", 7, 4, 546, "KVSTR   ", KVRC_FORMAT_MISMATCH},
    {"version 0", "TIH ", 0, 180, 546, "KVTXRN  ", KVRC_VERSION_NOT_SUPPORTED},
    {"version 3", "TIH ", 3, 180, 546, "KVTXRN  ", KVRC_VERSION_NOT_SUPPORTED},
    {"version -1", "TIH ", -1, 180, 546, "KVTXRN  ", KVRC_VERSION_NOT_SUPPORTED},
    {"most negative version", "TIH ", kInt32Min, 180, 546, "KVTXRN  ",
     KVRC_VERSION_NOT_SUPPORTED},
    {"largest version", "TIH ", kInt32Max, 180, 546, "KVTXRN  ", KVRC_VERSION_NOT_SUPPORTED},
    {"unsupported version with too little data", "TIH ", 3, 8, 546, "KVTXRN  ",
     KVRC_VERSION_NOT_SUPPORTED},
    {"structure id alone", "TIH ", 2, 4, 546, "KVTXRN  ", KVRC_INSUFFICIENT_DATA},
    {"seven bytes", "TIH ", 2, 7, 546, "KVTXRN  ", KVRC_INSUFFICIENT_DATA},
    {"structure id and version alone", "TIH ", 2, 8, 546, "KVTXRN  ", KVRC_INSUFFICIENT_DATA},
    {"version 1 one byte short", "TIH ", 1, 163, 546, "KVTXRN  ", KVRC_INSUFFICIENT_DATA},
    {"version 2 with a version-1 length", "TIH ", 2, 164, 546, "KVTXRN  ",
     KVRC_INSUFFICIENT_DATA},
    {"version 2 one byte short", "TIH ", 2, 179, 546, "KVTXRN  ", KVRC_INSUFFICIENT_DATA},
    {"version 1 exactly", "TIH ", 1, 164, 546, "KVTXRN  ", 0},
    {"version 2 exactly", "TIH ", 2, 180, 546, "KVTXRN  ", 0},
};

// Every failure leaves the reader's record, the message's description and
// its data pointer as they were; only a short read, which the buffer
// refuses, leaves codes on the message.
TEST(KvoTih, ReadsCheckTheVersionTheMessageCarries) {
  // wireOf leaves 273, 850 and KVSTR in the record, which is the description that a successful
  // read must give the message in place of the one it was loaded with.
  KvoTih writer = filledHeader();
  const std::string version2 = wireOf(writer);
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.name);
    std::string wire = version2;
    wire.replace(0, 4, c.structureId);
    // The length field at offset 8 is left alone and says 180 for version 1 too; that read must
    // still take 164 bytes and end at 2 + 164 = 166.
    wire.replace(4, 4, le32(static_cast<std::uint32_t>(c.version)));
    KvoMsg message;
    loadMessage(message, "ab" + wire.substr(0, c.bytesLeft), kPrefixLength, c.encoding, 37,
                c.format);
    const MessageState before = stateOf(message);
    KvoTih reader = readerAtVersion1();
    const std::string recordBefore = recordOf(reader);

    EXPECT_EQ(reader.pasteIn(message), c.reason == 0);
    if (c.reason == 0) {
      EXPECT_TRUE(hasCodes(reader, KVCC_OK, 0));
      EXPECT_EQ(message.dataOffset(), kPrefixLength + c.bytesLeft);
      EXPECT_EQ(reader.version(), c.version);
      EXPECT_EQ(text(reader.transactionIdentifier()), "TX  ");
      EXPECT_EQ(text(message.format()), "KVSTR   ");
      EXPECT_EQ(message.encoding(), 273);
      EXPECT_EQ(message.characterSet(), 850);
      continue;
    }
    EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, c.reason));
    expectState(message, before);
    EXPECT_EQ(recordOf(reader), recordBefore);
    // Encoding and format need their own checks, because recordOf puts 273 and KVSTR in their
    // place and would hide a change to them.
    EXPECT_EQ(reader.encoding(), 1);
    EXPECT_EQ(text(reader.format()), "OLD     ");
    if (c.reason == KVRC_INSUFFICIENT_DATA) {
      EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_INSUFFICIENT_DATA));
    } else {
      EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
    }
  }
}

// Fields that only the bridge fills arrive with its reply.
TEST(KvoTih, ReplyFillsTheFieldsThatOnlyTheBridgeSets) {
  KvoTih writer;
  std::string wire = wireOf(writer);
  // Return code at 32, completion code at 36, reason code at 40. Each patch is as long as what it
  // replaces, so later offsets hold. The patch at 168 needs the version-2 record that a new header
  // writes, as version 1 ends at 164.
  wire.replace(32, 12, le32(8) + le32(2) + le32(2080));
  wire.replace(72, 4, le32(5));
  // Two 4-byte fields side by side, function at 84 and bridgeAbendCode at 88; a getter that read
  // past its width would bring in its neighbour's characters.
  wire.replace(84, 8, "ENDTAB12");
  wire.replace(144, 4, "NXT ");
  wire.replace(168, 4, le32(96));
  KvoMsg message;
  loadMessage(message, wire, 0, 546, 0, "KVTXRN  ");
  KvoTih reply;
  ASSERT_TRUE(reply.pasteIn(message));
  EXPECT_EQ(reply.bridgeReturnCode(), 8);
  EXPECT_EQ(reply.bridgeCompletionCode(), 2);
  EXPECT_EQ(reply.bridgeReasonCode(), 2080);
  EXPECT_EQ(reply.taskEndStatus(), 5);
  EXPECT_EQ(text(reply.function()), "ENDT");
  EXPECT_EQ(text(reply.bridgeAbendCode()), "AB12");
  EXPECT_EQ(text(reply.nextTransactionIdentifier()), "NXT ");
  EXPECT_EQ(reply.bridgeErrorOffset(), 96);
}

struct IntegerField {
  const char* name;
  void (KvoTih::*set)(const long);
  long (KvoTih::*get)() const;
  unsigned offset;
};

// The steps of four skip 32 to 43 and 72, whose values arrive with a reply. cursorPosition at 164
// lies in the version-2 part, which is written here because the test uses new headers.
const IntegerField kIntegerFields[] = {
    {"headerFlags", &KvoTih::setHeaderFlags, &KvoTih::headerFlags, 28},
    {"UOWControl", &KvoTih::setUOWControl, &KvoTih::UOWControl, 44},
    {"getWaitInterval", &KvoTih::setGetWaitInterval, &KvoTih::getWaitInterval, 48},
    {"linkType", &KvoTih::setLinkType, &KvoTih::linkType, 52},
    {"outputDataLength", &KvoTih::setOutputDataLength, &KvoTih::outputDataLength, 56},
    {"facilityKeepTime", &KvoTih::setFacilityKeepTime, &KvoTih::facilityKeepTime, 60},
    {"ADSDescriptor", &KvoTih::setADSDescriptor, &KvoTih::ADSDescriptor, 64},
    {"conversationalTask", &KvoTih::setConversationalTask, &KvoTih::conversationalTask, 68},
    {"cursorPosition", &KvoTih::setCursorPosition, &KvoTih::cursorPosition, 164},
};

// In 32 bits -123456 is 0xFFFE1DC0. Its four bytes differ, so a wrong byte order or a shifted
// offset shows, and the minus sign must survive the way back where long is wider than 32 bits.
TEST(KvoTih, IntegerFieldsTravelAtTheirOffsets) {
  for (const IntegerField& field : kIntegerFields) {
    SCOPED_TRACE(field.name);
    KvoTih header;
    (header.*field.set)(-123456);
    EXPECT_EQ((header.*field.get)(), -123456);
    EXPECT_EQ(wireOf(header).substr(field.offset, 4), le32(static_cast<std::uint32_t>(-123456)));
  }
}

using TextField = kvoi_test::TextField<KvoTih>;

const TextField kTextFields[] = {
    {"format", &KvoTih::setFormat, &KvoTih::format, 20, 8},
    {"authenticator", &KvoTih::setAuthenticator, &KvoTih::authenticator, 92, 8},
    {"replyToFormat", &KvoTih::setReplyToFormat, &KvoTih::replyToFormat, 108, 8},
    {"transactionIdentifier", &KvoTih::setTransactionIdentifier, &KvoTih::transactionIdentifier,
     124, 4},
    {"facilityLike", &KvoTih::setFacilityLike, &KvoTih::facilityLike, 128, 4},
    {"attentionIdentifier", &KvoTih::setAttentionIdentifier, &KvoTih::attentionIdentifier, 132,
     4},
    {"startCode", &KvoTih::setStartCode, &KvoTih::startCode, 136, 4},
    {"bridgeCancelCode", &KvoTih::setBridgeCancelCode, &KvoTih::bridgeCancelCode, 140, 4},
};

// Setters pad with blanks and cut at the width without touching the header's
// codes; getters keep the blanks. The format is taken from the message by
// copyOut, so its bytes are checked through the getter alone.
TEST(KvoTih, TextFieldsArePaddedWithBlanksAndKeepThem) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    const bool written = field.offset != 20;
    KvoTih header;
    EXPECT_EQ(text((header.*field.get)()), std::string(field.width, ' '));

    EXPECT_TRUE((header.*field.set)("AB"));
    const std::string padded = "AB" + std::string(field.width - 2, ' ');
    EXPECT_EQ(text((header.*field.get)()), padded);
    if (written) {
      EXPECT_EQ(wireOf(header).substr(field.offset, field.width), padded);
    }

    // Two characters more than fit: at width 4, WWWWXY must come back as WWWW. The setter returns
    // true all the same, so the cut is not reported.
    const std::string full(field.width, 'W');
    EXPECT_TRUE((header.*field.set)((full + "XY").c_str()));
    EXPECT_EQ(text((header.*field.get)()), full);
    EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));

    // Null counts as empty text and has to blank the whole field, which is still full of W from
    // the step before.
    EXPECT_TRUE((header.*field.set)(nullptr));
    EXPECT_EQ(text((header.*field.get)()), std::string(field.width, ' '));
  }
}

TEST(KvoTih, CopiesCarryTheWholeRecordAndTheCodes) {
  KvoTih source = filledHeader();
  ASSERT_TRUE(source.setVersion(1));
  // Set by hand so that the codes have something to carry; with OK and 0, a copy that dropped them
  // would look right.
  source.setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
  const std::string record = recordOf(source);

  const KvoTih constructed(source);
  KvoTih assigned;
  assigned = source;
  for (const KvoTih* copy : {&constructed, static_cast<const KvoTih*>(&assigned)}) {
    EXPECT_TRUE(hasCodes(*copy, KVCC_FAILED, KVRC_FORMAT_MISMATCH));
    EXPECT_EQ(copy->version(), 1);
    EXPECT_EQ(recordOf(*copy), record);
  }
  // The copy's record is its own.
  ASSERT_TRUE(source.setStartCode("NEW"));
  EXPECT_EQ(text(constructed.startCode()), "S   ");

  // Assignment to itself; releasing or clearing the target's record before copying would lose it
  // here.
  KvoTih& alias = assigned;
  assigned = alias;
  EXPECT_EQ(recordOf(assigned), record);
}

// A header of 164 bytes fits where one of 180 does not.
TEST(KvoTih, ApplicationBufferMustHoldTheVersionsLength) {
  for (long version : {1L, 2L}) {
    SCOPED_TRACE(version);
    // 168 bytes: version 1 and the four bytes of data fill the buffer exactly, while version 2
    // would need 184. The string is declared before the message and so outlives the message that
    // uses its memory.
    std::string buffer(kVersion1Length + 4, '\0');
    KvoMsg message;
    ASSERT_TRUE(message.useEmptyBuffer(&buffer[0], static_cast<unsigned>(buffer.size())));
    loadMessage(message, "data", 0, 273, 850, "MYDATA  ");
    const MessageState before = stateOf(message);
    KvoTih header;
    ASSERT_TRUE(header.setVersion(version));
    const bool written = message.writeItem(header);
    EXPECT_EQ(written, version == 1);
    if (written) {
      EXPECT_EQ(messageBytes(message).substr(kVersion1Length), "data");
      continue;
    }
    EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
    expectState(message, before);
  }
}

// Without storage for its record the header reports 2071 from its
// construction on; every operation then fails or does nothing, and none
// touches a message.
TEST(KvoTih, HeaderWithoutStorageForItsRecordFailsCleanly) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  // Refuses the next allocation, the one the constructor makes for the record. The outcome is
  // saved and failures are switched off before the assertion, because ASSERT_TRUE can leave the
  // test and would leave them armed.
  kvoi_test::failNthAllocation(1);
  KvoTih broken;
  const bool failed = kvoi_test::allocationFailed();
  kvoi_test::failNthAllocation(0);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(hasCodes(broken, KVCC_FAILED, KVRC_OUT_OF_STORAGE));

  KvoTih writer = filledHeader();
  const std::string wire = wireOf(writer);
  KvoMsg message;
  loadMessage(message, wire, 0, 546, 0, "KVTXRN  ");
  const MessageState before = stateOf(message);
  // Cleared so that the codes seen after the next call come from that call and not from the
  // construction.
  broken.clearErrorCodes();
  EXPECT_FALSE(broken.pasteIn(message));
  EXPECT_TRUE(hasCodes(broken, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  broken.clearErrorCodes();
  EXPECT_FALSE(broken.copyOut(message));
  EXPECT_TRUE(hasCodes(broken, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  expectState(message, before);
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

  // The first four setters must return false. The three calls after them must have no effect, and
  // the getters then answer with 0, an empty string or an empty token. Version 0 is a number that
  // setVersion refuses, so it cannot be mistaken for a real version.
  broken.clearErrorCodes();
  EXPECT_FALSE(broken.setVersion(1));
  EXPECT_FALSE(broken.setFormat("KVSTR"));
  EXPECT_FALSE(broken.setStartCode("S"));
  EXPECT_FALSE(broken.setFacilityToken(KvoBin(kToken.data(), 8)));
  EXPECT_TRUE(hasCodes(broken, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  broken.setEncoding(273);
  broken.setCursorPosition(9);
  broken.setFacilityToken(nullptr);
  EXPECT_EQ(broken.version(), 0);
  EXPECT_EQ(broken.encoding(), 0);
  EXPECT_EQ(broken.cursorPosition(), 0);
  EXPECT_EQ(text(broken.format()), "");
  EXPECT_EQ(broken.facilityToken().dataLength(), 0u);

  // Copies of it have no record either; assigning a healthy header gives one.
  KvoTih copy(broken);
  EXPECT_TRUE(hasCodes(copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_FALSE(copy.copyOut(message));
  KvoTih healthy;
  // Assignment passes on the lack of a record too: healthy had one and cannot write afterwards.
  healthy = copy;
  EXPECT_FALSE(healthy.copyOut(message));
  expectState(message, before);

  copy = writer;
  EXPECT_TRUE(hasCodes(copy, KVCC_OK, 0));
  EXPECT_EQ(recordOf(copy), wire);
}

TEST(KvoTih, CopyThatFindsNoStorageForItsRecordSaysSo) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const KvoTih source = filledHeader();
  KvoTih target;
  // Assignment into a header with a record takes no storage.
  {
    // Armed for this block alone. A flag that stays false shows that the assignment asked for no
    // storage, since its first request would have been refused. The records are compared after the
    // block because building those strings needs storage itself.
    kvoi_test::FailingAllocation fail(1);
    target = source;
    EXPECT_FALSE(kvoi_test::allocationFailed());
  }
  EXPECT_EQ(recordOf(target), recordOf(source));

  kvoi_test::failNthAllocation(1);
  // The source is intact, but the copy reports out of storage instead of the source's OK. A
  // constructor returns nothing, so the codes are where a caller finds out.
  KvoTih copy(source);
  const bool failed = kvoi_test::allocationFailed();
  kvoi_test::failNthAllocation(0);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(hasCodes(copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  KvoMsg message;
  EXPECT_FALSE(copy.copyOut(message));
  EXPECT_EQ(message.messageLength(), 0u);
}

} // namespace
