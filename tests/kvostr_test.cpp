/*
 * Runs the string class's operations over small tables of inputs and compares the text, the exact
 * storage size and the completion and reason codes they leave. Storage is checked apart from the
 * text because a string can be empty and still own bytes, and because some operations rebuild the
 * string while others edit it in place. Where it matters whether an operation copied, moved or
 * kept a block, the test compares the storage's address before and after. The storage failure
 * tests arm a counter that makes a chosen allocation fail, so their inputs have to be built before
 * the counter is armed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::text;

// A string without storage: the state of every empty result.
void expectNoStorage(const KvoStr& string) {
  // An empty text alone would not prove this state: KvoStr('\0') also has length 0 but owns 2
  // bytes. The size and the null pointer together tell the two apart.
  EXPECT_EQ(string.storage(), 0u);
  EXPECT_EQ(static_cast<const char*>(string), nullptr);
  EXPECT_EQ(string.length(), 0u);
}

// Kept first in this file: its threads are the first in the process to reach
// copyOut(char*, ...), so they also race to create the library-wide lock.
//
// Writer threads truncate and fail through the fixed-width writer that reports
// into the library-wide pair, as the fixed-width setters of every class do,
// without the lock. Reader threads copy strings out and must see exactly the
// outcome of their own copy each time. Under ThreadSanitizer, a pair shared
// without the lock shows up as a race even when no outcome happens to mix.
TEST(KvoStrThreads, CopyOutReportsOnlyItsOwnOutcome) {
  constexpr int kReaders = 4;
  constexpr int kWriters = 4;
  constexpr int kRounds = 2000;
  // A start barrier of 8: each thread takes one off and spins until the count is 0. It must equal
  // the number of threads started below, or they spin forever.
  std::atomic<int> waiting{kReaders + kWriters};
  std::atomic<int> wrongOutcomes{0};
  auto startTogether = [&waiting] {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
      std::this_thread::yield();
    }
  };

  std::vector<std::thread> threads;
  for (int reader = 0; reader < kReaders; ++reader) {
    // The thread bodies hold references to this test's locals, so the threads have to be joined
    // before the test returns.
    threads.emplace_back([&] {
      startTogether();
      KvoStr fits("abc");
      KvoStr tooLong("abcdefghij");
      // Eight bytes hold "abc" with padding but cut the ten characters of tooLong, which gives the
      // two outcomes the reader alternates between.
      char field[8];
      for (int round = 0; round < kRounds; ++round) {
        // Alternating makes the expected reason change on every round, so an outcome left over
        // from the reader's previous copy would be counted as wrong too.
        KvoStr& string = round % 2 == 0 ? fits : tooLong;
        const long expectedReason = round % 2 == 0 ? KVRC_NONE : KVRC_DATA_TRUNCATED;
        // A truncated copy still returns true; only the reason tells it from one that fits.
        // Mismatches are summed in an atomic and judged once after the join.
        if (!string.copyOut(field, sizeof field, ' ') || string.reasonCode() != expectedReason) {
          wrongOutcomes.fetch_add(1);
        }
      }
    });
  }
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&] {
      startTogether();
      char field[4];
      for (int round = 0; round < kRounds; ++round) {
        // The two calls leave different outcomes in the shared pair: a truncation, as 8 characters
        // go into 4 bytes, and then a null pointer failure, a reason that no reader ever expects.
        EXPECT_TRUE(KvoStr::copy(field, sizeof field, "overlong", ' '));
        EXPECT_FALSE(KvoStr::copy(nullptr, sizeof field, "abc", ' '));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrongOutcomes.load(), 0);
}

// One way to construct a string. The function pointer delays construction until the loop runs it,
// so a failure is reported under the case's name.
struct ConstructionCase {
  const char* name;
  KvoStr (*make)();
  const char* text;
  // Bytes owned, terminator included; 0 means no storage at all.
  unsigned storage;
};

// Storage is the text plus its terminator, so "abc" takes 4. Empty and null texts take none, but a
// single character takes 2 even when it is NUL, which leaves an empty text with storage.
TEST(KvoStr, ConstructionSizesStorageExactly) {
  const ConstructionCase cases[] = {
      {"default", [] { return KvoStr(); }, "", 0},
      {"empty text", [] { return KvoStr(""); }, "", 0},
      {"null text", [] { return KvoStr(static_cast<const char*>(nullptr)); }, "", 0},
      {"text", [] { return KvoStr("abc"); }, "abc", 4},
      {"character", [] { return KvoStr('x'); }, "x", 2},
      {"NUL character", [] { return KvoStr('\0'); }, "", 2},
  };
  for (const ConstructionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KvoStr string = c.make();
    EXPECT_EQ(text(string), c.text);
    EXPECT_EQ(string.length(), std::strlen(c.text));
    EXPECT_EQ(string.storage(), c.storage);
    // Against an empty string the result is exactly 1 for any text with characters, and 0 for an
    // empty one whether or not it owns storage.
    EXPECT_EQ(string.compare(KvoStr()), c.text[0] == '\0' ? 0 : 1);
    expectCodes(string, KVCC_OK, 0);
  }
}

// A string whose storage holds bytes behind its terminator.
KvoStr withSpareBytes() {
  KvoStr string;
  // The five bytes already contain a NUL at index 2, so no terminator is added: storage is 5 while
  // the text is "ab".
  EXPECT_TRUE(string.set("ab\0cd", 5));
  // Codes that differ from those of a new string let the tests see whether an operation carries
  // them over, resets them or leaves them.
  string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  return string;
}

TEST(KvoStr, CopiesTakeTheWholeStorageAndTheCodes) {
  const KvoStr source = withSpareBytes();
  const KvoStr constructed(source);
  KvoStr assigned("previous");
  assigned = source;
  const KvoStr* const copies[] = {&constructed, &assigned};
  for (const KvoStr* copy : copies) {
    ASSERT_EQ(copy->storage(), 5u);
    // Compares all five bytes, since a text comparison would stop at the NUL and miss a copy that
    // dropped "cd".
    EXPECT_EQ(std::memcmp(static_cast<const char*>(*copy), "ab\0cd", 5), 0);
    expectCodes(*copy, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  }
}

TEST(KvoStr, AssignCopiesTheStorageButNotTheCodes) {
  KvoStr target("previous");
  // The target's codes differ both from the source's warning and from OK, so the check below rules
  // out copying them as well as resetting them.
  target.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_TRUE(target.assign(withSpareBytes()));
  EXPECT_EQ(text(target), "ab");
  EXPECT_EQ(target.storage(), 5u);
  expectCodes(target, KVCC_FAILED, KVRC_NULL_POINTER);

  // Assigning a string without storage releases the target's block instead of keeping an empty
  // text in it.
  EXPECT_TRUE(target.assign(KvoStr()));
  expectNoStorage(target);
}

// The block must survive at the same address. Releasing the target's storage before reading the
// source would destroy the text here, as both are one object.
TEST(KvoStr, AssigningToItselfChangesNothing) {
  KvoStr string = withSpareBytes();
  const char* storage = string;
  EXPECT_TRUE(string.assign(string));
  KvoStr& alias = string;
  string = alias;
  EXPECT_EQ(static_cast<const char*>(string), storage);
  EXPECT_EQ(string.storage(), 5u);
  expectCodes(string, KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

// The equal addresses show that the block itself changes owner. The source must be left without
// storage, or two strings would own the same block.
TEST(KvoStr, MovingHandsOverStorageAndCodes) {
  KvoStr source = withSpareBytes();
  const char* storage = source;
  KvoStr moved(std::move(source));
  EXPECT_EQ(static_cast<const char*>(moved), storage);
  EXPECT_EQ(moved.storage(), 5u);
  expectCodes(moved, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  expectNoStorage(source);

  KvoStr target("previous");
  target = std::move(moved);
  EXPECT_EQ(static_cast<const char*>(target), storage);
  expectCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  expectNoStorage(moved);
}

// A requested size in bytes and what is left of "abcdef" under it.
struct StorageCase {
  unsigned size;
  const char* text;
};

// The size counts the terminator, so 4 keeps three characters, "abc", and 1 keeps only the
// terminator. Size 0 gives up the storage. Cutting the text this way is not reported as a
// truncation: the codes stay OK.
TEST(KvoStr, SetStorageCarriesTheTextOverAndCutsIt) {
  const StorageCase cases[] = {
      {7, "abcdef"}, {10, "abcdef"}, {4, "abc"}, {1, ""}, {0, ""},
  };
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.size);
    KvoStr string("abcdef");
    EXPECT_TRUE(string.setStorage(c.size));
    EXPECT_EQ(string.storage(), c.size);
    EXPECT_EQ(text(string), c.text);
    expectCodes(string, KVCC_OK, 0);
  }
  KvoStr none;
  EXPECT_TRUE(none.setStorage(3));
  EXPECT_EQ(none.storage(), 3u);
  EXPECT_EQ(text(none), "");
  // Storage obtained without a previous text is filled with NULs throughout, not just ended by one
  // at the front.
  EXPECT_EQ(std::memcmp(static_cast<const char*>(none), "\0\0\0", 3), 0);
}

TEST(KvoStr, SetStorageToTheSameSizeKeepsTheStorage) {
  KvoStr string("abc");
  const char* storage = string;
  // "abc" already owns 4 bytes, so this request must not replace the block; pointers into it stay
  // valid.
  EXPECT_TRUE(string.setStorage(4));
  EXPECT_EQ(static_cast<const char*>(string), storage);
}

// Bytes and a count handed to set(), with the text and storage expected from them.
struct SetCase {
  const char* bytes;
  unsigned count;
  const char* text;
  unsigned storage;
};

// A terminator is added only if the counted bytes hold no NUL: "abc" with 3 needs 4 bytes, while
// "ab\0cd" with 5 stays at 5 and keeps what follows the NUL. A count of 0 leaves no storage, and a
// null pointer is then allowed.
TEST(KvoStr, SetEndsTheTextAtTheFirstNul) {
  const SetCase cases[] = {
      {"ab\0cd", 5, "ab", 5},
      {"abc", 3, "abc", 4},
      {"abcdef", 2, "ab", 3},
      {"\0bc", 3, "", 3},
      {"abc", 0, "", 0},
      {nullptr, 0, "", 0},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.count);
    KvoStr string("previous text");
    EXPECT_TRUE(string.set(c.bytes, c.count));
    EXPECT_EQ(text(string), c.text);
    EXPECT_EQ(string.storage(), c.storage);
    expectCodes(string, KVCC_OK, 0);
  }
}

// A null source with a count is rejected before the old text is touched, so the failure shows in
// the codes alone.
TEST(KvoStr, SetFromNullFailsAndChangesNothing) {
  KvoStr string("abc");
  EXPECT_FALSE(string.set(nullptr, 3));
  expectCodes(string, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(text(string), "abc");
  EXPECT_EQ(string.storage(), 4u);
}

// The source lies inside the block being replaced. Three bytes from offset 2 shrink the storage
// from 7 to 4, so they must be copied out before the old block is released.
TEST(KvoStr, SetTakesBytesFromItsOwnStorage) {
  KvoStr resized("abcdef");
  EXPECT_TRUE(resized.set(static_cast<const char*>(resized) + 2, 3));
  EXPECT_EQ(text(resized), "cde");
  EXPECT_EQ(resized.storage(), 4u);

  // Needs storage of the size it has: the bytes move within it.
  KvoStr sameSize;
  ASSERT_TRUE(sameSize.set("\0abcd", 5));
  // Four bytes without a NUL need 4 + 1 = 5, the size already owned. Source and destination then
  // overlap, shifted by one byte, so the copy must cope with overlapping ranges.
  EXPECT_TRUE(sameSize.set(static_cast<const char*>(sameSize) + 1, 4));
  EXPECT_EQ(text(sameSize), "abcd");
  EXPECT_EQ(sameSize.storage(), 5u);
}

struct SubstringCase {
  unsigned offset;
  unsigned count;
  const char* text;
};

// A count of 0 means the rest of the text. A range past the end gives an empty string rather than
// a shortened piece: offset 4 with count 3 reaches 7 in a text of 6. In 32 bits, UINT_MAX + 2
// would wrap to 1 and look valid. An empty result is no error, so the codes stay OK.
TEST(KvoStr, SubstringsAreNotClamped) {
  const SubstringCase cases[] = {
      {2, 3, "cde"}, {2, 0, "cdef"}, {0, 0, "abcdef"}, {0, 6, "abcdef"}, {5, 1, "f"},
      {6, 0, ""},    {7, 0, ""},     {4, 3, ""},       {0, 7, ""},       {6, 1, ""},
      // offset + count beyond 32 bits must not wrap round into range
      {UINT_MAX, 2, ""}, {2, UINT_MAX, ""},
  };
  const KvoStr string("abcdef");
  for (const SubstringCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.count));
    const KvoStr part = string(c.offset, c.count);
    EXPECT_EQ(text(part), c.text);
    EXPECT_EQ(part.storage(), c.text[0] == '\0' ? 0u : std::strlen(c.text) + 1);
    expectCodes(part, KVCC_OK, 0);
  }
}

TEST(KvoStr, SubstringOfAStringWithoutStorageIsEmpty) {
  expectNoStorage(KvoStr()(0, 0));
  expectNoStorage(KvoStr()(0, 1));
}

// Joins its two arguments and takes nothing from the object it is called on. The second argument
// counts by its text, not its 5 bytes of storage, so the result needs 2 + 2 + 1 = 5. Its warning
// is not passed on either. Two empty texts give no storage, even though KvoStr('\0') owns some.
TEST(KvoStr, ConcatenationSizesExactlyAndIgnoresItsObject) {
  const KvoStr unused("unused");
  const KvoStr joined = unused.concatenate(KvoStr("ab"), withSpareBytes());
  EXPECT_EQ(text(joined), "abab");
  EXPECT_EQ(joined.storage(), 5u);
  expectCodes(joined, KVCC_OK, 0);
  expectNoStorage(unused.concatenate(KvoStr(), KvoStr('\0')));
}

// Null, "" and '\0' on the right add nothing, and the result is sized by its text alone.
TEST(KvoStr, PlusOperatorsJoinTexts) {
  const KvoStr ab("ab");
  struct Case {
    KvoStr result;
    const char* text;
  } cases[] = {
      {ab + KvoStr("cd"), "abcd"},
      {ab + 'c', "abc"},
      {ab + '\0', "ab"},
      {ab + "cd", "abcd"},
      {ab + static_cast<const char*>(nullptr), "ab"},
      {ab + "", "ab"},
      {KvoStr() + "cd", "cd"},
      {KvoStr() + KvoStr(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text(c.result), c.text);
    EXPECT_EQ(c.result.storage(), c.text[0] == '\0' ? 0u : std::strlen(c.text) + 1);
    expectCodes(c.result, KVCC_OK, 0);
  }
  EXPECT_EQ(text(ab), "ab");
}

// The new text starts at the old terminator, so the spare "cd" behind it is lost rather than
// brought back, and the warning set on the string is cleared. After 'e', "fg" and the null text,
// seven characters need 8 bytes.
TEST(KvoStr, AppendingRebuildsTheStringAndItsCodes) {
  KvoStr string = withSpareBytes();
  string += "cd";
  EXPECT_EQ(text(string), "abcd");
  EXPECT_EQ(string.storage(), 5u);
  expectCodes(string, KVCC_OK, 0);
  string += 'e';
  string += KvoStr("fg");
  string += static_cast<const char*>(nullptr);
  EXPECT_EQ(text(string), "abcdefg");
  EXPECT_EQ(string.storage(), 8u);
  // The right operand is the string being rebuilt, so its text has to be read before the old
  // storage goes.
  string += string;
  EXPECT_EQ(text(string), "abcdefgabcdefg");
}

// The string starts with 2 bytes of storage behind an empty text. Appending nothing still rebuilds
// it, and an empty result owns no storage.
TEST(KvoStr, AppendingTwoEmptyStringsLeavesNoStorage) {
  KvoStr string('\0');
  string += KvoStr();
  expectNoStorage(string);
  string += '\0';
  expectNoStorage(string);
}

// Two texts, either of which may be null, and the sign their comparison must have.
struct CompareCase {
  const char* left;
  const char* right;
  int sign;
};

// A null text equals an empty one, and a prefix sorts before the longer text. The byte 0xe9 must
// sort after 'a', which holds only if bytes are compared as unsigned; as a signed char it would be
// negative.
TEST(KvoStr, CompareOrdersEmptyFirstThenByBytes) {
  const CompareCase cases[] = {
      {"", "", 0},     {nullptr, "", 0},  {"", "a", -1},   {nullptr, "a", -1},
      {"a", "", 1},    {"a", nullptr, 1}, {"a", "b", -1},  {"b", "a", 1},
      {"ab", "ab", 0}, {"ab", "abc", -1}, {"\xe9", "a", 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.left ? c.left : "(null)") + " vs " + (c.right ? c.right : "(null)"));
    const short order = KvoStr(c.left).compare(KvoStr(c.right));
    // Reduces the result to -1, 0 or 1, since only its sign is checked here.
    EXPECT_EQ((order > 0) - (order < 0), c.sign);
  }
}

// The operators compare contents as compare() orders them, whichever side
// is a plain text; none of them compares the texts' addresses.
TEST(KvoStr, ComparisonOperatorsCompareContents) {
  const CompareCase cases[] = {
      {"", "", 0},      {nullptr, "", 0}, {nullptr, nullptr, 0}, {"a", nullptr, 1},
      {"a", "b", -1},   {"b", "a", 1},    {"ab", "ab", 0},       {"ab", "abc", -1},
      {"\xe9", "a", 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.left ? c.left : "(null)") + " vs " + (c.right ? c.right : "(null)"));
    const KvoStr left(c.left);
    const KvoStr right(c.right);
    const char* const rightText = c.right;
    const char* const leftText = c.left;
    // One row for string with string, one for string with text and one for text with string. The
    // columns must keep the order of the expected array below, because the two are compared by
    // position.
    const bool results[][6] = {
        {left == right, left != right, left < right, left > right, left <= right, left >= right},
        {left == rightText, left != rightText, left < rightText, left > rightText,
         left <= rightText, left >= rightText},
        {leftText == right, leftText != right, leftText < right, leftText > right,
         leftText <= right, leftText >= right},
    };
    const bool expected[6] = {c.sign == 0, c.sign != 0, c.sign < 0,
                              c.sign > 0,  c.sign <= 0, c.sign >= 0};
    for (const auto& result : results) {
      EXPECT_TRUE(std::equal(result, result + 6, expected));
    }
  }
}

// "x  " keeps its 4 bytes when its blanks are stripped, while KvoStr("x") owns 2. Equality has to
// go by the text and ignore the storage size.
TEST(KvoStr, EqualTextsInOtherStorageAreEqual) {
  EXPECT_TRUE(KvoStr("x") == KvoStr("x"));
  EXPECT_FALSE(KvoStr("x") != KvoStr("x"));
  KvoStr withSpare("x  ");
  withSpare.stripTrailing(' ');
  EXPECT_TRUE(withSpare == KvoStr("x"));

  KvoMsg message;
  message.setPutDate("20261222");
  EXPECT_TRUE(message.putDate() == "20261222");
  EXPECT_TRUE("20261222" == message.putDate());
  EXPECT_FALSE(message.putDate() != "20261222");
  EXPECT_TRUE(message.putDate() < "20261223");
  // Blanks count as characters in a comparison: a new message's format is eight of them and equals
  // a text of exactly eight.
  EXPECT_TRUE(message.format() == "        ");

  // A text with storage but no characters equals a null one.
  KvoStr emptied("abc");
  // A call removes the run of one character only, so "abc" takes three calls from the end.
  // Stripping works in place, which is what leaves storage behind an empty text.
  emptied.stripTrailing('c');
  emptied.stripTrailing('b');
  emptied.stripTrailing('a');
  ASSERT_GT(emptied.storage(), 0u);
  EXPECT_TRUE(emptied == KvoStr());
  EXPECT_TRUE(emptied == static_cast<const char*>(nullptr));
}

// A search in "abcdef" from a given offset, with the value the offset must have afterwards.
struct FindCase {
  const char* pattern;
  unsigned offset;
  bool found;
  unsigned offsetAfter;
};

// A hit moves the offset to the match, and an empty pattern matches anywhere and leaves it alone,
// even at 100. A miss moves it to the first position where the pattern no longer fits, for "xy" 6
// - 2 + 1 = 5, but never backwards: "f" from 6 stays at 6. A pattern one longer than the text
// gives 0.
TEST(KvoStr, FindMovesTheOffsetByItsRules) {
  const FindCase cases[] = {
      {"cd", 0, true, 2},      {"cd", 2, true, 2},      {"cd", 3, false, 5},
      {"", 3, true, 3},        {"", 100, true, 100},    {"xy", 0, false, 5},
      {"ef", 5, false, 5},     {"ef", 4, true, 4},      {"abcdef", 0, true, 0},
      {"abcdefg", 0, false, 0}, {"a", 1, false, 6},     {"f", 5, true, 5},
      {"f", 6, false, 6},      {"a", UINT_MAX, false, UINT_MAX},
  };
  const KvoStr string("abcdef");
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.offset));
    unsigned offset = c.offset;
    EXPECT_EQ(string.find(KvoStr(c.pattern), offset), c.found);
    EXPECT_EQ(offset, c.offsetAfter);
  }
}

TEST(KvoStr, FindWithoutOffsetSearchesFromTheStart) {
  const KvoStr string("abcabd");
  // The search must give up the partial match "ab" at offset 0 and go on to the full one at 3.
  EXPECT_TRUE(string.find(KvoStr("abd")));
  EXPECT_TRUE(string.find(KvoStr()));
  EXPECT_FALSE(string.find(KvoStr("abe")));
  EXPECT_FALSE(KvoStr().find(KvoStr("a")));
  EXPECT_TRUE(KvoStr().find(KvoStr()));
}

// Only the terminator moves, so the address, the 5 bytes of storage and the codes stay as they
// were. A text of blanks alone also keeps its block.
TEST(KvoStr, StripTrailingEndsTheTextInPlace) {
  KvoStr string("ab  ");
  string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  const char* storage = string;
  EXPECT_EQ(string.stripTrailing(' '), 2u);
  EXPECT_EQ(text(string), "ab");
  EXPECT_EQ(static_cast<const char*>(string), storage);
  EXPECT_EQ(string.storage(), 5u);
  expectCodes(string, KVCC_WARNING, KVRC_DATA_TRUNCATED);

  KvoStr blanks("   ");
  EXPECT_EQ(blanks.stripTrailing(' '), 3u);
  EXPECT_EQ(text(blanks), "");
  EXPECT_EQ(blanks.storage(), 4u);
}

// Unlike stripping the end, this builds a new string: storage shrinks to 3 bytes, earlier codes
// are replaced by OK, and a text stripped to nothing gives up its storage.
TEST(KvoStr, StripLeadingRebuildsTheString) {
  KvoStr string("  ab");
  string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_EQ(string.stripLeading(' '), 2u);
  EXPECT_EQ(text(string), "ab");
  EXPECT_EQ(string.storage(), 3u);
  expectCodes(string, KVCC_OK, 0);

  KvoStr blanks("   ");
  EXPECT_EQ(blanks.stripLeading(' '), 3u);
  expectNoStorage(blanks);
}

// A text, the character to strip, and how many of it each end must lose.
struct StripCase {
  const char* text;
  char character;
  unsigned leading;
  unsigned trailing;
};

// Runs inside the text stay, as in "xxaxx" and " a b ". Stripping NUL removes nothing, because the
// terminator is not part of the text.
TEST(KvoStr, StripCountsOnlyTheCharacterAtItsEnd) {
  const StripCase cases[] = {
      {"xxaxx", 'x', 2, 2}, {"abc", ' ', 0, 0}, {"abc", '\0', 0, 0},
      {"", ' ', 0, 0},      {nullptr, ' ', 0, 0}, {" a b ", ' ', 1, 1},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // Two strings from the same text, because each call changes the one it works on.
    KvoStr leading(c.text);
    KvoStr trailing(c.text);
    const unsigned storage = trailing.storage();
    EXPECT_EQ(leading.stripLeading(c.character), c.leading);
    EXPECT_EQ(trailing.stripTrailing(c.character), c.trailing);
    EXPECT_EQ(trailing.storage(), storage);
  }
}

// The byte 0xe9 and '{', which follows 'z' directly in ASCII, must come through unchanged. The
// copy takes the source's codes along, unlike substrings and joined texts, which start with OK.
TEST(KvoStr, UpperCaseChangesOnlyLettersOfACopy) {
  KvoStr string("abc1 z\xe9{");
  string.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  const KvoStr upper = string.upperCase();
  EXPECT_EQ(text(upper), "ABC1 Z\xe9{");
  expectCodes(upper, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_EQ(text(string), "abc1 z\xe9{");
  expectNoStorage(KvoStr().upperCase());
}

// A text and separator with the results of copyOut and cutOut. The two counts are kept apart
// because cutOut may also consume separators behind the token.
struct TokenCase {
  const char* text;
  char separator;
  unsigned copied;
  const char* token;
  unsigned cut;
  const char* rest;
};

// The copied count includes the separators skipped in front: two blanks and "alpha" make 7.
// Cutting at a separator other than a blank also removes the whole run behind the token, so "a,,b"
// cuts 3 and leaves "b". Blanks stay, so "x  y" cuts 1 and leaves "  y". With NUL as separator the
// whole text is one token.
TEST(KvoStr, TokensSkipSeparatorsAndCutByTheirKind) {
  const TokenCase cases[] = {
      {"  alpha beta", ' ', 7, "alpha", 7, " beta"},
      {"x  y", ' ', 1, "x", 1, "  y"},
      {"a,,b", ',', 1, "a", 3, "b"},
      {",,a,b", ',', 3, "a", 4, "b"},
      {"a, b", ',', 1, "a", 2, " b"},
      {"abc", ',', 3, "abc", 3, ""},
      {"abc,", ',', 3, "abc", 4, ""},
      {"abc", '\0', 3, "abc", 3, ""},
      // No token: nothing is copied or cut.
      {"   ", ' ', 0, "keep", 0, "   "},
      {",,", ',', 0, "keep", 0, ",,"},
      {"", ',', 0, "keep", 0, ""},
      {nullptr, ',', 0, "keep", 0, ""},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const KvoStr source(c.text);
    KvoStr token("keep");
    token.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    EXPECT_EQ(source.copyOut(token, c.separator), c.copied);
    EXPECT_EQ(text(token), c.token);
    // A token that is found rebuilds the target and clears its codes. Without one, both its text
    // and its codes must be left as they were.
    if (c.copied > 0) {
      EXPECT_EQ(token.storage(), std::strlen(c.token) + 1);
      expectCodes(token, KVCC_OK, 0);
    } else {
      expectCodes(token, KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }

    KvoStr string(c.text);
    KvoStr cutToken("keep");
    EXPECT_EQ(string.cutOut(cutToken, c.separator), c.cut);
    EXPECT_EQ(text(cutToken), c.token);
    EXPECT_EQ(text(string), c.rest);
    if (c.cut > 0) {
      EXPECT_EQ(string.storage(), c.rest[0] == '\0' ? 0u : std::strlen(c.rest) + 1);
    }
  }
}

TEST(KvoStr, CuttingTokensWalksThroughTheText) {
  KvoStr string("one,two,,three");
  KvoStr token;
  std::vector<std::string> tokens;
  // The loop ends because cutOut returns 0 once no token is left. The cuts are 4, 5 and 5, which
  // use up all 14 characters; the doubled comma goes with "two" and yields no empty token.
  while (string.cutOut(token, ',') > 0) {
    tokens.push_back(text(token));
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
  expectNoStorage(string);
}

// A fixed-width copy: the field's width, the source and pad character, and the bytes and codes
// expected.
struct FieldCase {
  const char* name;
  unsigned width;
  const char* source;
  char pad;
  const char* field; // the width bytes expected
  long completion;
  long reason;
};

// Occurs in no source and is no pad character in the table, so a guard byte that changed must have
// been written by the copy.
constexpr char kGuard = '#';

// The field gets no terminator: eight characters fill a width of 8 completely. Cutting the text is
// a warning and the call still returns true. At width 0 any text counts as cut, while an empty one
// is fine.
TEST(KvoStr, FixedWidthCopiesPadAndTruncate) {
  const FieldCase cases[] = {
      {"fits", 8, "abc", ' ', "abc     ", KVCC_OK, 0},
      {"exact", 8, "abcdefgh", ' ', "abcdefgh", KVCC_OK, 0},
      {"too long", 8, "abcdefghij", ' ', "abcdefgh", KVCC_WARNING, KVRC_DATA_TRUNCATED},
      {"null source", 8, nullptr, ' ', "        ", KVCC_OK, 0},
      {"empty source", 4, "", '\0', "\0\0\0\0", KVCC_OK, 0},
      {"NUL pad", 5, "ab", '\0', "ab\0\0\0", KVCC_OK, 0},
      {"width 0", 0, "abc", ' ', "", KVCC_WARNING, KVRC_DATA_TRUNCATED},
      {"width 0, empty", 0, "", ' ', "", KVCC_OK, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Longer than the widest case, so there is a guard byte to check right behind the field.
    char field[12];
    std::memset(field, kGuard, sizeof field);
    KvoErr error;
    EXPECT_TRUE(KvoStr::copy(field, c.width, c.source, error, c.pad));
    expectCodes(error, c.completion, c.reason);
    // Both sides are built with an explicit length because some expected fields contain NULs.
    EXPECT_EQ(std::string(field, c.width), std::string(c.field, c.width));
    EXPECT_EQ(field[c.width], kGuard) << "nothing is written beyond the width";

    std::memset(field, kGuard, sizeof field);
    KvoStr string(c.source);
    EXPECT_TRUE(string.copyOut(field, c.width, c.pad));
    expectCodes(string, c.completion, c.reason);
    EXPECT_EQ(std::string(field, c.width), std::string(c.field, c.width));
    EXPECT_EQ(field[c.width], kGuard);

    std::memset(field, kGuard, sizeof field);
    EXPECT_TRUE(KvoStr::copy(field, c.width, c.source, c.pad));
    EXPECT_EQ(std::string(field, c.width), std::string(c.field, c.width));
  }
}

// The null destination outranks truncation: ten characters for a width of 8 report the null
// pointer, not the cut. It fails even if there would be only padding to write.
TEST(KvoStr, FixedWidthCopyToNullFailsWheneverThereIsAWidth) {
  const FieldCase cases[] = {
      {"fits", 8, "abc", ' ', nullptr, KVCC_FAILED, KVRC_NULL_POINTER},
      {"too long", 8, "abcdefghij", ' ', nullptr, KVCC_FAILED, KVRC_NULL_POINTER},
      {"pad only", 8, nullptr, ' ', nullptr, KVCC_FAILED, KVRC_NULL_POINTER},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    KvoErr error;
    EXPECT_FALSE(KvoStr::copy(nullptr, c.width, c.source, error, c.pad));
    expectCodes(error, c.completion, c.reason);
    KvoStr string(c.source);
    EXPECT_FALSE(string.copyOut(nullptr, c.width, c.pad));
    expectCodes(string, c.completion, c.reason);
    EXPECT_FALSE(KvoStr::copy(nullptr, c.width, c.source, c.pad));
  }
  // Width 0 has nothing to write, so a null destination is no failure.
  KvoErr error;
  EXPECT_TRUE(KvoStr::copy(nullptr, 0, "", error, ' '));
  expectCodes(error, KVCC_OK, 0);
  EXPECT_TRUE(KvoStr::copy(nullptr, 0, "abc", error, ' '));
  expectCodes(error, KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

// The static copy reports problems into the given error but does not reset it on success, so an
// earlier failure survives later good copies. copyOut differs: it replaces the string's codes on
// every call.
TEST(KvoStr, FixedWidthCopyThatSucceedsLeavesTheCodesAlone) {
  KvoErr error;
  error.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  char field[4];
  EXPECT_TRUE(KvoStr::copy(field, sizeof field, "ab", error, ' '));
  expectCodes(error, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
}

// A field set from text inside itself, as when a field is shifted left.
TEST(KvoStr, FixedWidthCopyFromTextInsideTheField) {
  char field[9] = "xabcdef";
  // The source overlaps the field, and padding bytes 6 and 7 overwrites its 'f' and its
  // terminator. The length must therefore be taken and the six characters moved before any padding
  // is written.
  EXPECT_TRUE(KvoStr::copy(field, 8, field + 1, ' '));
  EXPECT_EQ(std::string(field, 8), "abcdef  ");
}

TEST(KvoStr, CopyOutReportsEachCopyAlone) {
  char field[4];
  KvoStr tooLong("abcdef");
  EXPECT_TRUE(tooLong.copyOut(field, sizeof field, ' '));
  expectCodes(tooLong, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  char wide[8];
  // The same string now fits, and the warning from the copy before must give way to OK.
  EXPECT_TRUE(tooLong.copyOut(wide, sizeof wide, ' '));
  expectCodes(tooLong, KVCC_OK, 0);

  // A truncation reported into the library-wide pair by a field setter does
  // not reach the next copyOut either.
  ASSERT_TRUE(KvoStr::copy(field, sizeof field, "abcdef", ' '));
  KvoStr fits("ab");
  fits.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_TRUE(fits.copyOut(field, sizeof field, '.'));
  expectCodes(fits, KVCC_OK, 0);
  EXPECT_EQ(std::string(field, sizeof field), "ab..");
}

// Each operation that obtains storage, run with that request failing.
struct StorageFailureCase {
  const char* name;
  // Runs the operation and returns the string that must be left empty.
  KvoStr (*run)(bool& result);
  // Expected return value of the operation; it stays true for the cases that do not set it.
  bool result;
  // Warning or failure; the reason is the same for all the cases.
  long completion;
};

// The completion depends on the operation. Building from a text or character and joining texts
// leave a warning; copying, assigning, resizing, substrings, upper case and stripping leave a
// failure. Either way the old text is gone, even where the target held "previous".
TEST(KvoStr, StorageFailureEmptiesTheStringWithReason2071) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const StorageFailureCase cases[] = {
      {"from text", [](bool&) {
         // Counts from this call, so 1 is the next allocation, the one made by the operation under
         // test.
         kvoi_test::failNthAllocation(1);
         return KvoStr("abc");
       }, true, KVCC_WARNING},
      {"from character", [](bool&) {
         kvoi_test::failNthAllocation(1);
         return KvoStr('x');
       }, true, KVCC_WARNING},
      {"copy construction", [](bool&) {
         const KvoStr source("abc");
         kvoi_test::failNthAllocation(1);
         return KvoStr(source);
       }, true, KVCC_FAILED},
      {"operator=", [](bool&) {
         KvoStr target("previous");
         const KvoStr source("abcdef");
         kvoi_test::failNthAllocation(1);
         target = source;
         return target;
       }, true, KVCC_FAILED},
      {"assign", [](bool& result) {
         KvoStr target("previous");
         const KvoStr source("abcdef");
         kvoi_test::failNthAllocation(1);
         result = target.assign(source);
         return target;
       }, false, KVCC_FAILED},
      {"setStorage", [](bool& result) {
         KvoStr target("previous");
         kvoi_test::failNthAllocation(1);
         // "previous" owns 9 bytes, so a size of 20 cannot be met from the present block.
         result = target.setStorage(20);
         return target;
       }, false, KVCC_FAILED},
      {"set", [](bool& result) {
         KvoStr target("previous");
         kvoi_test::failNthAllocation(1);
         result = target.set("abc", 3);
         return target;
       }, false, KVCC_FAILED},
      {"substring", [](bool&) {
         const KvoStr source("abcdef");
         kvoi_test::failNthAllocation(1);
         return source(1, 2);
       }, true, KVCC_FAILED},
      {"upperCase", [](bool&) {
         const KvoStr source("abcdef");
         kvoi_test::failNthAllocation(1);
         return source.upperCase();
       }, true, KVCC_FAILED},
      {"concatenate", [](bool&) {
         const KvoStr first("ab");
         const KvoStr second("cd");
         kvoi_test::failNthAllocation(1);
         return first.concatenate(first, second);
       }, true, KVCC_WARNING},
      {"operator+ string", [](bool&) {
         const KvoStr first("ab");
         const KvoStr second("cd");
         kvoi_test::failNthAllocation(1);
         return first + second;
       }, true, KVCC_WARNING},
      {"operator+ character", [](bool&) {
         const KvoStr first("ab");
         kvoi_test::failNthAllocation(1);
         return first + 'c';
       }, true, KVCC_WARNING},
      {"operator+ text", [](bool&) {
         const KvoStr first("ab");
         kvoi_test::failNthAllocation(1);
         return first + "cd";
       }, true, KVCC_WARNING},
      {"operator+= string", [](bool&) {
         KvoStr target("ab");
         const KvoStr second("cd");
         kvoi_test::failNthAllocation(1);
         target += second;
         return target;
       }, true, KVCC_WARNING},
      {"operator+= character", [](bool&) {
         KvoStr target("ab");
         kvoi_test::failNthAllocation(1);
         target += 'c';
         return target;
       }, true, KVCC_WARNING},
      {"operator+= text", [](bool&) {
         KvoStr target("ab");
         kvoi_test::failNthAllocation(1);
         target += "cd";
         return target;
       }, true, KVCC_WARNING},
      {"stripLeading", [](bool& result) {
         KvoStr target("  ab");
         kvoi_test::failNthAllocation(1);
         // The count of stripped characters is still 2 although the remaining text could not be
         // stored, so only the codes reveal the loss.
         result = target.stripLeading(' ') == 2;
         return target;
       }, true, KVCC_FAILED},
  };
  for (const StorageFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool result = true;
    KvoStr string;
    {
      // Each case arms the failure itself, once its inputs are built.
      kvoi_test::FailingAllocation disarmAtEnd(0);
      string = c.run(result);
      // Confirms that the armed request was really reached; otherwise an operation that allocates
      // nothing would go unnoticed.
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_EQ(result, c.result);
    expectCodes(string, c.completion, KVRC_OUT_OF_STORAGE);
    expectNoStorage(string);
  }
}

// A return of 0 can mean that there is no token or that it could not be stored. The target tells
// them apart: here it is emptied and carries a failure, whereas without a token it is left alone.
TEST(KvoStr, TokenWithoutStorageConsumesNothing) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoStr string("alpha beta");
  KvoStr token("keep");
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_EQ(string.copyOut(token, ' '), 0u);
  }
  expectCodes(token, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectNoStorage(token);

  // Refills the token that the first failure emptied and clears its codes, before the next failure
  // is armed.
  token = KvoStr("keep");
  {
    kvoi_test::FailingAllocation fail(1);
    EXPECT_EQ(string.cutOut(token, ' '), 0u);
  }
  expectCodes(token, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  // The text is not cut unless the token was stored, so nothing is lost and the call can be
  // repeated.
  EXPECT_EQ(text(string), "alpha beta");
  expectCodes(string, KVCC_OK, 0);
}

TEST(KvoStr, CutOutWhoseRestCannotBeStoredEmptiesTheString) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoStr string("alpha,beta");
  KvoStr token;
  {
    // The first allocation stores the token "alpha" and succeeds; the second, for the rest "beta",
    // fails.
    kvoi_test::FailingAllocation fail(2);
    // Five counts the token alone. Had the rest been stored, the comma would be counted as well
    // and the result would be 6.
    EXPECT_EQ(string.cutOut(token, ','), 5u);
  }
  EXPECT_EQ(text(token), "alpha");
  expectCodes(token, KVCC_OK, 0);
  // The failure belongs to the string that lost its rest, not to the token, which is complete with
  // codes OK.
  expectCodes(string, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectNoStorage(string);
}

TEST(KvoStr, FixedWidthWritersNeverAllocate) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoStr string("abc");
  char field[8];
  // Armed after the string has its storage, so from here on a single request for memory would fail
  // and be counted.
  kvoi_test::FailingAllocation fail(1);
  EXPECT_TRUE(string.copyOut(field, sizeof field, ' '));
  EXPECT_TRUE(KvoStr::copy(field, sizeof field, "abc", ' '));
  EXPECT_EQ(string.stripTrailing('c'), 1u);
  // The zero count covers the calls that returned success as well, so an allocation whose failure
  // was quietly absorbed would still show.
  EXPECT_EQ(kvoi_test::allocationsCounted(), 0);
}

} // namespace
