// The string's text operations (numbers, tokens, substrings, searches,
// trimming, upper case) checked against plain models of them, over a table of
// edge texts and many generated ones: texts of blanks, tabs, signs, digit
// runs long enough to overflow a long, separators, letters and bytes above
// 0x7f, with offsets and counts around the text's ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <kvoi/kvostr.hpp>

#include "support/message_fixture.hpp"

namespace {

using kvoi_test::text;

// Blanks and tabs, at most one sign, then digits: their count, and the
// digits' value clamped to the range of long. copyOut(long&) takes nothing
// and leaves the number alone where there is no digit; cutOut(long&) takes
// as much and removes it.
void checkNumber(const KvoStr& string, const std::string& value) {
  std::size_t at = value.find_first_not_of(" \t");
  at = at == std::string::npos ? value.size() : at;
  bool negative = false;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
    negative = value[at] == '-';
    ++at;
  }
  const std::size_t digits = at;
  long expected = 0;
  bool clamped = false;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
    const long digit = value[at] - '0';
    if (!clamped && negative && expected < (LONG_MIN + digit) / 10) {
      clamped = true;
      expected = LONG_MIN;
    } else if (!clamped && !negative && expected > (LONG_MAX - digit) / 10) {
      clamped = true;
      expected = LONG_MAX;
    } else if (!clamped) {
      expected = expected * 10 + (negative ? -digit : digit);
    }
  }
  long number = 12345;
  const unsigned taken = string.copyOut(number);
  if (at == digits) {
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(number, 12345);
  } else {
    EXPECT_EQ(taken, at);
    EXPECT_EQ(number, expected);
  }
  KvoStr cut(string);
  long again = 0;
  EXPECT_EQ(cut.cutOut(again), taken);
  EXPECT_EQ(text(cut), value.substr(taken));
}

// The first token after the leading separators, and what cutting it leaves:
// a blank separator stays in front of the rest, any other is cut with it.
void checkToken(const KvoStr& string, const std::string& value, char separator) {
  const std::size_t skipped = std::min(value.find_first_not_of(separator), value.size());
  const std::size_t end = std::min(value.find(separator, skipped), value.size());
  KvoStr token("unchanged");
  const unsigned consumed = string.copyOut(token, separator);
  if (end == skipped) {
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(text(token), "unchanged");
    return;
  }
  EXPECT_EQ(consumed, end);
  EXPECT_EQ(text(token), value.substr(skipped, end - skipped));
  KvoStr rest(string);
  KvoStr cut;
  std::string left = value.substr(end);
  std::size_t counted = end;
  if (separator != ' ') {
    const std::size_t separators = std::min(left.find_first_not_of(separator), left.size());
    left.erase(0, separators);
    counted += separators;
  }
  EXPECT_EQ(rest.cutOut(cut, separator), counted);
  EXPECT_EQ(text(cut), text(token));
  EXPECT_EQ(text(rest), left);
}

// A substring is the whole rest for a count of 0, the piece where it lies
// within the text, and empty otherwise; the piece is found where the text
// first holds it; upper case changes a to z alone; trimming removes the runs
// of one character at either end, the trailing one in place.
void checkPieces(const KvoStr& string, const std::string& value, unsigned offset,
                 unsigned count) {
  const unsigned size = static_cast<unsigned>(value.size());
  const std::string piece = text(string(offset, count));
  if (count == 0 && offset <= size) {
    EXPECT_EQ(piece, value.substr(offset));
  } else if (count > 0 && offset + count <= size) {
    EXPECT_EQ(piece, value.substr(offset, count));
  } else {
    EXPECT_EQ(piece, "");
  }
  unsigned found = 0;
  EXPECT_TRUE(string.find(KvoStr(piece.c_str()), found));
  EXPECT_EQ(found, piece.empty() ? 0 : value.find(piece));

  std::string upper = value;
  for (char& character : upper) {
    character = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
  }
  EXPECT_EQ(text(string.upperCase()), upper);

  const char trimmed = value.empty() ? ' ' : value[0];
  KvoStr leading(string);
  const std::size_t lead = std::min(value.find_first_not_of(trimmed), value.size());
  EXPECT_EQ(leading.stripLeading(trimmed), lead);
  EXPECT_EQ(text(leading), value.substr(lead));
  KvoStr trailing(string);
  const std::size_t keep = value.find_last_not_of(trimmed) + 1;
  EXPECT_EQ(trailing.stripTrailing(trimmed), value.size() - keep);
  EXPECT_EQ(text(trailing), value.substr(0, keep));
  EXPECT_EQ(trailing.storage(), string.storage());
}

// Every model over one string, with a separator from its middle and the
// substring bounds given.
void checkAll(const KvoStr& string, unsigned offset, unsigned count) {
  const std::string value = text(string);
  checkNumber(string, value);
  checkToken(string, value, ' ');
  checkToken(string, value, value.empty() ? ',' : value[value.size() / 2]);
  checkPieces(string, value, offset, count);
}

TEST(KvoStrModel, EdgeTextsFollowTheModels) {
  const std::string numbers[] = {
      "", " ", "\t", "+", "-", " -", "0", "-0", "+7x", " \t 42 rest", "--1", "+-1", "1-",
      "2147483647", "2147483648", "-2147483648", "-2147483649",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "99999999999999999999999", "-99999999999999999999999",
      "0000000000000000000000012", ",,a,,b,,", "a b  c", "  lead and trail  ", "\xe9\xff abc",
  };
  for (const std::string& value : numbers) {
    SCOPED_TRACE(value);
    const KvoStr string(value.c_str());
    const unsigned size = static_cast<unsigned>(value.size());
    for (unsigned offset : {0u, 1u, size / 2, size, size + 1}) {
      for (unsigned count : {0u, 1u, size, size + 1}) {
        checkAll(string, offset, count);
      }
    }
  }
  SCOPED_TRACE("no storage");
  checkAll(KvoStr(), 0, 0);
  checkAll(KvoStr(), 1, 1);
}

TEST(KvoStrModel, GeneratedTextsFollowTheModels) {
  // Weighted towards what the number and token rules look at.
  const std::string alphabet = "    \t\t++--0123456789012345678901234567890123,,;;abcxyzABCXYZ"
                               "\x7f\x80\xe9\xff";
  std::mt19937 random(20261225);
  for (int round = 0; round < 20000 && !::testing::Test::HasFailure(); ++round) {
    const std::size_t length = random() % 40;
    std::string value;
    for (std::size_t i = 0; i < length; ++i) {
      value += alphabet[random() % alphabet.size()];
    }
    if (round % 8 == 0) {
      value.insert(random() % (value.size() + 1), std::string(18 + random() % 8, '9'));
    }
    SCOPED_TRACE(value);
    const unsigned bound = static_cast<unsigned>(value.size()) + 2;
    checkAll(KvoStr(value.c_str()), random() % bound, random() % bound);
  }
}

} // namespace
