/*
 * Checks the byte string class on its own and as an item of a message: comparison, copying in and
 * out, deep copies, and the round trip through writeItem and readItem. An item and its message
 * report the same codes when a transfer fails, and several tests then confirm that the data, the
 * data pointer and the description are as they were. Writing leaves the data pointer behind the
 * data, so a test that reads back must first set the offset to 0. Storage failures are provoked
 * with a scoped guard that makes the first allocation inside it fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvomsg.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::binOf;
using kvoi_test::contents;
using kvoi_test::hasCodes;
using kvoi_test::messageBytes;
using kvoi_test::sameBytes;

// The explicit length 6 is needed: built from the literal alone, the string would end at the first
// zero and hold one byte.
const std::string kWithZeros("\x01\x00\x02\x00\x00\xff", 6);

// Equality depends on length as well as content, so an empty string differs from a single zero
// byte. Nullness looks at the values instead: no bytes at all and 24 zero bytes both count as
// null, while one nonzero byte is enough to make it false.
TEST(KvoBin, EqualityAndNullness) {
  struct Case {
    std::string left;
    std::string right;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {kWithZeros, kWithZeros, true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    // The length serves as the trace because the bytes may contain zeros.
    SCOPED_TRACE(c.left.size());
    KvoBin left = binOf(c.left);
    KvoBin right = binOf(c.right);
    EXPECT_EQ(left == right, c.equal);
    EXPECT_EQ(left != right, !c.equal);
  }
  EXPECT_TRUE(KvoBin().isNull());
  EXPECT_TRUE(binOf(std::string(24, '\0')).isNull());
  EXPECT_FALSE(binOf(kWithZeros).isNull());
}

TEST(KvoBin, SetCopiesExactlyTheGivenBytes) {
  KvoBin bytes(kWithZeros.data(), 6);
  EXPECT_EQ(contents(bytes), kWithZeros);
  EXPECT_TRUE(hasCodes(bytes, KVCC_OK, 0));

  // A null pointer is valid with length 0 and empties the object; the data pointer becomes null
  // too.
  EXPECT_TRUE(bytes.set(nullptr, 0));
  EXPECT_EQ(bytes.dataLength(), 0u);
  EXPECT_EQ(bytes.dataPointer(), nullptr);
}

TEST(KvoBin, NullBytesWithALengthAreRefusedAndChangeNothing) {
  // The refusal has to come before the old bytes are given up, otherwise "keep" would be lost.
  KvoBin bytes = binOf("keep");
  EXPECT_FALSE(bytes.set(nullptr, 3));
  EXPECT_TRUE(hasCodes(bytes, KVCC_FAILED, KVRC_NULL_POINTER));
  EXPECT_EQ(contents(bytes), "keep");

  // A constructor has no result to return, so the codes are the way to learn that it failed. The
  // object itself is left empty and usable.
  KvoBin constructed(nullptr, 3);
  EXPECT_TRUE(hasCodes(constructed, KVCC_FAILED, KVRC_NULL_POINTER));
  EXPECT_EQ(constructed.dataLength(), 0u);
}

TEST(KvoBin, SetFromItsOwnBytes) {
  // A shorter run of its own bytes must be copied before the storage goes.
  KvoBin bytes = binOf("0123456789");
  // Starts at index 2 and takes five bytes, hence "23456".
  ASSERT_TRUE(bytes.set(bytes.dataPointer() + 2, 5));
  EXPECT_EQ(contents(bytes), "23456");
  ASSERT_TRUE(bytes.set(bytes.dataPointer(), bytes.dataLength()));
  EXPECT_EQ(contents(bytes), "23456");
}

// Asking for the present length is a no-op that keeps both pointer and content. After a change
// from 4 to 7 just the length and a non-null pointer are checked, so callers should not count on
// the old bytes.
TEST(KvoBin, SetDataLengthKeepsBytesOnlyForTheSameLength) {
  KvoBin bytes = binOf("abcd");
  const unsigned char* storage = bytes.dataPointer();
  ASSERT_TRUE(bytes.setDataLength(4));
  EXPECT_EQ(bytes.dataPointer(), storage);
  EXPECT_EQ(contents(bytes), "abcd");

  ASSERT_TRUE(bytes.setDataLength(7));
  EXPECT_EQ(bytes.dataLength(), 7u);
  EXPECT_NE(bytes.dataPointer(), nullptr);
  ASSERT_TRUE(bytes.setDataLength(0));
  EXPECT_EQ(bytes.dataPointer(), nullptr);
}

TEST(KvoBin, CopyOutIntoACallersBufferPadsOrCuts) {
  struct Case {
    std::string bytes;
    unsigned size;
    std::string written;
  };
  // The size decides how much is written: "abc" into 8 gets five pad characters, and "0123456789"
  // into 8 loses its last two. Cutting is not reported; the codes stay KVCC_OK and 0.
  const Case cases[] = {
      {"abc", 8, "abc*****"},
      {"0123456789", 8, "01234567"},
      {"", 4, "****"},
      {"abcd", 4, "abcd"},
      {"abcd", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " into " + std::to_string(c.size));
    KvoBin bytes = binOf(c.bytes);
    char buffer[10];
    // The fill character marks bytes that copyOut must leave alone. The largest size is 8, so
    // buffer[c.size] is within the ten bytes and exposes a write one past the end.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(bytes.copyOut(buffer, c.size, '*'));
    EXPECT_TRUE(hasCodes(bytes, KVCC_OK, 0));
    EXPECT_EQ(std::string(buffer, c.size), c.written);
    EXPECT_EQ(buffer[c.size], '#');
  }
}

TEST(KvoBin, CopyOutIntoANullBuffer) {
  KvoBin bytes = binOf("abc");
  EXPECT_TRUE(bytes.copyOut(nullptr, 0, ' '));
  EXPECT_TRUE(hasCodes(bytes, KVCC_OK, 0));
  EXPECT_FALSE(bytes.copyOut(nullptr, 4, ' '));
  EXPECT_TRUE(hasCodes(bytes, KVCC_FAILED, KVRC_NULL_OUTPUT_BUFFER));

  // An empty byte string would still have four pad characters to write, so the null buffer is an
  // error here as well.
  KvoBin empty;
  EXPECT_FALSE(empty.copyOut(nullptr, 4, ' '));
  EXPECT_TRUE(hasCodes(empty, KVCC_FAILED, KVRC_NULL_OUTPUT_BUFFER));
}

TEST(KvoBin, CopiesAreDeepAndCarryTheCodes) {
  KvoBin source = binOf("abc");
  // Codes other than the initial ones are set so that copying them can be seen.
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoBin copy(source);
  EXPECT_EQ(copy, source);
  EXPECT_NE(copy.dataPointer(), source.dataPointer());
  EXPECT_TRUE(hasCodes(copy, KVCC_WARNING, KVRC_DATA_TRUNCATED));

  // Storage of the same length is reused by assignment.
  KvoBin target = binOf("xyz");
  const unsigned char* storage = target.dataPointer();
  target = source;
  EXPECT_EQ(target.dataPointer(), storage);
  EXPECT_EQ(contents(target), "abc");
  EXPECT_TRUE(hasCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED));

  // Assigning an empty object releases the storage and replaces the warning with the source's
  // clean codes.
  target = KvoBin();
  EXPECT_EQ(target.dataPointer(), nullptr);
  EXPECT_TRUE(hasCodes(target, KVCC_OK, 0));

  KvoBin& self = source;
  // Self-assignment must not give up the bytes it is about to copy.
  source = self;
  EXPECT_EQ(contents(source), "abc");
}

// A message that already holds other data under other descriptions, so that
// writing a byte string visibly replaces all of it.
void fillWithString(KvoMsg& message) {
  // Encoding 273 and character set 850 differ from the 546 and 0 that writing a byte string sets,
  // so a description left over from before would show.
  kvoi_test::fillMessage(message, "some earlier text", "KVSTR   ", 273, 850);
}

TEST(KvoBin, TravelsThroughAMessageAndBack) {
  KvoMsg message;
  fillWithString(message);
  KvoBin out = binOf(kWithZeros);
  ASSERT_TRUE(message.writeItem(out));
  EXPECT_EQ(messageBytes(message), kWithZeros);
  EXPECT_EQ(message.dataOffset(), 6u);
  EXPECT_TRUE(message.formatIs("        "));
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  // The descriptor itself must hold the blank format at byte 32, in agreement with what formatIs
  // reports.
  EXPECT_TRUE(kvoi_test::textAt(message.KVMD(), 32, "        "));
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));

  ASSERT_TRUE(message.setDataOffset(0));
  // Old content of another length shows that reading replaces the bytes and does not add to them.
  KvoBin in = binOf("old content");
  ASSERT_TRUE(message.readItem(in));
  EXPECT_EQ(in, out);
  EXPECT_EQ(message.dataOffset(), 6u);
  EXPECT_EQ(message.dataLength(), 0u);
  EXPECT_TRUE(hasCodes(message, KVCC_OK, 0));
}

// pasteIn starts at the data pointer and takes what remains: from offset 4 of "headbody" that is
// "body". It leaves the pointer at the end, so the second call succeeds with nothing to take.
TEST(KvoBin, ReadTakesTheRestAfterTheDataPointer) {
  KvoMsg message;
  kvoi_test::fillMessage(message, "headbody");
  ASSERT_TRUE(message.setDataOffset(4));
  KvoBin in;
  ASSERT_TRUE(in.pasteIn(message));
  EXPECT_EQ(contents(in), "body");

  // At the end of the data the byte string becomes empty.
  ASSERT_TRUE(in.pasteIn(message));
  EXPECT_EQ(in.dataLength(), 0u);
  EXPECT_EQ(in.dataPointer(), nullptr);
}

TEST(KvoBin, ReadNeitherTestsNorChangesEncodingAndCharacterSet) {
  KvoMsg message;
  // The blank format is what permits the read; 273 and 850 are values a byte string would not have
  // written.
  kvoi_test::fillMessage(message, "abc", "        ", 273, 850);
  KvoBin in;
  ASSERT_TRUE(message.readItem(in));
  EXPECT_EQ(contents(in), "abc");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
}

TEST(KvoBin, EmptyByteStringMakesAnEmptyDescribedMessage) {
  KvoMsg message;
  // The earlier text must vanish although there are no new bytes to put in its place.
  fillWithString(message);
  KvoBin empty;
  ASSERT_TRUE(message.writeItem(empty));
  EXPECT_EQ(message.messageLength(), 0u);
  EXPECT_TRUE(message.formatIs("        "));
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
}

TEST(KvoBin, ReadUnderAnotherFormatFailsAndChangesNothing) {
  KvoMsg message;
  fillWithString(message);
  // An offset in the middle would betray a read that moved the data pointer before testing the
  // format.
  ASSERT_TRUE(message.setDataOffset(5));
  KvoBin in = binOf("kept");
  EXPECT_FALSE(message.readItem(in));
  EXPECT_TRUE(hasCodes(in, KVCC_FAILED, KVRC_FORMAT_MISMATCH));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_FORMAT_MISMATCH));
  EXPECT_EQ(contents(in), "kept");
  EXPECT_EQ(message.dataOffset(), 5u);
  EXPECT_EQ(messageBytes(message), "some earlier text");
}

TEST(KvoBin, WriteIntoAFullApplicationBufferCarriesTheMessagesCodes) {
  char storage[4];
  KvoMsg message;
  // Eight bytes cannot go into four, and an application buffer is not enlarged. The format set
  // next must survive the refusal, since the message has not taken the new data.
  ASSERT_TRUE(message.useEmptyBuffer(storage, sizeof storage));
  message.setFormat("KVSTR   ");
  KvoBin out = binOf("too long");
  EXPECT_FALSE(message.writeItem(out));
  EXPECT_TRUE(hasCodes(out, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_EQ(message.messageLength(), 0u);
  EXPECT_TRUE(message.formatIs("KVSTR   "));
}

TEST(KvoBin, StorageFailuresLeaveItEmpty) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoBin bytes = binOf("abc");
  {
    kvoi_test::FailingAllocation fail(1);
    // Going from 3 bytes to 5 needs new storage; asking for 3 again would not allocate and so
    // would not fail. The inner scope ends the guard before the checks.
    EXPECT_FALSE(bytes.setDataLength(5));
  }
  EXPECT_TRUE(hasCodes(bytes, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(bytes.dataLength(), 0u);
  EXPECT_EQ(bytes.dataPointer(), nullptr);

  bytes = binOf("abc");
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(bytes.set("abcdef", 6));
  }
  EXPECT_TRUE(hasCodes(bytes, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(bytes.dataLength(), 0u);

  KvoBin source = binOf("abcdef");
  // The target must end with its own storage failure, not with the warning copied from the source.
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoBin target = binOf("abc");
  {
    kvoi_test::FailingAllocation fail(1);
    target = source;
  }
  EXPECT_TRUE(hasCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(target.dataLength(), 0u);

  // This guard lasts to the end of the test, so allocationFailed is asked while it is still
  // active.
  kvoi_test::FailingAllocation fail(1);
  KvoBin constructed("abc", 3);
  EXPECT_TRUE(kvoi_test::allocationFailed());
  EXPECT_TRUE(hasCodes(constructed, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(constructed.dataLength(), 0u);
}

TEST(KvoBin, StorageFailureOnReadLeavesTheDataToBeRead) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  kvoi_test::fillMessage(message, "payload");
  KvoBin in;
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(message.readItem(in));
  }
  EXPECT_TRUE(hasCodes(in, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(in.dataLength(), 0u);
  // The data pointer has not moved and all seven bytes are still unread, so the read can be tried
  // again.
  EXPECT_EQ(message.dataOffset(), 0u);
  EXPECT_EQ(message.dataLength(), 7u);
}

TEST(KvoBin, StorageFailureOfTheMessageOnWrite) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  fillWithString(message);
  // Sixty-four bytes exceed the 17 of the earlier text, which forces the message to allocate. The
  // byte string is built before the guard, so the failure falls on the message.
  KvoBin out = binOf(std::string(64, 'x'));
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(message.writeItem(out));
  }
  EXPECT_TRUE(hasCodes(out, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  // Cleared, and still described as what it held.
  EXPECT_EQ(message.messageLength(), 0u);
  EXPECT_TRUE(message.formatIs("KVSTR   "));
  EXPECT_EQ(out.dataLength(), 64u);
}

} // namespace
