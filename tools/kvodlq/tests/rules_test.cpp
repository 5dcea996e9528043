/*
 * Runs RulesParser over rule texts and compares what comes back in a RuleSet and a ParseError.
 * Malformed texts sit in one table, each with the line, column and message fragment that its error
 * has to carry. A text with an embedded NUL, a text of several good rules and two unreadable paths
 * have tests of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules.hpp"

namespace {

using kvodlq::Action;
using kvodlq::ParseError;
using kvodlq::Rule;
using kvodlq::RuleSet;
using kvodlq::RulesParser;

struct BadFile {
  const char* text;
  // Counted from 1, blank and comment lines included. A text of comments alone gives its last
  // line, 2 for "\n# nothing but comments\n", and the empty text gives 0.
  int line;
  // Counted from 1, leading blanks included: in "   reason=expired action=drop" the value drop
  // starts after 3 + 14 + 1 + 7 characters, so at 26. Something missing at the end is placed one
  // past the last character, 15 for "reason=expired"; 0 means the text as a whole is at fault.
  std::size_t column;
  const char* says; // a part of the message
};

// Each fault is reported at the character that shows it.
const BadFile kBadFiles[] = {
    {"color=red action=discard\n", 1, 1, "unknown field 'color'"},
    {"# only a comment\n\n   reason=expired action=drop\n", 3, 26, "unknown action 'drop'"},
    {"destination=ORDERS.[ action=keep\n", 1, 20, "'[' is not closed"},
    {"destination=A\\ action=keep\n", 1, 14, "backslash ends"},
    {"destination=[z-a] action=keep\n", 1, 16, "range ends before it starts"},
    {"destination=[] action=keep\n", 1, 13, "character set is empty"},
    {"action=retry interval=5\n", 1, 23, "no unit"},
    {"action=retry interval=5x\n", 1, 23, "unknown unit 'x'"},
    {"action=retry interval=ms\n", 1, 23, "whole number"},
    {"action=retry interval=8d\n", 1, 23, "unknown unit 'd'"},
    {"action=retry interval=169h\n", 1, 23, "longer than a week"},
    {"action=retry interval=99999999999999999999ms\n", 1, 23, "longer than a week"},
    {"action=retry retries=-1\n", 1, 22, "retries is a count"},
    {"action=discard\nreason=expired action=keep\n", 2, 1, "line 1 matches everything"},
    {"reason=expired action=keep\n\naction=keep\n# end\nreason=maxlen action=discard\n", 5, 1,
     "line 3 matches everything"},
    {"reason=2085,lost action=keep\n", 1, 13, "unknown reason 'lost'"},
    {"reason=KVRC_NO_SUCH action=keep\n", 1, 8, "unknown reason"},
    {"reason=99999999999 action=keep\n", 1, 8, "unknown reason"},
    {"reason=expired reason=maxlen action=keep\n", 1, 16, "'reason' is given twice"},
    {"attempts=5..2 action=discard\n", 1, 10, "ends before it starts"},
    {"attempts=.. action=discard\n", 1, 10, "a count or a range"},
    {"attempts=two action=discard\n", 1, 10, "a count or a range"},
    {"attempts=1...3 action=discard\n", 1, 10, "a count or a range"},
    {"reason=expired\n", 1, 15, "no action="},
    {"action=forward\n", 1, 15, "needs queue="},
    {"action=forward queue=\n", 1, 22, "'queue' has no value"},
    {"action=forward queue=Q header=drop\n", 1, 31, "header is keep or strip"},
    {"action=discard queue=Q\n", 1, 16, "belongs to action=forward"},
    {"action=keep retries=2\n", 1, 13, "belongs to action=retry"},
    {"action=retry reason=expired\n", 1, 14, "match fields come before action="},
    {"retries=2 action=retry\n", 1, 1, "comes after action="},
    {"action=retry action=keep\n", 1, 14, "'action' is given twice"},
    {"action=retry retries=2 retries=3\n", 1, 24, "'retries' is given twice"},
    {"reason=expired discard\n", 1, 16, "field=value"},
    {"=expired action=keep\n", 1, 1, "field=value"},
    {"\n# nothing but comments\n", 2, 0, "holds no rule"},
    {"", 0, 0, "holds no rule"},
};

TEST(RulesParser, BadFilesNameTheirLineAndColumn) {
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(c.text);
    RuleSet rules;
    rules.rules().resize(1); // what a failed parse must leave alone
    ParseError error;
    EXPECT_FALSE(RulesParser().parse("rules.txt", c.text, rules, error));
    EXPECT_EQ(error.file, "rules.txt");
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    // rfind from position 0 can match only at the start, so a result of 0 proves the prefix, such
    // as "rules.txt:3:26: ".
    EXPECT_EQ(error.text().rfind("rules.txt:" + std::to_string(c.line) + ":" + std::to_string(c.column) +
                                     ": ",
                                 0),
              0u);
    // Where a good rule comes before the fault, as "action=discard" does in one row, this would be
    // 2 if the parser added rules to the caller's set as it went.
    EXPECT_EQ(rules.rules().size(), 1u);
  }
}

TEST(RulesParser, NulInsideALineIsRefused) {
  // The length is given because a plain C string would end at the NUL: 27 characters for the first
  // line and 16 for the second make 43.
  const std::string text("reason=expired action=keep\naction=di\0scard\n", 43);
  RuleSet rules;
  ParseError error;
  EXPECT_FALSE(RulesParser().parse("r", text, rules, error));
  EXPECT_EQ(error.line, 2);
  // "action=di" takes nine columns, so the NUL is the tenth character.
  EXPECT_EQ(error.column, 10u);
}

TEST(RulesParser, ReadsEveryFieldAndSetting) {
  const std::string text =
      "# retries first, then where the tries end\n"
      "reason=KVRC_FORMAT_MISMATCH,7008,expired destination=ORD* destinationManager=QM? "
      "format=KVSTR application=pay[a-z]* attempts=..2 action=retry retries=3 interval=500ms\n"
      "\t attempts=3.. action=forward queue=PARKED header=strip   # parked for people\r\n"
      "reason=none action=forward queue=NOHDR\n"
      "action=retry retries=1 interval=2m\n"
      "action=keep\n";
  RuleSet rules;
  ParseError error;
  ASSERT_TRUE(RulesParser().parse("f", text, rules, error)) << error.text();
  ASSERT_EQ(rules.rules().size(), 5u);

  const Rule& retry = rules.rules()[0];
  EXPECT_EQ(retry.line, 2);
  ASSERT_EQ(retry.reasons.size(), 3u);
  // The symbolic name has to give the same reason as its number, and the list keeps the order of
  // the text.
  EXPECT_EQ(retry.reasons[0], kvodlq::Reason::header(6119));
  EXPECT_EQ(retry.reasons[1], kvodlq::Reason::header(7008));
  EXPECT_EQ(retry.reasons[2], kvodlq::Reason::fromBroker(kvodlq::Reason::Broker::Expired));
  EXPECT_EQ(retry.action, Action::Retry);
  EXPECT_EQ(retry.retries, 3);
  // The count is in milliseconds whatever unit is written: 500ms gives 500, and 2m further down
  // gives 2 * 60 * 1000 = 120000.
  EXPECT_EQ(retry.interval.count(), 500);
  // "..2" has no lower end, which reads as 0.
  EXPECT_EQ(retry.attemptsFrom, 0);
  EXPECT_EQ(retry.attemptsTo, 2);

  const Rule& park = rules.rules()[1];
  EXPECT_EQ(park.line, 3);
  EXPECT_EQ(park.attemptsFrom, 3);
  // "3.." has no upper end; the test asks only for a bound beyond 1000000, not for an exact value.
  EXPECT_GT(park.attemptsTo, 1000000);
  EXPECT_EQ(park.queue, "PARKED");
  EXPECT_FALSE(park.keepHeader);
  EXPECT_EQ(rules.rules()[2].reasons.front(), kvodlq::Reason::none());
  // This rule has no header= setting, so keeping the header is the default.
  EXPECT_TRUE(rules.rules()[2].keepHeader);
  EXPECT_EQ(rules.rules()[3].interval.count(), 120000);
  // A catch-all retry passes on what has used up its tries, so a rule may follow.
  EXPECT_EQ(rules.rules()[4].action, Action::Keep);
}

TEST(RulesParser, UnreadableFileIsAnErrorAtLineZero) {
  RuleSet rules;
  ParseError error;
  EXPECT_FALSE(RulesParser().parseFile("/nonexistent/rules", rules, error));
  EXPECT_EQ(error.line, 0);
  EXPECT_EQ(error.file, "/nonexistent/rules");
  // A directory exists but holds no text to read, so it must fail like the missing path.
  EXPECT_FALSE(RulesParser().parseFile("/", rules, error));
}

} // namespace
