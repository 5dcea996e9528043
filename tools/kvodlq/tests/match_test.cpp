/*
 * Checks how the texts for patterns, durations, reasons and rules are read, and which rule a dead
 * letter then gets. Tables of cases drive much of it, with a trace that names the failing row. The
 * rule test parses a small rule text, asks for a decision on each letter and compares the line
 * number of the rule returned. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include <kvoi/kvoerr.hpp>

#include "duration.hpp"
#include "glob.hpp"
#include "reason.hpp"
#include "rules.hpp"

namespace {

using kvodlq::DeadLetter;
using kvodlq::Reason;

struct GlobCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// A match is case-sensitive and covers the whole name: *.IN takes A.B.IN but not A.IN.OUT. The row
// a*a*a*a*b has no match but very many ways to split the run of a's, which is slow for a matcher
// that tries them all. A backslash makes the next character literal, inside a set too, and a
// hyphen standing alone or last in a set is literal.
const GlobCase kGlobs[] = {
    {"ORDERS.IN", "ORDERS.IN", true},   {"ORDERS.IN", "ORDERS.INX", false},
    {"ORDERS.IN", "orders.in", false},  {"*", "", true},
    {"*", "ANY", true},                 {"", "", true},
    {"", "A", false},                   {"ORD*", "ORD", true},
    {"ORD*", "ORDERS", true},           {"*.IN", "A.B.IN", true},
    {"*.IN", "A.IN.OUT", false},        {"A*B*C", "AxxBxxBxxC", true},
    {"A*B*C", "AxxBxxC.", false},       {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    {"?", "", false},                   {"??", "AB", true},
    {"Q?", "Q", false},                 {"[AB]1", "B1", true},
    {"[AB]1", "C1", false},             {"[a-c]x", "bx", true},
    {"[!a-c]x", "bx", false},           {"[^a-c]x", "dx", true},
    {"\\*", "*", true},                 {"\\*", "A", false},
    {"[\\]]", "]", true},               {"[-]", "-", true},
    {"[a-]", "-", true},                {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
};

TEST(Glob, MatchesWholeNames) {
  for (const GlobCase& c : kGlobs) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    kvodlq::Glob glob;
    std::string why;
    std::size_t at = 0;
    // A pattern that does not compile ends the test, as matching would then mean nothing; a wrong
    // match lets the other rows run.
    ASSERT_TRUE(glob.compile(c.pattern, why, at)) << why;
    EXPECT_EQ(glob.matches(c.name), c.matches);
  }
}

TEST(Glob, FailedCompileKeepsThePreviousPattern) {
  kvodlq::Glob glob;
  std::string why;
  std::size_t at = 0;
  ASSERT_TRUE(glob.compile("A*", why, at));
  EXPECT_FALSE(glob.compile("B[", why, at));
  // The position counts from zero and points at the bracket that is never closed: B is 0, [ is 1.
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(glob.pattern(), "A*");
  EXPECT_TRUE(glob.matches("AB"));
  EXPECT_FALSE(glob.matches("B["));
}

TEST(Duration, ReadsUnitsAndRefusesTheRest) {
  struct Case {
    const char* text;
    long long ms; // -1: refused
  };
  // The upper limit is 168h, or 604800000 ms, and one millisecond more is refused. A text is whole
  // digits followed directly by one lowercase unit, so a bare number, a sign, a fraction or a
  // space fails.
  const Case cases[] = {{"0ms", 0},    {"500ms", 500}, {"5s", 5000},     {"2m", 120000},
                        {"1h", 3600000}, {"168h", 604800000}, {"169h", -1}, {"604800001ms", -1},
                        {"5", -1},     {"s", -1},      {"-5s", -1},      {"1.5s", -1},
                        {"5 s", -1},   {"5S", -1},     {"", -1},         {"5sec", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case yields 42, so finding it afterwards proves that a refused text leaves the output
    // alone.
    std::chrono::milliseconds d{42};
    std::string why;
    EXPECT_EQ(kvodlq::parseDuration(c.text, d, why), c.ms >= 0);
    EXPECT_EQ(d.count(), c.ms >= 0 ? c.ms : 42);
    if (c.ms >= 0) {
      std::chrono::milliseconds back{};
      // Compares values and not texts, so formatDuration is free to choose another unit.
      ASSERT_TRUE(kvodlq::parseDuration(kvodlq::formatDuration(d), back, why));
      EXPECT_EQ(back, d);
    }
  }
}

TEST(Reason, NamesOfTheLibraryAndTheBroker) {
  Reason r;
  ASSERT_TRUE(kvodlq::parseReason("KVRC_FORMAT_MISMATCH", r));
  EXPECT_EQ(r, Reason::header(KVRC_FORMAT_MISMATCH));
  EXPECT_EQ(kvodlq::reasonName(r), "KVRC_FORMAT_MISMATCH");
  // A number is read as a header's reason, negative ones included, but its printed name is a word
  // and not the digits.
  ASSERT_TRUE(kvodlq::parseReason("-1", r));
  EXPECT_EQ(r, Reason::header(-1));
  EXPECT_EQ(kvodlq::reasonName(r), "KVRC_UNKNOWN");
  for (const char* word : {"rejected", "expired", "maxlen", "delivery_limit", "none"}) {
    ASSERT_TRUE(kvodlq::parseReason(word, r)) << word;
    EXPECT_EQ(kvodlq::reasonName(r), word);
  }
  // A header's reason 0 is a reason of its own, not the absence of a header.
  EXPECT_FALSE(Reason::header(0) == Reason::none());
  EXPECT_FALSE(Reason::fromBroker(Reason::Broker::Expired) == Reason::fromBroker(Reason::Broker::MaxLength));
  // 2147483648 is one more than a signed 32-bit integer holds and must be refused, not wrapped to
  // a negative reason.
  for (const char* bad : {"", "Expired", "KVRC_", "12x", "-", "2147483648"}) {
    EXPECT_FALSE(kvodlq::parseReason(bad, r)) << bad;
  }
}

kvodlq::RuleSet parse(const std::string& text) {
  kvodlq::RuleSet rules;
  kvodlq::ParseError error;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(kvodlq::RulesParser().parse("t", text, rules, error)) << error.text();
  return rules;
}

DeadLetter letter(Reason reason, const char* destination, long attempts = 0) {
  DeadLetter l;
  l.reason = reason;
  l.destination = destination;
  l.destinationManager = "QM1";
  l.format = "KVSTR";
  l.application = "payroll";
  l.attempts = attempts;
  return l;
}

// The line of the rule that decides each letter: first match wins, and a
// retry whose tries are used up hands the letter on.
TEST(RuleSet, DecidesByFirstMatchAndHandsOnUsedUpRetries) {
  // Each newline ends a rule, and the cases name rules by line, so an inserted line shifts the
  // expected numbers after it.
  const kvodlq::RuleSet rules = parse(
      "reason=expired action=discard\n"                                   // 1
      "destination=ORDERS.* attempts=..1 action=retry retries=5\n"        // 2
      "destination=ORDERS.* action=retry retries=2\n"                     // 3
      "destination=ORDERS.* attempts=3.. action=forward queue=PARKED\n"   // 4
      "destinationManager=QM2 action=keep\n"                              // 5
      "format=KVST? application=pay* reason=KVRC_FORMAT_MISMATCH action=keep\n" // 6
      "reason=none,rejected action=forward queue=OTHERS\n");              // 7
  struct Case {
    DeadLetter letter;
    int line; // 0: no rule
  };
  DeadLetter qm2 = letter(Reason::header(2085), "X");
  qm2.destinationManager = "QM2";
  DeadLetter otherFormat = letter(Reason::header(KVRC_FORMAT_MISMATCH), "X");
  otherFormat.format = "KVDEAD";
  const Case cases[] = {
      {letter(Reason::fromBroker(Reason::Broker::Expired), "ORDERS.IN"), 1},
      {letter(Reason::header(2085), "ORDERS.IN", 0), 2},
      {letter(Reason::header(2085), "ORDERS.IN", 1), 2},
      // Line 2 no longer matches; line 3 allows two tries, used up at 2.
      {letter(Reason::header(2085), "ORDERS.IN", 2), 0},
      {letter(Reason::header(2085), "ORDERS.IN", 3), 4},
      {letter(Reason::header(2085), "ORDERS.IN", 999), 4},
      {qm2, 5},
      {letter(Reason::header(KVRC_FORMAT_MISMATCH), "X"), 6},
      {otherFormat, 0},
      {letter(Reason::none(), "X"), 7},
      {letter(Reason::fromBroker(Reason::Broker::Rejected), "X"), 7},
      {letter(Reason::fromBroker(Reason::Broker::MaxLength), "X"), 0},
      {letter(Reason::header(0), "X"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter.destination + " attempts " + std::to_string(c.letter.attempts) + " " +
                 kvodlq::reasonName(c.letter.reason));
    const kvodlq::Rule* rule = rules.decide(c.letter);
    EXPECT_EQ(rule == nullptr ? 0 : rule->line, c.line);
  }
}

} // namespace
