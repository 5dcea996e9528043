/*
 * Checks a message object through its public methods and, at the same time, through the raw
 * 364-byte descriptor that KVMD() exposes, so that a getter and the bytes at a fixed offset have
 * to agree. The tests go from a new message through its text and identifier fields to copying and
 * assignment, and end with items written to and read from a message. Tests build their own
 * messages and share one piece of state, the class-wide version, which a guard puts back. Where
 * completion and reason codes matter for a copy, they are set as the last step before it, so that
 * the preparing calls cannot disturb them.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::binOf;
using kvoi_test::hasCodes;
using kvoi_test::int32At;
using kvoi_test::messageBytes;
using kvoi_test::raw;
using kvoi_test::sameBytes;
using kvoi_test::text;
using kvoi_test::textAt;

// Neighbouring bytes differ by one, so data that lands one byte off does not compare equal. The
// seed moves the start by 41: seed 1 begins with 42, seed 2 with 83. Larger sums wrap when
// narrowed to a byte, so seed 9 begins with 370 - 256 = 114.
std::string pattern(unsigned width, unsigned seed) {
  std::string bytes(width, '\0');
  for (unsigned at = 0; at < width; ++at) {
    bytes[at] = static_cast<char>(seed * 41 + at + 1);
  }
  return bytes;
}

// The default descriptor of a version, written out here independently of the
// library: zero bytes everywhere but in the fields that say otherwise.
std::string defaultDescriptor(std::int32_t version) {
  std::string record(364, '\0');
  const auto put32 = [&](std::size_t offset, std::int32_t value) {
    for (int byte = 0; byte < 4; ++byte) {
      // The lowest byte goes first whatever the host's byte order: 546 is 0x0222 and is stored as
      // 22 02 00 00. The value is made unsigned before the shift, so -1 becomes four ff bytes.
      record[offset + byte] = static_cast<char>((std::uint32_t(value) >> (8 * byte)) & 0xff);
    }
  };
  // The replacement is as long as the range it replaces, here and at offset 32. A shorter or
  // longer text would move all later fields and change the record's length.
  record.replace(0, 4, "MD  ");
  put32(4, version);
  put32(12, 8);
  put32(16, -1);
  put32(24, 546);
  record.replace(32, 8, "        ");
  put32(40, -1);
  put32(44, 2);
  put32(348, 1);
  put32(360, -1);
  return record;
}

// Restores the class-wide version when a test that changes it ends.
class VersionSupportedGuard {
public:
  // 2 is the version that the other tests expect of a new message. Being in a destructor, the
  // reset also happens when a failed assertion leaves the test early.
  ~VersionSupportedGuard() { KvoMsg::setVersionSupported(2); }
};

TEST(KvoMsg, DefaultDescriptorByteByByte) {
  KvoMsg message;
  EXPECT_TRUE(sameBytes(message.KVMD(), defaultDescriptor(2).data(), 364));
  const KvoMsg& constant = message;
  // The const overload has to return the same address, not a descriptor of its own.
  EXPECT_EQ(constant.KVMD(), message.KVMD());
  // Little-endian integers at their offsets, as the queuing system reads them.
  EXPECT_EQ(int32At(message.KVMD(), 24), 546);
  EXPECT_EQ(int32At(message.KVMD(), 360), -1);
}

TEST(KvoMsg, NewMessageDescribesNoData) {
  KvoMsg message;
  EXPECT_EQ(text(message.format()), "        ");
  EXPECT_TRUE(message.formatIs("        "));
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  EXPECT_EQ(message.messageId(), binOf(std::string(24, '\0')));
  EXPECT_EQ(message.correlationId(), binOf(std::string(24, '\0')));
  EXPECT_EQ(message.groupId(), binOf(std::string(24, '\0')));
  EXPECT_EQ(message.accountingToken(), binOf(std::string(32, '\0')));
  EXPECT_EQ(message.feedback(), 0);
  EXPECT_EQ(message.auxiliaryValue(), 0);
  EXPECT_EQ(message.dataLength(), 0u);
  EXPECT_TRUE(message.automaticBuffer());
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
}

TEST(KvoMsg, VersionSupportedAffectsOnlyLaterMessages) {
  // Declared before the version is changed, so that the change cannot outlive this test.
  VersionSupportedGuard restore;
  KvoMsg before;
  KvoMsg::setVersionSupported(1);
  KvoMsg after;
  EXPECT_EQ(before.KVMD()->version, 2);
  EXPECT_EQ(after.KVMD()->version, 1);
  // The rest of the default stays as it was.
  EXPECT_TRUE(sameBytes(after.KVMD(), defaultDescriptor(1).data(), 364));
  // A copy takes its version from its source, not from the class.
  KvoMsg copy(before);
  // The class-wide version is still 1 when the copy is made, so a 2 can have come from the source
  // alone.
  EXPECT_EQ(copy.KVMD()->version, 2);
}

// The text fields other than the format, with their place in the descriptor.
struct TextField {
  const char* name;
  std::size_t offset;
  unsigned width;
  // Member pointers let one loop drive the getter and setter of each row.
  KvoStr (KvoMsg::*get)() const;
  bool (KvoMsg::*set)(const char*);
};

// Several rows adjoin another field: replyToQueueName ends at 100 + 48 = 148, where
// replyToQueueManagerName begins, and that one ends at 196, where userId begins. A write that runs
// past its width therefore damages a neighbour.
const TextField kTextFields[] = {
    {"applicationIdData", 240, 32, &KvoMsg::applicationIdData, &KvoMsg::setApplicationIdData},
    {"applicationOriginData", 320, 4, &KvoMsg::applicationOriginData,
     &KvoMsg::setApplicationOriginData},
    {"putApplicationName", 276, 28, &KvoMsg::putApplicationName, &KvoMsg::setPutApplicationName},
    {"putDate", 304, 8, &KvoMsg::putDate, &KvoMsg::setPutDate},
    {"putTime", 312, 8, &KvoMsg::putTime, &KvoMsg::setPutTime},
    {"replyToQueueManagerName", 148, 48, &KvoMsg::replyToQueueManagerName,
     &KvoMsg::setReplyToQueueManagerName},
    {"replyToQueueName", 100, 48, &KvoMsg::replyToQueueName, &KvoMsg::setReplyToQueueName},
    {"userId", 196, 12, &KvoMsg::userId, &KvoMsg::setUserId},
};

TEST(KvoMsg, TextFieldsArePaddedWithNulAndTrimmedOfBlanks) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    KvoMsg message;
    // A snapshot of the untouched descriptor, in which these text fields are still all NUL.
    const std::string before(reinterpret_cast<const char*>(message.KVMD()), 364);

    EXPECT_TRUE((message.*field.set)("abc"));
    // The raw bytes show the padding that the getter hides: in the 8-byte putDate, "abc" is
    // followed by five NULs.
    EXPECT_TRUE(textAt(message.KVMD(), field.offset, std::string("abc", 3) +
                                                         std::string(field.width - 3, '\0')));
    EXPECT_EQ(text((message.*field.get)()), "abc");

    // Blanks given by the caller are dropped when the field is read back.
    EXPECT_TRUE((message.*field.set)("AB  "));
    EXPECT_EQ(text((message.*field.get)()), "AB");

    // Cut to the width, without a code on the message.
    const std::string longer(field.width + 8, 'x');
    // Eight characters too many. For the 12-byte userId, 20 are offered and 12 stored, which
    // leaves no room for a terminator, so the getter has to stop at the width.
    EXPECT_TRUE((message.*field.set)(longer.c_str()));
    EXPECT_TRUE(textAt(message.KVMD(), field.offset, longer.substr(0, field.width)));
    EXPECT_EQ(text((message.*field.get)()), longer.substr(0, field.width));
    EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

    // Null empties the field. It also puts the field back to its default, which the comparison
    // with the snapshot below depends on.
    EXPECT_TRUE((message.*field.set)(nullptr));
    EXPECT_TRUE(textAt(message.KVMD(), field.offset, std::string(field.width, '\0')));
    EXPECT_EQ(text((message.*field.get)()), "");

    // Nothing outside the field was touched.
    EXPECT_TRUE(sameBytes(message.KVMD(), before.data(), 364));
  }
}

TEST(KvoMsg, UserIdKeepsTwelveCharacters) {
  KvoMsg message;
  message.setUserId("abcdefghijklmnopqrst");
  EXPECT_EQ(text(message.userId()), "abcdefghijkl");
  message.setReplyToQueueName("Q.1");
  EXPECT_TRUE(textAt(message.KVMD(), 100, std::string("Q.1") + std::string(45, '\0')));
  EXPECT_EQ(text(message.replyToQueueName()), "Q.1");
}

// The format differs from the other text fields: it is filled up with blanks instead of NULs, and
// reading it keeps them.
TEST(KvoMsg, FormatIsBlankPaddedAndKeptWhole) {
  KvoMsg message;
  EXPECT_TRUE(message.setFormat("AB"));
  EXPECT_TRUE(textAt(message.KVMD(), 32, "AB      "));
  EXPECT_EQ(text(message.format()), "AB      ");
  EXPECT_TRUE(message.formatIs("AB      "));

  // Nine characters for an eight-byte field: the last one is dropped and no code reports it.
  EXPECT_TRUE(message.setFormat("KVSTRINGS"));
  EXPECT_EQ(text(message.format()), "KVSTRING");
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

  EXPECT_TRUE(message.setFormat(nullptr));
  EXPECT_TRUE(message.formatIs("        "));
}

TEST(KvoMsg, FormatIsComparesEightCharacters) {
  KvoMsg message;
  message.setFormat("KVSTR   ");
  struct Case {
    const char* name;
    bool expected;
  };
  // The first eight characters decide. "KVSTR  X" fails on the eighth, while text after the eighth
  // is ignored. A shorter name does not count as blank-padded, so "KVSTR" differs at the sixth
  // place.
  const Case cases[] = {
      {"KVSTR   ", true},
      {"KVSTR   and more", true},
      {"KVSTR  X", false},
      {"KVDEAD  ", false},
      {"KVSTR", false}, // read only up to its terminator
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name == nullptr ? "null" : c.name);
    EXPECT_EQ(message.formatIs(c.name), c.expected);
  }
}

TEST(KvoMsg, TrackerFieldsAreTheDescriptorsOwn) {
  struct Field {
    const char* name;
    std::size_t offset;
    unsigned width;
    // These point to members of KvoMtr but are applied to a KvoMsg, which works because the
    // message derives from the tracker.
    bool (KvoMtr::*set)(const KvoBin&);
    KvoBin (KvoMtr::*get)() const;
  };
  const Field fields[] = {
      {"messageId", 48, 24, &KvoMtr::setMessageId, &KvoMtr::messageId},
      {"correlationId", 72, 24, &KvoMtr::setCorrelationId, &KvoMtr::correlationId},
      {"accountingToken", 208, 32, &KvoMtr::setAccountingToken, &KvoMtr::accountingToken},
      {"groupId", 324, 24, &KvoMtr::setGroupId, &KvoMtr::groupId},
  };
  unsigned seed = 1;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    KvoMsg message;
    // A new seed for each row gives each identifier its own bytes.
    const std::string bytes = pattern(field.width, seed++);
    EXPECT_TRUE((message.*field.set)(binOf(bytes)));
    EXPECT_TRUE(textAt(message.KVMD(), field.offset, bytes));
    EXPECT_EQ((message.*field.get)(), binOf(bytes));

    // A byte string of the wrong length shows in the message's codes.
    EXPECT_FALSE((message.*field.set)(binOf(pattern(field.width - 1, 9))));
    EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH));
    // The refused byte string has left the earlier value in place, not a partial one.
    EXPECT_TRUE(textAt(message.KVMD(), field.offset, bytes));
  }

  KvoMsg message;
  // The setter's value is looked for in the raw bytes, then a value written straight into the
  // descriptor is looked for through the getter. A second copy of the field kept in the tracker
  // would fail one of the two.
  message.setFeedback(-3);
  EXPECT_EQ(int32At(message.KVMD(), 20), -3);
  message.KVMD()->feedback = 77;
  EXPECT_EQ(message.feedback(), 77);
  message.setMessageId(nullptr);
  EXPECT_TRUE(textAt(message.KVMD(), 48, std::string(24, '\0')));
}

TEST(KvoMsg, TrackerInsideAMessageNeverAllocates) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  const std::string id = pattern(24, 4);
  // The byte string is built before allocations are made to fail, so that the setters alone are
  // under test.
  const KvoBin token = binOf(pattern(32, 5));
  kvoi_test::FailingAllocation fail(1);
  message.setGroupId(raw(id));
  EXPECT_TRUE(message.setAccountingToken(token));
  message.setFeedback(5);
  EXPECT_FALSE(kvoi_test::allocationFailed());
  EXPECT_TRUE(textAt(message.KVMD(), 324, id));
  EXPECT_TRUE(textAt(message.KVMD(), 208, pattern(32, 5)));
  EXPECT_EQ(int32At(message.KVMD(), 20), 5);
}

// A message with every kind of content: data, descriptor fields, tracker
// fields, auxiliary value and codes.
void fillEverything(KvoMsg& message) {
  kvoi_test::fillMessage(message, "0123456789", "KVSTR   ", 273, 850);
  // A failed ASSERT here returns from this helper alone; the calling test goes on.
  ASSERT_TRUE(message.setDataOffset(3));
  message.setMessageId(raw(pattern(24, 6)));
  message.setFeedback(12);
  message.setUserId("someone");
  // Written through the descriptor itself, so a copy that goes through a list of setters and omits
  // this field is noticed.
  message.KVMD()->field352 = 99;
  message.setAuxiliaryValue(17);
  // Last, because the calls above may set codes of their own.
  message.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

TEST(KvoMsg, CopyHasItsOwnDescriptorAndData) {
  KvoMsg source;
  fillEverything(source);
  KvoMsg copy(source);
  EXPECT_NE(copy.KVMD(), source.KVMD());
  EXPECT_TRUE(sameBytes(copy.KVMD(), source.KVMD(), 364));
  // All ten bytes are expected although the data offset is 3: the offset is copied as a position
  // and does not shorten the data.
  EXPECT_EQ(messageBytes(copy), "0123456789");
  EXPECT_EQ(copy.dataOffset(), 3u);
  EXPECT_EQ(copy.auxiliaryValue(), 17);
  EXPECT_EQ(copy.messageId(), source.messageId());
  EXPECT_TRUE(hasCodes(copy, KVCC_WARNING, KVRC_DATA_TRUNCATED));

  // The copy's tracker writes into the copy's descriptor only.
  copy.setMessageId(nullptr);
  EXPECT_TRUE(textAt(copy.KVMD(), 48, std::string(24, '\0')));
  EXPECT_TRUE(textAt(source.KVMD(), 48, pattern(24, 6)));
}

TEST(KvoMsg, AssignmentCopiesEverything) {
  KvoMsg source;
  fillEverything(source);
  KvoMsg target;
  // The source has no put date, so the comparison of descriptors below passes only if assignment
  // clears this one.
  target.setPutDate("20240101");
  target = source;
  EXPECT_TRUE(sameBytes(target.KVMD(), source.KVMD(), 364));
  EXPECT_EQ(messageBytes(target), "0123456789");
  EXPECT_EQ(target.dataOffset(), 3u);
  EXPECT_EQ(target.auxiliaryValue(), 17);
  EXPECT_EQ(target.feedback(), 12);
  EXPECT_TRUE(hasCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED));

  // Going through a reference keeps compilers from warning about a plain self-assignment.
  KvoMsg& self = target;
  target = self;
  EXPECT_EQ(messageBytes(target), "0123456789");
  EXPECT_EQ(target.auxiliaryValue(), 17);
}

TEST(KvoMsg, AssignmentIntoAnEightByteApplicationBuffer) {
  struct Case {
    const char* what;
    long sourceCompletion;
    long sourceReason;
    unsigned sourceOffset;
    long completion;
    long reason;
    unsigned messageLength;
  };
  // The target ends with the worse of two outcomes, the source's codes and those of the copying
  // itself. A hundred bytes into eight gives the truncation warning; an offset of 50 in an
  // eight-byte buffer gives a failure, which outranks it.
  const Case cases[] = {
      {"truncation is worse than success", KVCC_OK, 0, 0, KVCC_WARNING, KVRC_DATA_TRUNCATED, 8},
      {"the source's failure is worse than truncation", KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH,
       0, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH, 8},
      {"on a tie the source's warning stays", KVCC_WARNING, KVRC_OUT_OF_STORAGE, 0, KVCC_WARNING,
       KVRC_OUT_OF_STORAGE, 8},
      {"a data offset beyond the buffer fails", KVCC_OK, 0, 50, KVCC_FAILED,
       KVRC_BUFFER_NOT_AUTOMATIC, 8},
  };
  std::string hundred(100, '\0');
  for (int at = 0; at < 100; ++at) {
    hundred[at] = static_cast<char>('a' + at % 26);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KvoMsg source;
    kvoi_test::fillMessage(source, hundred, "KVSTR   ");
    ASSERT_TRUE(source.setDataOffset(c.sourceOffset));
    // Set after the source is filled and positioned, so that the assignment meets exactly these
    // codes.
    source.setCodes(c.sourceCompletion, c.sourceReason);
    char storage[8];
    KvoMsg target;
    // Storage supplied by the caller cannot be enlarged, so the message has to be cut.
    ASSERT_TRUE(target.useEmptyBuffer(storage, sizeof storage));
    target = source;
    EXPECT_TRUE(hasCodes(target, c.completion, c.reason));
    EXPECT_EQ(target.messageLength(), c.messageLength);
    EXPECT_EQ(std::string(storage, 8), hundred.substr(0, 8));
    EXPECT_EQ(target.bufferPointer(), storage);
    // The descriptor arrives whole in each case, even where the codes report a failure.
    EXPECT_TRUE(sameBytes(target.KVMD(), source.KVMD(), 364));
  }
}

// When the target's automatic buffer cannot grow to the source's message,
// nothing of the source arrives: a descriptor over data it does not describe
// would be worse than no copy. Whatever codes the source carried, the target
// ends with 2071 and everything else as it was.
TEST(KvoMsg, AssignmentThatCannotGrowTheBufferLeavesTheWholeMessage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const struct {
    long completion;
    long reason;
  } sourceCodes[] = {{KVCC_OK, 0}, {KVCC_WARNING, KVRC_DATA_TRUNCATED},
                     {KVCC_FAILED, KVRC_INSUFFICIENT_DATA}};
  for (const auto& codes : sourceCodes) {
    SCOPED_TRACE(codes.reason);
    KvoMsg source;
    fillEverything(source);
    // Makes the source longer than the target's buffer is meant to hold, so that the assignment
    // has to allocate.
    ASSERT_TRUE(source.write(40, std::string(40, 's').data()));
    source.setCodes(codes.completion, codes.reason);
    KvoMsg target;
    kvoi_test::fillMessage(target, "own", "MINE    ", 500, 37);
    ASSERT_TRUE(target.setDataOffset(1));
    target.setCorrelationId(raw(pattern(24, 9)));
    target.setAuxiliaryValue(5);
    // A copy by value: a pointer would follow any change and the comparison would prove nothing.
    const KVMD descriptor = *target.KVMD();
    const char* const buffer = target.bufferPointer();
    const unsigned bufferLength = target.bufferLength();
    {
      // The inner block ends the forced failure before the assignment is tried again.
      kvoi_test::FailingAllocation fail(1);
      target = source;
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_TRUE(hasCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    EXPECT_TRUE(sameBytes(target.KVMD(), &descriptor, sizeof descriptor));
    // An unchanged pointer and length show that the old buffer was not given up before the new one
    // was obtained.
    EXPECT_EQ(target.bufferPointer(), buffer);
    EXPECT_EQ(target.bufferLength(), bufferLength);
    EXPECT_EQ(messageBytes(target), "own");
    EXPECT_EQ(target.dataOffset(), 1u);
    EXPECT_EQ(target.auxiliaryValue(), 5);

    // The message is whole: the next assignment takes everything over.
    target = source;
    // The 2071 left by the failed attempt plays no part: the codes are the source's own, even when
    // those are success.
    EXPECT_TRUE(hasCodes(target, codes.completion, codes.reason));
    EXPECT_TRUE(sameBytes(target.KVMD(), source.KVMD(), sizeof(KVMD)));
    EXPECT_EQ(messageBytes(target), messageBytes(source));
  }
}

// Two messages over the same application storage, the source one byte
// further on, then the other way round: the target holds the source's data
// and descriptor, and the storage holds no mixture of the two.
TEST(KvoMsg, AssignmentBetweenMessagesWhoseApplicationBuffersOverlap) {
  for (bool sourceFurtherOn : {true, false}) {
    SCOPED_TRACE(sourceFurtherOn ? "source one byte further on" : "target one byte further on");
    // One byte more than a message's 64, so that the two ranges, 0 to 63 and 1 to 64, share 63
    // bytes. Neighbouring letters differ, so a wrong copying order shows: moving "ABC" one byte up
    // from the front would spread the 'A' over everything.
    std::string storage(65, '\0');
    for (int at = 0; at < 65; ++at) {
      storage[at] = static_cast<char>('A' + at % 26);
    }
    KvoMsg early, late;
    ASSERT_TRUE(early.useFullBuffer(&storage[0], 64));
    ASSERT_TRUE(late.useFullBuffer(&storage[1], 64));
    KvoMsg& source = sourceFurtherOn ? late : early;
    KvoMsg& target = sourceFurtherOn ? early : late;
    ASSERT_TRUE(source.setFormat("KVSTR   "));
    ASSERT_TRUE(source.setDataOffset(9));
    // Taken before the assignment, which overwrites most of the source's bytes too.
    const std::string expected = messageBytes(source);
    target = source;
    EXPECT_TRUE(hasCodes(target, KVCC_OK, 0));
    EXPECT_EQ(messageBytes(target), expected);
    EXPECT_EQ(target.dataOffset(), 9u);
    EXPECT_FALSE(target.automaticBuffer());
    EXPECT_TRUE(target.formatIs("KVSTR   "));
  }
}

// An identifier set from bytes that overlap it in the descriptor itself.
TEST(KvoMsg, IdentifierSetFromBytesOverlappingIt) {
  KvoMsg message;
  unsigned char* id = message.KVMD()->messageId;
  for (unsigned at = 0; at < 24; ++at) {
    id[at] = static_cast<unsigned char>(at + 1);
  }
  // The 24 bytes read are the identifier's own bytes 1 to 23 and the first byte of the correlation
  // identifier, which follows it directly (48 + 24 = 72). The values 2 to 24 have to move down one
  // place, so the copy must allow for overlap.
  message.setMessageId(id + 1);
  EXPECT_EQ(id[0], 2);
  EXPECT_EQ(id[22], 24);
  EXPECT_EQ(id[23], message.KVMD()->correlationId[0]);
}

TEST(KvoMsg, WriteItemCopiesTheItemsCodesWhateverTheResult) {
  KvoMsg message;
  kvoi_test::ScriptedItem failing(false, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  EXPECT_FALSE(message.writeItem(failing));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));

  // A successful item still holding an earlier warning passes it on.
  kvoi_test::ScriptedItem warned(true);
  // The scripted result is success, yet the item carries a warning: return value and codes travel
  // separately.
  warned.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_TRUE(message.readItem(warned));
  EXPECT_TRUE(hasCodes(message, KVCC_WARNING, KVRC_DATA_TRUNCATED));

  kvoi_test::ScriptedItem clean(true);
  EXPECT_TRUE(message.writeItem(clean));
  // The earlier warning is gone: an item's codes replace those of the message and are not merged
  // with them.
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
}

TEST(KvoMsg, ByteStringThroughAMessageEndToEnd) {
  // The road of a message: an application writes a byte string, the
  // descriptor and data go to another message as the queue manager would
  // deliver them, and the receiver reads the byte string back.
  const std::string payload("\x00\x01binary\xff\x00", 10);
  KvoMsg sent;
  sent.setCorrelationId(raw(pattern(24, 8)));
  KvoBin out = binOf(payload);
  ASSERT_TRUE(sent.writeItem(out));

  KvoMsg received;
  // The descriptor is copied as plain bytes, and the correlation identifier read below comes from
  // it.
  std::memcpy(received.KVMD(), sent.KVMD(), sizeof(KVMD));
  char delivered[10];
  std::memcpy(delivered, sent.bufferPointer(), sent.messageLength());
  // The array is exactly as long as the payload, so the whole buffer counts as message data.
  ASSERT_TRUE(received.useFullBuffer(delivered, sizeof delivered));

  EXPECT_TRUE(received.formatIs("        "));
  EXPECT_EQ(received.encoding(), 546);
  EXPECT_EQ(received.characterSet(), 0);
  EXPECT_EQ(received.correlationId(), binOf(pattern(24, 8)));
  KvoBin in;
  ASSERT_TRUE(received.readItem(in));
  EXPECT_EQ(in, out);
  // Reading the byte string used up everything that was left in the message.
  EXPECT_EQ(received.dataLength(), 0u);
  EXPECT_TRUE(hasCodes(received, KVCC_OK, 0));
}

} // namespace
