/*
 * Parses the text of a rules file into an ordered RuleSet and picks the rule that applies to a
 * dead letter. parseFile loads the text and parse walks it line by line: splitWords cuts a line
 * into words that remember their columns, and a LineParser turns them into one Rule or fills the
 * ParseError. Parsing stops at the first fault, and the caller's rules are replaced only when the
 * whole text is good. Later, decide goes through the rules in file order and returns the first one
 * that matches and still has something to do.
 */
#include "rules.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "duration.hpp"

namespace kvodlq {

// These words serve for parsing as well as for messages: LineParser::action compares its input
// with them, so changing one changes the file format.
const char* actionName(const Action action) {
  switch (action) {
  case Action::Retry:
    return "retry";
  case Action::Forward:
    return "forward";
  case Action::Discard:
    return "discard";
  case Action::Keep:
    break;
  }
  return "keep";
}

bool Rule::hasMatchFields() const {
  return hasReason || hasDestination || hasDestinationManager || hasFormat || hasApplication ||
         hasAttempts;
}

// The fields are joined by "and", the reasons within the reason field by "or". Both ends of the
// attempts range belong to it.
bool Rule::matches(const DeadLetter& letter) const {
  if (hasReason) {
    bool any = false;
    for (const Reason& r : reasons) any = any || r == letter.reason;
    if (!any) return false;
  }
  if (hasDestination && !destination.matches(letter.destination)) return false;
  if (hasDestinationManager && !destinationManager.matches(letter.destinationManager)) return false;
  if (hasFormat && !format.matches(letter.format)) return false;
  if (hasApplication && !application.matches(letter.application)) return false;
  if (hasAttempts && (letter.attempts < attemptsFrom || letter.attempts > attemptsTo)) return false;
  return true;
}

// With retries=3, a letter with 0, 1 or 2 attempts gets the retry rule, and with 3 the search goes
// on below it; retries=0 therefore passes each letter on. The pointer refers into rules_ and is
// good until the set is changed or replaced.
const Rule* RuleSet::decide(const DeadLetter& letter) const {
  for (const Rule& rule : rules_) {
    if (!rule.matches(letter)) continue;
    if (rule.action == Action::Retry && letter.attempts >= rule.retries) continue;
    return &rule;
  }
  return nullptr;
}

std::string ParseError::text() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

namespace {

// The largest count a rule may give, and also the upper end of an open range such as 3.. in
// attempts.
constexpr long kMostAttempts = 1000000000L;

struct Word {
  std::string key;
  std::string value;
  std::size_t keyColumn;   // 1-based
  std::size_t valueColumn; // 1-based
};

// Reads a count: digits only, at most kMostAttempts.
bool readCount(const std::string& text, long& value) {
  // Ten characters are just enough for kMostAttempts, and the limit keeps the sum below small.
  // Leading zeros count towards it: 0000000003 is read as 3, but with one more zero it is refused.
  if (text.empty() || text.size() > 10) return false;
  long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > kMostAttempts) return false;
  value = v;
  return true;
}

// Turns the words of one line into a Rule. Its methods return true, or false with the error
// filled, so a caller can stop at once. It keeps references to the file name and the error, which
// must outlive it.
class LineParser {
public:
  LineParser(const std::string& file, int line, ParseError& error) : file_(file), line_(line), error_(error) {}

  // Returns false so that a caller can report a fault and leave in one statement.
  bool fail(std::size_t column, const std::string& message) {
    error_.file = file_;
    error_.line = line_;
    error_.column = column;
    error_.message = message;
    return false;
  }

  bool glob(const Word& w, bool& has, Glob& glob) {
    if (has) return fail(w.keyColumn, "'" + w.key + "' is given twice");
    std::string why;
    std::size_t at = 0;
    // The glob reports the fault as an offset into the pattern; added to the value's column it
    // points at the character in the line.
    if (!glob.compile(w.value, why, at)) return fail(w.valueColumn + at, "bad pattern: " + why);
    has = true;
    return true;
  }

