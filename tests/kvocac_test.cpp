/*
 * Checks the buffer class through three numbers, the buffer length, the message length and the
 * data offset, and through the codes left by the last operation. Reads and writes start at the
 * data offset and advance it; a write past the end makes an automatic buffer grow, whereas an
 * application buffer refuses. The tests cover how growth is sized, what resizing and assignment
 * keep, and copies whose source and target share storage. Failures must leave the buffer in its
 * former state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <kvoi/kvocac.hpp>

#include "support/failing_alloc.hpp"

namespace {

void expectCodes(const KvoErr& object, long completion, long reason) {
  EXPECT_EQ(object.completionCode(), completion);
  EXPECT_EQ(object.reasonCode(), reason);
}

// Besides the expected values this checks the invariant of the class: offset <= message length <=
// buffer length.
void expectState(const KvoCac& buffer, unsigned bufferLength, unsigned messageLength,
                 unsigned dataOffset) {
  EXPECT_EQ(buffer.bufferLength(), bufferLength);
  EXPECT_EQ(buffer.messageLength(), messageLength);
  EXPECT_EQ(buffer.dataOffset(), dataOffset);
  EXPECT_LE(buffer.dataOffset(), buffer.messageLength());
  EXPECT_LE(buffer.messageLength(), buffer.bufferLength());
}

// The length is passed because the buffer holds no terminating zero.
std::string messageText(const KvoCac& buffer) {
  return std::string(buffer.bufferPointer(), buffer.messageLength());
}

// The result has a buffer exactly as long as the text and its offset at the end, so reading needs
// setDataOffset first and one more byte forces growth.
KvoCac withText(const char* text) {
  KvoCac buffer;
  EXPECT_TRUE(buffer.write(static_cast<unsigned>(std::strlen(text)), text));
  return buffer;
}

TEST(KvoCac, NewBufferHasNoDataToRead) {
  KvoCac buffer;
  EXPECT_TRUE(buffer.automaticBuffer());
  EXPECT_EQ(buffer.bufferPointer(), nullptr);
  EXPECT_EQ(buffer.dataLength(), 0u);
  char out[1];
  char* into = out;
  // Reading zero bytes succeeds even without a buffer; a single byte is already more than there
  // is.
  EXPECT_TRUE(buffer.read(0, into));
  expectCodes(buffer, KVCC_OK, 0);
  EXPECT_FALSE(buffer.read(1, into));
  expectCodes(buffer, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
}

// Growth takes the larger of twice the old length and the length needed. One byte onto a full 5
// gives 10, while 30 bytes onto 6 need 36, more than 20, and give exactly 36.
TEST(KvoCac, WritesGrowTheBufferByDoubling) {
  KvoCac buffer;
  ASSERT_TRUE(buffer.write(5, "abcde"));
  expectState(buffer, 5, 5, 5);
  ASSERT_TRUE(buffer.write(1, "f"));
  expectState(buffer, 10, 6, 6);
  // The literal has 31 characters and 30 are written, so the text ends in 9.
  ASSERT_TRUE(buffer.write(30, "0123456789012345678901234567890"));
  expectState(buffer, 36, 36, 36);
  EXPECT_EQ(messageText(buffer), "abcdef012345678901234567890123456789");
}

TEST(KvoCac, WriteInTheMiddleOverwritesWithoutShortening) {
  KvoCac buffer = withText("0123456789");
  ASSERT_TRUE(buffer.setDataOffset(1));
  // Covers positions 1 to 3 and leaves the offset at 4. The message keeps its length of 10, so six
  // bytes remain to be read.
  ASSERT_TRUE(buffer.write(3, "abc"));
  EXPECT_EQ(messageText(buffer), "0abc456789");
  EXPECT_EQ(buffer.messageLength(), 10u);
  EXPECT_EQ(buffer.dataOffset(), 4u);
  EXPECT_EQ(buffer.dataLength(), 6u);
}

TEST(KvoCac, ReadCopiesAndAdvancesWithoutMovingTheCallersPointer) {
  KvoCac buffer = withText("hello world");
  ASSERT_TRUE(buffer.setDataOffset(6));
  char out[5] = {};
  char* into = out;
  ASSERT_TRUE(buffer.read(5, into));
  // The caller's pointer stays at the start of the output; just the buffer's own offset advances.
  EXPECT_EQ(into, out);
  EXPECT_EQ(std::string(out, 5), "world");
  EXPECT_EQ(buffer.dataOffset(), 11u);
  EXPECT_EQ(buffer.dataLength(), 0u);
}

// The order of the tests decides the reason: four bytes from three is insufficient data even with
// a null target, two bytes reach the null test, and zero bytes need no target. The offset stays at
// 0 throughout.
TEST(KvoCac, ReadChecksLengthBeforeTheNullBuffer) {
  KvoCac buffer = withText("abc");
  ASSERT_TRUE(buffer.setDataOffset(0));
  char* none = nullptr;
  EXPECT_FALSE(buffer.read(4, none));
  expectCodes(buffer, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  EXPECT_TRUE(buffer.read(0, none));
  EXPECT_FALSE(buffer.read(2, none));
  expectCodes(buffer, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(buffer.dataOffset(), 0u);
}

TEST(KvoCac, WriteFromNullSourceFailsOnlyWithBytesToWrite) {
  KvoCac buffer;
  EXPECT_TRUE(buffer.write(0, nullptr));
  expectCodes(buffer, KVCC_OK, 0);
  // The refused write must leave no trace in the message length.
  EXPECT_FALSE(buffer.write(3, nullptr));
  expectCodes(buffer, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(buffer.messageLength(), 0u);
}

TEST(KvoCac, DataOffsetPastTheEndLengthensTheMessage) {
  KvoCac buffer = withText("0123456789");
  // An offset beyond the message is no error in an automatic buffer: the message becomes 20 bytes
  // long. The content of the added ten is not checked and should not be relied on.
  ASSERT_TRUE(buffer.setDataOffset(20));
  EXPECT_EQ(buffer.messageLength(), 20u);
  EXPECT_EQ(buffer.dataOffset(), 20u);
  EXPECT_GE(buffer.bufferLength(), 20u);
}

// Shortening moves an offset that would lie past the end, here from 10 to 4. Neither this nor
// clearMessage releases storage, so the buffer length stays 10.
TEST(KvoCac, MessageLengthShortensAndPullsTheOffsetBack) {
  KvoCac buffer = withText("0123456789");
  ASSERT_TRUE(buffer.setMessageLength(4));
  expectState(buffer, 10, 4, 4);
  ASSERT_TRUE(buffer.clearMessage());
  expectState(buffer, 10, 0, 0);
  EXPECT_NE(buffer.bufferPointer(), nullptr);
}

TEST(KvoCac, ResizeBelowTheMessageTruncatesWithWarning) {
  KvoCac buffer = withText("0123456789");
  ASSERT_TRUE(buffer.setDataOffset(6));
  // The call returns true although six bytes are lost. A caller who cares about the loss has to
  // look at the codes.
  EXPECT_TRUE(buffer.resizeBuffer(4));
  expectCodes(buffer, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  expectState(buffer, 4, 4, 4);
  EXPECT_EQ(messageText(buffer), "0123");
}

TEST(KvoCac, ResizeKeepsDataAndOffsetWhenGrowing) {
  KvoCac buffer = withText("abc");
  ASSERT_TRUE(buffer.setDataOffset(1));
  ASSERT_TRUE(buffer.resizeBuffer(64));
  // The buffer becomes exactly 64 bytes, with the offset still at 1 and not at the end of the
  // data.
  expectState(buffer, 64, 3, 1);
  EXPECT_EQ(messageText(buffer), "abc");
  expectCodes(buffer, KVCC_OK, 0);
}

// The warning depends on the message, not on the buffer: freeing 16 unused bytes is silent,
// freeing three bytes of data is a truncation.
TEST(KvoCac, ResizeToZeroFreesTheBuffer) {
  KvoCac empty;
  ASSERT_TRUE(empty.resizeBuffer(16));
  EXPECT_TRUE(empty.resizeBuffer(0));
  expectCodes(empty, KVCC_OK, 0);
  expectState(empty, 0, 0, 0);
  EXPECT_EQ(empty.bufferPointer(), nullptr);

  KvoCac full = withText("abc");
  EXPECT_TRUE(full.resizeBuffer(0));
  expectCodes(full, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  expectState(full, 0, 0, 0);
}

// Two reasons are told apart. A write of 9 bytes into 8 is a buffer too small; resizing, or an
// offset past the end, asks for a change that this kind of buffer does not allow. Each refusal
// leaves the offset where it was.
TEST(KvoCac, ApplicationBufferIsUsedInPlaceAndNeverGrown) {
  char storage[8] = {};
  KvoCac buffer;
  ASSERT_TRUE(buffer.useEmptyBuffer(storage, sizeof storage));
  EXPECT_FALSE(buffer.automaticBuffer());
  EXPECT_EQ(buffer.bufferPointer(), storage);
  EXPECT_FALSE(buffer.write(9, "123456789"));
  expectCodes(buffer, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  expectState(buffer, 8, 0, 0);
  EXPECT_FALSE(buffer.resizeBuffer(16));
  expectCodes(buffer, KVCC_FAILED, KVRC_BUFFER_NOT_AUTOMATIC);
  ASSERT_TRUE(buffer.write(8, "12345678"));
  EXPECT_EQ(std::string(storage, 8), "12345678");
  EXPECT_FALSE(buffer.setDataOffset(9));
  expectCodes(buffer, KVCC_FAILED, KVRC_BUFFER_NOT_AUTOMATIC);
  EXPECT_EQ(buffer.dataOffset(), 8u);
}

// A null pointer with a length is refused and the buffer stays automatic. With length 0 it
// detaches the application's storage without touching it. On a buffer that is already automatic it
// just clears the message and keeps the three bytes of storage.
TEST(KvoCac, EmptyBufferArguments) {
  KvoCac buffer;
  EXPECT_FALSE(buffer.useEmptyBuffer(nullptr, 8));
  expectCodes(buffer, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_TRUE(buffer.automaticBuffer());

  char storage[8] = {'k', 'e', 'p', 't'};
  ASSERT_TRUE(buffer.useEmptyBuffer(storage, 8));
  ASSERT_TRUE(buffer.useEmptyBuffer(nullptr, 0));
  EXPECT_TRUE(buffer.automaticBuffer());
  expectState(buffer, 0, 0, 0);
  EXPECT_EQ(storage[0], 'k');

  KvoCac automatic = withText("abc");
  ASSERT_TRUE(automatic.useEmptyBuffer(nullptr, 0));
  EXPECT_TRUE(automatic.automaticBuffer());
  expectState(automatic, 3, 0, 0);
}

TEST(KvoCac, FullBufferIsAllMessageData) {
  char storage[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  KvoCac buffer = withText("automatic data");
  ASSERT_TRUE(buffer.useFullBuffer(storage, 8));
  // The offset is 0, unlike after a write, so the bytes can be read at once.
  expectState(buffer, 8, 8, 0);
  EXPECT_EQ(buffer.dataLength(), 8u);
  EXPECT_EQ(messageText(buffer), "abcdefgh");
}

TEST(KvoCac, CopyHasABufferExactlyAsLongAsTheMessage) {
  KvoCac source;
  ASSERT_TRUE(source.resizeBuffer(64));
  ASSERT_TRUE(source.write(10, "0123456789"));
  ASSERT_TRUE(source.setDataOffset(3));
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoCac copy(source);
  // The copy takes the 10 bytes of the message, not the 64 of the buffer, along with the offset
  // and the codes.
  expectState(copy, 10, 10, 3);
  EXPECT_EQ(messageText(copy), "0123456789");
  EXPECT_NE(copy.bufferPointer(), source.bufferPointer());
  expectCodes(copy, KVCC_WARNING, KVRC_DATA_TRUNCATED);

  KvoCac empty;
  KvoCac emptyCopy(empty);
  EXPECT_EQ(emptyCopy.bufferPointer(), nullptr);
  expectState(emptyCopy, 0, 0, 0);
}

TEST(KvoCac, CopyOfAnApplicationBufferOwnsItsBytes) {
  char storage[4] = {'w', 'x', 'y', 'z'};
  KvoCac source;
  // The copy must not refer to this storage, which belongs to the application and may go away
  // before the copy does.
  ASSERT_TRUE(source.useFullBuffer(storage, 4));
  KvoCac copy(source);
  EXPECT_TRUE(copy.automaticBuffer());
  EXPECT_NE(copy.bufferPointer(), storage);
  EXPECT_EQ(messageText(copy), "wxyz");
}

TEST(KvoCac, AssignmentIntoASmallApplicationBufferKeepsWhatFits) {
  KvoCac source;
  std::string hundred(100, 'x');
  // A repeating alphabet makes bytes copied from the wrong place visible, which the plain fill
  // would not.
  for (int i = 0; i < 100; ++i) hundred[i] = char('a' + i % 26);
  ASSERT_TRUE(source.write(100, hundred.data()));
  ASSERT_TRUE(source.setDataOffset(0));
  char storage[8];
  KvoCac target;
  ASSERT_TRUE(target.useEmptyBuffer(storage, 8));
  // Assignment does not turn the target into an automatic buffer; the first eight bytes,
  // "abcdefgh", stay in the application's storage.
  target = source;
  expectCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  expectState(target, 8, 8, 0);
  EXPECT_EQ(std::string(storage, 8), hundred.substr(0, 8));
}

TEST(KvoCac, AssignmentKeepsALargerAutomaticBuffer) {
  KvoCac target;
  ASSERT_TRUE(target.resizeBuffer(32));
  KvoCac source = withText("abc");
  target = source;
  // The 32 bytes are kept because "abc" fits, where a copy constructed from the source would have
  // three.
  expectState(target, 32, 3, 3);
  EXPECT_EQ(messageText(target), "abc");
  KvoCac& self = target;
  target = self;
  expectState(target, 32, 3, 3);
}

// Application buffers in the same storage, one a byte further on than the
// other: assignment either way moves the data as a whole.
TEST(KvoCac, AssignmentBetweenOverlappingApplicationBuffers) {
  for (bool sourceFurtherOn : {true, false}) {
    SCOPED_TRACE(sourceFurtherOn ? "source one byte further on" : "target one byte further on");
    char storage[17] = "0123456789abcdef";
    // The array has 17 bytes, 16 characters and the terminating zero. The later buffer covers
    // bytes 1 to 16 and so includes that zero.
    KvoCac early, late;
    ASSERT_TRUE(early.useFullBuffer(storage, 16));
    ASSERT_TRUE(late.useFullBuffer(storage + 1, 16));
    KvoCac& source = sourceFurtherOn ? late : early;
    KvoCac& target = sourceFurtherOn ? early : late;
    ASSERT_TRUE(source.setDataOffset(5));
    // Taken before the assignment, which overwrites part of the source's own storage.
    const std::string expected(source.bufferPointer(), 16);
    target = source;
    expectCodes(target, KVCC_OK, 0);
    expectState(target, 16, 16, 5);
    EXPECT_EQ(messageText(target), expected);
  }
}

// Reads and writes whose caller storage overlaps the buffer, and a write of
// the buffer's own bytes that makes it grow.
TEST(KvoCac, CopiesBetweenOverlappingStorage) {
  char storage[17] = "0123456789abcdef";
  KvoCac buffer;
  ASSERT_TRUE(buffer.useFullBuffer(storage, 16));
  ASSERT_TRUE(buffer.setDataOffset(1));
  // Bytes 0 to 9 move to 1 to 10. Copying forward byte by byte would read what it had just written
  // and fill the range with zeros digits; the expected text requires an overlap-proof move.
  ASSERT_TRUE(buffer.write(10, storage));
  EXPECT_EQ(std::string(storage, 16), "00123456789bcdef");

  ASSERT_TRUE(buffer.setDataOffset(2));
  char* into = storage + 3;
  // Ten bytes from offset 2, "123456789b", land one position further on, at 3 to 12, inside the
  // data being read.
  ASSERT_TRUE(buffer.read(10, into));
  EXPECT_EQ(std::string(storage, 16), "001123456789bdef");
  EXPECT_EQ(buffer.dataOffset(), 12u);

  KvoCac automatic = withText("abcdefgh");
  // The buffer is full, so growing replaces the storage that the source pointer refers to. The
  // bytes must be taken before the old storage goes.
  ASSERT_TRUE(automatic.write(8, automatic.bufferPointer()));
  EXPECT_EQ(messageText(automatic), "abcdefghabcdefgh");
  expectState(automatic, 16, 16, 16);
}

// A source in the buffer that reaches past the message length: growing keeps
// only the message, so the bytes behind it are written from a copy.
TEST(KvoCac, WriteOfBufferBytesBehindTheMessageThatMustGrow) {
  KvoCac buffer = withText("abcdWXYZwxyz");
  ASSERT_TRUE(buffer.setMessageLength(4));
  // Four bytes of message and twelve new ones need 16, so the 12-byte buffer doubles to 24. Eight
  // of the source bytes lie behind the message, where growth would drop them.
  ASSERT_TRUE(buffer.write(12, buffer.bufferPointer()));
  EXPECT_EQ(messageText(buffer), "abcdabcdWXYZwxyz");
  expectState(buffer, 24, 16, 16);

  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoCac failing = withText("abcdWXYZwxyz");
  ASSERT_TRUE(failing.setMessageLength(4));
  {
    kvoi_test::FailingAllocation fail(1);
    // With the first allocation refused, the write must not have altered length, offset or
    // content.
    EXPECT_FALSE(failing.write(12, failing.bufferPointer()));
  }
  expectCodes(failing, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectState(failing, 12, 4, 4);
  EXPECT_EQ(messageText(failing), "abcd");
}

// In 32 bits 3 + 0xFFFFFFFF wraps to 2, which would seem to fit in the buffer. The sum has to be
// found too large before any storage is asked for or any byte copied.
TEST(KvoCac, GrowthBeyond32BitsIsRefusedNotWrapped) {
  KvoCac buffer = withText("abc");
  EXPECT_FALSE(buffer.moreBytes(0xFFFFFFFFu));
  expectCodes(buffer, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectState(buffer, 3, 3, 3);
  EXPECT_EQ(messageText(buffer), "abc");
  // The source has far fewer bytes than the length claims, so the refusal must come before it is
  // read.
  EXPECT_FALSE(buffer.write(0xFFFFFFFEu, "x"));
  expectCodes(buffer, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
}

// Four bytes in use and 12 more fill the 16 exactly, so nothing happens. Thirteen more need 17 and
// double the buffer to 32; the message length and offset stay at 4 in both cases.
TEST(KvoCac, MoreBytesWithRoomChangesNothing) {
  KvoCac buffer;
  ASSERT_TRUE(buffer.resizeBuffer(16));
  ASSERT_TRUE(buffer.write(4, "abcd"));
  EXPECT_TRUE(buffer.moreBytes(12));
  expectState(buffer, 16, 4, 4);
  EXPECT_TRUE(buffer.moreBytes(13));
  expectState(buffer, 32, 4, 4);
}

TEST(KvoCac, StorageFailureLeavesTheBufferAsItWas) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoCac buffer = withText("abcde");
  {
    kvoi_test::FailingAllocation fail(1);
    // The buffer is full at 5, so a single byte needs new storage. The old storage may be released
    // only once the new has been obtained.
    EXPECT_FALSE(buffer.write(1, "f"));
    EXPECT_TRUE(kvoi_test::allocationFailed());
  }
  expectCodes(buffer, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectState(buffer, 5, 5, 5);
  EXPECT_EQ(messageText(buffer), "abcde");

  KvoCac target;
  {
    kvoi_test::FailingAllocation fail(1);
    target = buffer;
  }
  // A buffer that cannot grow is a storage failure, not a truncation, and
  // the target keeps the (empty) message it had.
  expectCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectState(target, 0, 0, 0);
}

} // namespace
