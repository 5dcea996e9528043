#ifndef KVODLQ_RULES_HPP
#define KVODLQ_RULES_HPP

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "dead_letter.hpp"
#include "glob.hpp"
#include "reason.hpp"

namespace kvodlq {

enum class Action { Retry, Forward, Discard, Keep };
const char* actionName(Action action);

// One line of a rules file: the match fields it names (a field it does not
// name matches anything) and what becomes of a message that it matches.
struct Rule {
  int line = 0;

  bool hasReason = false;
  std::vector<Reason> reasons; // any of them
  bool hasDestination = false;
  Glob destination;
  bool hasDestinationManager = false;
  Glob destinationManager;
  bool hasFormat = false;
  Glob format;
  bool hasApplication = false;
  Glob application;
  bool hasAttempts = false;
  long attemptsFrom = 0;
  long attemptsTo = 0; // inclusive

  Action action = Action::Keep;
  long retries = 3;                               // Retry
  std::chrono::milliseconds interval{1000};       // Retry
  std::string queue;                              // Forward
  bool keepHeader = true;                         // Forward

  bool matches(const DeadLetter& letter) const;
  bool hasMatchFields() const;
  // A rule that leaves nothing to the rules after it: no match fields and an
  // action that never hands a message on (a retry hands on what has used up
  // its tries).
  bool matchesEverything() const { return !hasMatchFields() && action != Action::Retry; }
};

// The rules of one file, first match first.
class RuleSet {
public:
  // The rule that decides what becomes of the letter, or null when none does.
  // A retry rule whose tries the letter has used up (attempts >= retries)
  // passes it on to the rules after it.
  const Rule* decide(const DeadLetter& letter) const;

  const std::vector<Rule>& rules() const { return rules_; }
  std::vector<Rule>& rules() { return rules_; }

private:
  std::vector<Rule> rules_;
};

// Where and why a rules file was refused; line and column count from 1.
struct ParseError {
  std::string file;
  int line = 0;
  std::size_t column = 0;
  std::string message;

  // "FILE:LINE:COLUMN: MESSAGE"
  std::string text() const;
};

// Reads a rules file: one rule a line, `field=value` pairs separated by blanks,
// the match fields first, then `action=...` and that action's settings; `#`
// at the start of a word comments out the rest of the line.
class RulesParser {
public:
  // Parses the text of the file named file. On success fills rules; on failure
  // leaves them as they were and fills error with the first fault found.
  bool parse(const std::string& file, const std::string& text, RuleSet& rules, ParseError& error) const;
  // Reads the file and parses it; a file that cannot be read is an error at
  // line 0.
  bool parseFile(const std::string& file, RuleSet& rules, ParseError& error) const;
};

} // namespace kvodlq

#endif