  bool reasons(const Word& w, Rule& rule) {
    if (rule.hasReason) return fail(w.keyColumn, "'reason' is given twice");
    std::size_t start = 0;
    while (true) {
      // For "rejected,none" the comma is at 8, so the second item starts at 9 and a fault in it is
      // reported 9 columns after the value's start. A doubled or trailing comma gives an empty
      // item, which parseReason refuses.
      const std::size_t comma = w.value.find(',', start);
      const std::string item = w.value.substr(start, comma == std::string::npos ? comma : comma - start);
      Reason reason;
      if (!parseReason(item, reason)) {
        return fail(w.valueColumn + start,
                    "unknown reason '" + item +
                        "' (a number, a KVRC_ name, rejected, expired, maxlen, delivery_limit or none)");
      }
      rule.reasons.push_back(reason);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rule.hasReason = true;
    return true;
  }

  bool attempts(const Word& w, Rule& rule) {
    if (rule.hasAttempts) return fail(w.keyColumn, "'attempts' is given twice");
    const std::string& v = w.value;
    // "3" becomes 3 to 3, "3.." becomes 3 to kMostAttempts and "..2" becomes 0 to 2. A bare ".."
    // is refused because both sides are empty, and "2...5" because its upper side reads ".5".
    const std::size_t dots = v.find("..");
    long from = 0;
    long to = kMostAttempts;
    bool good;
    if (dots == std::string::npos) {
      good = readCount(v, from);
      to = from;
    } else {
      const std::string low = v.substr(0, dots);
      const std::string high = v.substr(dots + 2);
      good = (!low.empty() || !high.empty()) && (low.empty() || readCount(low, from)) &&
             (high.empty() || readCount(high, to));
    }
    if (!good) return fail(w.valueColumn, "attempts is a count or a range of counts: 3, 2..5, 3.. or ..2");
    if (from > to) return fail(w.valueColumn, "the range of attempts ends before it starts");
    rule.hasAttempts = true;
    rule.attemptsFrom = from;
    rule.attemptsTo = to;
    return true;
  }

  bool action(const Word& w, Rule& rule) {
    static const Action kActions[] = {Action::Retry, Action::Forward, Action::Discard, Action::Keep};
    for (const Action a : kActions) {
      if (w.value == actionName(a)) {
        rule.action = a;
        return true;
      }
    }
    return fail(w.valueColumn, "unknown action '" + w.value + "' (retry, forward, discard or keep)");
  }

  // A setting of the rule's action, after action=.
  bool setting(const Word& w, Rule& rule, std::vector<std::string>& seen) {
    // The settings have defaults and no has-flags in Rule, so a repeated one is found by its name
    // here.
    for (const std::string& s : seen) {
      if (s == w.key) return fail(w.keyColumn, "'" + w.key + "' is given twice");
    }
    seen.push_back(w.key);
    // Compares with the action already stored in the rule, which is why a setting may not come
    // before action=: until then the rule holds the default, Keep, and the setting would be
    // refused for the wrong reason.
    const auto belongs = [&](Action a) {
      return rule.action == a ? true
                              : fail(w.keyColumn, "'" + w.key + "' belongs to action=" + actionName(a) +
                                                      ", not to action=" + actionName(rule.action));
    };
    if (w.key == "retries") {
      if (!belongs(Action::Retry)) return false;
      if (!readCount(w.value, rule.retries)) return fail(w.valueColumn, "retries is a count");
      return true;
    }
    if (w.key == "interval") {
      if (!belongs(Action::Retry)) return false;
      std::string why;
      if (!parseDuration(w.value, rule.interval, why)) return fail(w.valueColumn, "bad duration: " + why);
      return true;
    }
    if (w.key == "queue") {
      if (!belongs(Action::Forward)) return false;
      // AMQP carries a queue name as a short string, whose length is a single byte.
      if (w.value.size() > 255) return fail(w.valueColumn, "a queue name has at most 255 characters");
      rule.queue = w.value;
      return true;
    }
    if (w.key == "header") {
      if (!belongs(Action::Forward)) return false;
      if (w.value != "keep" && w.value != "strip") return fail(w.valueColumn, "header is keep or strip");
      rule.keepHeader = w.value == "keep";
      return true;
    }
    // A match field in this place is a known word in the wrong position, so it gets its own
    // message instead of "unknown setting".
    if (isMatchField(w.key)) return fail(w.keyColumn, "match fields come before action=");
    return fail(w.keyColumn, "unknown setting '" + w.key + "' (retries, interval, queue, header)");
  }

  static bool isMatchField(const std::string& key) {
    return key == "reason" || key == "destination" || key == "destinationManager" || key == "format" ||
           key == "application" || key == "attempts";
  }

  bool matchField(const Word& w, Rule& rule) {
    if (w.key == "reason") return reasons(w, rule);
    if (w.key == "destination") return glob(w, rule.hasDestination, rule.destination);
    if (w.key == "destinationManager") return glob(w, rule.hasDestinationManager, rule.destinationManager);
    if (w.key == "format") return glob(w, rule.hasFormat, rule.format);
    if (w.key == "application") return glob(w, rule.hasApplication, rule.application);
    if (w.key == "attempts") return attempts(w, rule);
    return fail(w.keyColumn, "unknown field '" + w.key +
                                 "' (reason, destination, destinationManager, format, application, "
                                 "attempts, action)");
  }

  // Parses the words of one line into rule; false with the error filled.
  bool rule(const std::vector<Word>& words, Rule& rule) {
    // One pass is enough because action= divides the line: words before it go to matchField, words
    // after it to setting. Text that is not field=value arrives with an empty key and is refused
    // first.
    bool afterAction = false;
    std::vector<std::string> seen;
    for (const Word& w : words) {
      if (w.key.empty()) return fail(w.keyColumn, "a word is field=value");
      if (w.value.empty()) return fail(w.valueColumn, "'" + w.key + "' has no value");
      if (w.key == "action") {
        if (afterAction) return fail(w.keyColumn, "'action' is given twice");
        if (!action(w, rule)) return false;
        afterAction = true;
      } else if (afterAction) {
        if (!setting(w, rule, seen)) return false;
      } else if (w.key == "retries" || w.key == "interval" || w.key == "queue" || w.key == "header") {
        return fail(w.keyColumn, "'" + w.key + "' comes after action=");
      } else if (!matchField(w, rule)) {
        return false;
      }
    }
    // Faults about something left out point just past the last word: for "reason=none" at the
    // start of a line that is 8 + 4 = column 12. back() needs at least one word, which parse
    // ensures by skipping empty lines.
    const std::size_t endColumn = words.back().valueColumn + words.back().value.size();
    if (!afterAction) return fail(endColumn, "the rule has no action=");
    if (rule.action == Action::Forward && rule.queue.empty()) {
      return fail(endColumn, "action=forward needs queue=");
    }
    return true;
  }

private:
  const std::string& file_;
  int line_;
  ParseError& error_;
};

// The words of a line up to a comment; a word without '=' has an empty key.
std::vector<Word> splitWords(const std::string& line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // The test is made at the start of a word, so the # in queue=a#b stays part of the name.
    if (i == line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    const std::string word = line.substr(start, i - start);
    // The first = divides the word, so a value may itself contain one.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
      words.push_back({"", word, start + 1, start + 1});
    } else {
      // Columns count from 1: in "action=retry" at the start of a line the = is at offset 6, so
      // the value is at column 8.
      words.push_back({word.substr(0, eq), word.substr(eq + 1), start + 1, start + eq + 2});
    }
  }
  return words;
}

} // namespace

