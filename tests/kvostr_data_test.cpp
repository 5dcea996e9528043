/*
 * Checks what a KvoStr holds after bytes, numbers or message data go in or come out. Most tests
 * compare its text, its storage size and its completion and reason codes, because an operation can
 * leave the text right and the others wrong. Storage is expected to be the text length plus one
 * for the terminator, or zero when the string owns nothing, though it may stay larger after a
 * string has shrunk or been reused. The last tests make an allocation fail and check which side,
 * string or message, keeps its contents.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::text;

TEST(KvoStrData, WhiteSpaceIsBlankAndTabOnly) {
  // The failure text prints int(c), so that an unprintable character is reported by its code.
  for (const char c : {' ', '\t'}) {
    EXPECT_TRUE(WhiteSpace(c)) << int(c);
  }
  for (const char c : {'\n', '\r', '\v', '\f', '\0', 'a', '0', '\xa0'}) {
    EXPECT_FALSE(WhiteSpace(c)) << int(c);
  }
}

TEST(KvoStrData, BytesBecomeTextWithNulAsFullStop) {
  // The count has to be passed, since a plain C string would end at the NUL: three bytes give
  // three characters and, with the terminator, a storage of 4.
  const KvoStr string("a\0b", 3);
  EXPECT_EQ(text(string), "a.b");
  EXPECT_EQ(string.storage(), 4u);
  expectCodes(string, KVCC_OK, 0);

  KvoStr appended("xy");
  // Appending bytes keeps the codes already set, unlike appending a number, which resets them.
  appended.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_TRUE(appended.pasteIn("\0\0z", 3));
  EXPECT_EQ(text(appended), "xy..z");
  EXPECT_EQ(appended.storage(), 6u);
  expectCodes(appended, KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

TEST(KvoStrData, PastingNoBytesOrNullBytes) {
  KvoStr string("ab");
  EXPECT_TRUE(string.pasteIn(nullptr, 0));
  // The count decides, not the pointer: zero bytes succeed with either, while a null pointer fails
  // only when bytes are asked for, and then text and storage stay as they were.
  EXPECT_TRUE(string.pasteIn("cd", 0));
  expectCodes(string, KVCC_OK, 0);
  EXPECT_FALSE(string.pasteIn(nullptr, 2));
  expectCodes(string, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(text(string), "ab");
  EXPECT_EQ(string.storage(), 3u);

  const KvoStr none(nullptr, 0);
  EXPECT_EQ(none.storage(), 0u);
  const KvoStr fromNull(nullptr, 2);
  expectCodes(fromNull, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(fromNull.storage(), 0u);
}

TEST(KvoStrData, PastingBytesOfItsOwnText) {
  KvoStr grown("abc");
  // The source lies in the string's own buffer, so growing from 4 to 7 bytes must not give up the
  // old buffer before its bytes are copied.
  EXPECT_TRUE(grown.pasteIn(static_cast<const char*>(grown), 3));
  EXPECT_EQ(text(grown), "abcabc");
  EXPECT_EQ(grown.storage(), 7u);

  // Storage already of the size needed: the bytes are moved within it.
  KvoStr inPlace("abc   ");
  inPlace.stripTrailing(' ');
  // Stripping leaves "abc" in 7 bytes of storage, just enough for 3 + 3 + 1. The source is "bc"
  // and the terminator, which becomes a full stop. Source and target overlap at index 3: a plain
  // forward copy would put 'b' there before reading it, and the text would end in "b" instead of
  // ".".
  EXPECT_TRUE(inPlace.pasteIn(static_cast<const char*>(inPlace) + 1, 3));
  EXPECT_EQ(text(inPlace), "abcbc.");
  EXPECT_EQ(inPlace.storage(), 7u);
}

// The text expected after the "x=" prefix and the expected return value; a format that cannot be
// used still appends three asterisks.
struct DoubleCase {
  const char* format;
  double number;
  const char* appended;
  bool result;
};

TEST(KvoStrData, NumbersAppendTheirFormattedText) {
  const DoubleCase cases[] = {
      {"%f", 12.5, "12.500000", true},
      {"%.1f", 3.0, "3.0", true},
      {"%g", 0.25, "0.25", true},
      {"[%5.2f]", -1.5, "[-1.50]", true},
      // Longer than 19 characters: the whole text is kept.
      {"%f", 1e12, "1000000000000.000000", true},
      {"%f", -1e11, "-100000000000.000000", true},
      {"", 1.0, "***", false},
      {nullptr, 1.0, "***", false},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.format ? c.format : "(null)");
    KvoStr string("x=");
    // A warning is set beforehand to show that appending a number clears it. That holds for the
    // rows returning false too, so only the return value and the asterisks tell of a bad format.
    string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    EXPECT_EQ(string.pasteIn(c.number, c.format), c.result);
    const std::string expected = std::string("x=") + c.appended;
    EXPECT_EQ(text(string), expected);
    EXPECT_EQ(string.storage(), expected.size() + 1);
    expectCodes(string, KVCC_OK, 0);
  }
}

TEST(KvoStrData, VeryLongNumberTextIsKeptWhole) {
  KvoStr huge;
  EXPECT_TRUE(huge.pasteIn(1e300, "%f"));
  const std::string hugeText = text(huge);
  // 1e300 has 301 digits before the point; the point and six decimals make 308.
  ASSERT_EQ(hugeText.size(), 308u);
  // Only the leading digits are compared, because 1e300 has no exact double and later digits are
  // not all zero.
  EXPECT_EQ(hugeText.substr(0, 17), "10000000000000000");
  EXPECT_EQ(hugeText.substr(301), ".000000");
  EXPECT_EQ(hugeText.find_first_not_of("0123456789"), 301u);
  EXPECT_EQ(huge.storage(), 309u);

  KvoStr wide("<");
  EXPECT_TRUE(wide.pasteIn(1.5, "%400f"));
  wide += ">";
  const std::string wideText = text(wide);
  ASSERT_EQ(wideText.size(), 402u);
  // The eight characters of 1.500000 are padded to 400 with 392 blanks. After "<" at index 0 these
  // fill 1 to 392, so the number starts at 393; the search starts at 1 to pass the "<".
  EXPECT_EQ(wideText.find_first_not_of(' ', 1), 393u);
  EXPECT_EQ(wideText.substr(393), "1.500000>");
}

struct LongCase {
  long number;
  const char* appended;
};

TEST(KvoStrData, LongsAppendInDecimal) {
  // The limits are those of a 32-bit long, so the rows fit wherever long is at least that wide.
  // The lowest is written as a subtraction because 2147483648 alone would not fit such a long.
  const LongCase cases[] = {
      {-123, "-123"}, {0, "0"}, {2147483647L, "2147483647"}, {-2147483647L - 1, "-2147483648"},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.appended);
    KvoStr string("n");
    EXPECT_TRUE(string.pasteIn(c.number));
    EXPECT_EQ(text(string), std::string("n") + c.appended);
    // One byte for the "n" and one for the terminator.
    EXPECT_EQ(string.storage(), std::strlen(c.appended) + 2);
  }
}

TEST(KvoStrData, NumberOperatorsAppendOrCopy) {
  KvoStr string("a");
  string += 12.5;
  string += 7L;
  string += 5;
  // The double brings six decimals, "12.500000", and the 7 and 5 follow directly with no
  // separator.
  EXPECT_EQ(text(string), "a12.50000075");

  const KvoStr base("b");
  const KvoStr withDouble = base + 0.5;
  const KvoStr withLong = base + -3L;
  const KvoStr withInt = base + 42;
  EXPECT_EQ(text(withDouble), "b0.500000");
  EXPECT_EQ(text(withLong), "b-3");
  EXPECT_EQ(text(withInt), "b42");
  EXPECT_EQ(withInt.storage(), 4u);
  EXPECT_EQ(text(base), "b");
  EXPECT_EQ(text(KvoStr() + 1L), "1");
}

// The scanned count includes leading white space and the sign: "  -42abc" gives 2 + 1 + 2 = 5. The
// rest is what cutOut leaves behind.
struct ScanCase {
  const char* text;
  unsigned scanned;
  long number; // 99 where the number must stay unchanged
  const char* rest;
};

TEST(KvoStrData, NumbersAreReadWithAStrictScan) {
  const ScanCase cases[] = {
      {"  -42abc", 5, -42, "abc"},
      {"\t7", 2, 7, ""},
      {"+15 x", 3, 15, " x"},
      {"007x", 3, 7, "x"},
      {"12 34", 2, 12, " 34"},
      {" \t 0", 4, 0, ""},
      {"-0", 2, 0, ""},
      // Beyond the range of long: the nearest end of it.
      {"99999999999999999999999", 23, LONG_MAX, ""},
      {"-99999999999999999999999", 24, LONG_MIN, ""},
      // No digits after the white space and sign: nothing is read.
      {"+", 0, 99, "+"},
      {"abc", 0, 99, "abc"},
      {"", 0, 99, ""},
      {nullptr, 0, 99, ""},
      {"\n7", 0, 99, "\n7"},
      {"\r7", 0, 99, "\r7"},
      {"- 5", 0, 99, "- 5"},
      {"+-5", 0, 99, "+-5"},
      {"   ", 0, 99, "   "},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // Each row runs twice: copyOut reads from a const string and leaves the text whole, then
    // cutOut scans the same text and removes what it read.
    const KvoStr source(c.text);
    long number = 99;
    EXPECT_EQ(source.copyOut(number), c.scanned);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(text(source), c.text ? c.text : "");

    KvoStr string(c.text);
    long cutNumber = 99;
    EXPECT_EQ(string.cutOut(cutNumber), c.scanned);
    EXPECT_EQ(cutNumber, c.number);
    EXPECT_EQ(text(string), c.rest);
    // Storage is checked only when something was cut, as it then fits the rest exactly: "12 34"
    // leaves " 34" in 4 bytes, and a string used up entirely owns none.
    if (c.scanned > 0) {
      EXPECT_EQ(string.storage(), c.rest[0] == '\0' ? 0u : std::strlen(c.rest) + 1);
    }
  }
}

TEST(KvoStrData, CuttingANumberRebuildsTheString) {
  KvoStr string("1,2");
  // The warning must be gone after the cut, since the string is rebuilt from its rest.
  string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  long number = 0;
  EXPECT_EQ(string.cutOut(number), 1u);
  EXPECT_EQ(number, 1);
  expectCodes(string, KVCC_OK, 0);
}

// A message whose data is the given bytes, with the data pointer at offset.
void fill(KvoMsg& message, const char* bytes, unsigned count, unsigned offset, const char* format) {
  // A failed ASSERT here leaves only this helper, so the calling test would carry on with a
  // half-prepared message.
  ASSERT_TRUE(message.write(count, bytes));
  ASSERT_TRUE(message.setDataOffset(offset));
  ASSERT_TRUE(message.setFormat(format));
}

TEST(KvoStrData, WritingReplacesTheMessageData) {
  KvoMsg message;
  // The old data is longer than the new and its pointer stands at 4, so appending, or writing at
  // the pointer, would show in the length and offset checked below.
  fill(message, "previous data", 13, 4, "        ");
  message.setEncoding(273);
  message.setCharacterSet(819);
  KvoStr string("hello");
  ASSERT_TRUE(string.copyOut(message));
  EXPECT_EQ(message.messageLength(), 5u);
  EXPECT_EQ(message.dataOffset(), 5u);
  EXPECT_EQ(std::string(message.bufferPointer(), 5), "hello");
  EXPECT_TRUE(message.formatIs("KVSTR   "));
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  expectCodes(string, KVCC_OK, 0);
}

TEST(KvoStrData, WritingAnEmptyStringLeavesNoData) {
  for (const char* source : {static_cast<const char*>(nullptr), "\0"}) {
    KvoMsg message;
    fill(message, "abc", 3, 3, "        ");
    KvoStr string;
    // The null source goes in with count 0, the other as a single NUL byte. Here that NUL yields
    // an empty text, not the full stop that pasteIn would make of it.
    ASSERT_TRUE(string.set(source, source ? 1 : 0));
    ASSERT_TRUE(string.copyOut(message));
    EXPECT_EQ(message.messageLength(), 0u);
    EXPECT_TRUE(message.formatIs("KVSTR   "));
    EXPECT_EQ(message.encoding(), 546);
    EXPECT_EQ(message.characterSet(), 0);
  }
}

TEST(KvoStrData, WritingIntoATooSmallBufferTakesTheMessagesCodes) {
  char buffer[4];
  KvoMsg message;
  ASSERT_TRUE(message.useEmptyBuffer(buffer, sizeof buffer));
  KvoStr string("hello");
  // Five characters cannot fit in the four bytes supplied. The message fails first and the string
  // takes over its codes, so both report the same reason.
  EXPECT_FALSE(message.writeItem(string));
  expectCodes(string, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  expectCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  EXPECT_EQ(message.messageLength(), 0u);
}

// The count is explicit because the data may hold NULs; storage is what a fresh string needs.
struct ReadCase {
  const char* name;
  const char* data;
  unsigned count;
  unsigned offset;
  const char* text;
  unsigned storage;
};

TEST(KvoStrData, ReadingTakesTheRestOfTheData) {
  // Text ends at the first NUL, but storage is sized by all bytes read: "ab\0cd" needs 5 + 1 = 6.
  // A NUL in last place serves as the terminator, so "abc\0" needs 4, not 5.
  const ReadCase cases[] = {
      {"text", "hello", 5, 0, "hello", 6},
      {"NUL inside", "ab\0cd", 5, 0, "ab", 6},
      {"NUL last", "abc\0", 4, 0, "abc", 4},
      {"from the middle", "skip:rest", 9, 5, "rest", 5},
      {"one byte", "z", 1, 0, "z", 2},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    KvoMsg message;
    fill(message, c.data, c.count, c.offset, "KVSTR   ");
    KvoStr string("previous");
    ASSERT_TRUE(string.pasteIn(message));
    EXPECT_EQ(text(string), c.text);
    // "previous" already owns 9 bytes, which are kept for shorter data.
    EXPECT_EQ(string.storage(), c.storage > 9 ? c.storage : 9u) << "storage only grows";
    // The whole rest counts as read, including bytes behind a NUL that never reach the text.
    EXPECT_EQ(message.dataLength(), 0u);
    expectCodes(string, KVCC_OK, 0);

    // The first message has no data left, so a second one is filled to see the exact storage of a
    // string that owned none.
    KvoMsg again;
    fill(again, c.data, c.count, c.offset, "KVSTR   ");
    KvoStr fresh;
    ASSERT_TRUE(again.readItem(fresh));
    EXPECT_EQ(text(fresh), c.text);
    EXPECT_EQ(fresh.storage(), c.storage);
  }
}

TEST(KvoStrData, ReadingAtTheEndLeavesTheString) {
  KvoMsg message;
  fill(message, "abc", 3, 3, "KVSTR   ");
  KvoStr string("keep");
  // With no data left the read succeeds and changes nothing, so a true result does not prove that
  // text arrived.
  EXPECT_TRUE(string.pasteIn(message));
  EXPECT_EQ(text(string), "keep");
  EXPECT_EQ(string.storage(), 5u);

  KvoMsg empty;
  ASSERT_TRUE(empty.setFormat("KVSTR   "));
  EXPECT_TRUE(string.pasteIn(empty));
  EXPECT_EQ(text(string), "keep");
}

TEST(KvoStrData, ReadingAnotherFormatFails) {
  // The comparison covers case and the characters after "KVSTR". A refused read moves neither the
  // data pointer nor the message's codes, so the item can still be read as something else.
  for (const char* format : {"        ", "KVSTRX  ", "KVTRIG  ", "kvstr   "}) {
    SCOPED_TRACE(format);
    KvoMsg message;
    fill(message, "hello", 5, 1, format);
    KvoStr string("keep");
    EXPECT_FALSE(string.pasteIn(message));
    expectCodes(string, KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    EXPECT_EQ(text(string), "keep");
    EXPECT_EQ(message.dataOffset(), 1u);
    expectCodes(message, KVCC_OK, 0);
  }
}

TEST(KvoStrData, WrittenStringReadsBack) {
  KvoMsg message;
  KvoStr written("round trip");
  ASSERT_TRUE(message.writeItem(written));
  // Writing leaves the data pointer behind the text; without going back to 0 the read would
  // succeed and deliver nothing.
  ASSERT_TRUE(message.setDataOffset(0));
  KvoStr read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_EQ(read.compare(written), 0);
  EXPECT_EQ(read.storage(), 11u);
}

TEST(KvoStrData, StorageFailureWhileAppendingEmptiesTheString) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  // Each run must return false. Rows whose operator yields no bool return it themselves, leaving
  // the codes and storage as the real check. Failed byte operations end in KVCC_FAILED, failed
  // number appends in KVCC_WARNING.
  struct Case {
    const char* name;
    bool (*run)(KvoStr& string);
    long completion;
  } cases[] = {
      {"bytes", [](KvoStr& s) { return s.pasteIn("xyz", 3); }, KVCC_FAILED},
      {"from bytes", [](KvoStr& s) { s = KvoStr("xyz", 3); return false; }, KVCC_FAILED},
      {"double", [](KvoStr& s) { return s.pasteIn(1.5, "%f"); }, KVCC_WARNING},
      {"long number text", [](KvoStr& s) { return s.pasteIn(1e300, "%f"); }, KVCC_WARNING},
      {"long", [](KvoStr& s) { return s.pasteIn(7L); }, KVCC_WARNING},
      {"+= double", [](KvoStr& s) { s += 1.5; return false; }, KVCC_WARNING},
      {"+= int", [](KvoStr& s) { s += 5; return false; }, KVCC_WARNING},
      {"+ long", [](KvoStr& s) { s = s + 5L; return false; }, KVCC_WARNING},
      {"+ double", [](KvoStr& s) { s = s + 0.5; return false; }, KVCC_WARNING},
      {"cutOut number rest", [](KvoStr& s) {
         // Failure is switched off while "12ab" is built and armed again for the cut, so that the
         // allocation that fails is the one for the rest, "ab".
         kvoi_test::failNthAllocation(0);
         s = KvoStr("12ab");
         long number = 0;
         kvoi_test::failNthAllocation(1);
         // True here means a wrong scan, to suit the common check for false: the count 2 and the
         // number 12 are delivered even though the rest is lost.
         return s.cutOut(number) != 2 || number != 12;
       }, KVCC_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvoStr string("abc");
    bool result = true;
    {
      // The failure lasts only for this block, which also holds the check that an allocation
      // really failed; otherwise a run that allocates nothing would go unnoticed.
      kvoi_test::FailingAllocation fail(1);
      result = c.run(string);
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_FALSE(result);
    expectCodes(string, c.completion, KVRC_OUT_OF_STORAGE);
    EXPECT_EQ(string.storage(), 0u);
  }
}

TEST(KvoStrData, WritingToABufferThatCannotGrowTakesTheMessagesCodes) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  KvoStr string("hello");
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(string.copyOut(message));
  }
  expectCodes(string, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  // Unlike a failed append, a failed write costs the string only its codes, not its text.
  EXPECT_EQ(text(string), "hello");
  EXPECT_EQ(message.messageLength(), 0u);
}

TEST(KvoStrData, StorageFailureWhileReadingLeavesTheData) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  fill(message, "hello", 5, 0, "KVSTR   ");
  KvoStr string("abc");
  {
    kvoi_test::FailingAllocation fail(1);
    // "hello" needs 6 bytes and "abc" owns 4, so the read has to allocate. The string is emptied,
    // but the data pointer stays put.
    EXPECT_FALSE(string.pasteIn(message));
  }
  expectCodes(string, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(string.storage(), 0u);
  EXPECT_EQ(message.dataOffset(), 0u);
  EXPECT_EQ(message.dataLength(), 5u);
  expectCodes(message, KVCC_OK, 0);

  // The same message can therefore be read again in full once storage is available.
  ASSERT_TRUE(string.pasteIn(message));
  EXPECT_EQ(text(string), "hello");
}

} // namespace