bool RulesParser::parse(const std::string& file, const std::string& text, RuleSet& rules,
                        ParseError& error) const {
  // Filled in place of the caller's set and moved over at the end, so a failed parse leaves the
  // rules in use untouched.
  RuleSet parsed;
  int lineNumber = 0;
  int catchAllLine = 0;
  std::size_t start = 0;
  // A last line without a line end is still read, and a final line end adds no empty line: for
  // "a\nb" start goes from 0 to 2 to 4, past the size of 3.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // parseReason reads numbers through c_str(), where text behind a NUL would go unnoticed.
    if (line.find('\0') != std::string::npos) {
      LineParser(file, lineNumber, error).fail(line.find('\0') + 1, "the line holds a NUL character");
      return false;
    }
    const std::vector<Word> words = splitWords(line);
    if (words.empty()) continue;
    LineParser lineParser(file, lineNumber, error);
    // Rules are tried in order, so nothing after a rule that matches everything could take effect.
    // Blank and comment lines after it are still allowed, as they are skipped before this test. A
    // retry rule without match fields does not count, since it passes letters on.
    if (catchAllLine != 0) {
      return lineParser.fail(words.front().keyColumn,
                             "the rule can never match: the rule on line " + std::to_string(catchAllLine) +
                                 " matches everything");
    }
    Rule rule;
    rule.line = lineNumber;
    if (!lineParser.rule(words, rule)) return false;
    if (rule.matchesEverything()) catchAllLine = lineNumber;
    parsed.rules().push_back(std::move(rule));
  }
  if (parsed.rules().empty()) {
    LineParser(file, lineNumber, error).fail(0, "the file holds no rule");
    return false;
  }
  rules = std::move(parsed);
  return true;
}

bool RulesParser::parseFile(const std::string& file, RuleSet& rules, ParseError& error) const {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // For an empty file the insertion sets failbit on text and not on in, so the file counts as read
  // and parse reports that it holds no rule.
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    error.file = file;
    error.line = 0;
    error.column = 0;
    error.message = "cannot read the rules file";
    return false;
  }
  return parse(file, text.str(), rules, error);
}

} // namespace kvodlq
