#ifndef KVODLQ_EVENT_LOG_HPP
#define KVODLQ_EVENT_LOG_HPP

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace kvodlq {

// What became of one message, as the log reports it.
struct Event {
  std::string messageId;
  int rule = 0; // 0: no rule matched
  std::string action;
  std::string result; // done, failed, kept, unmatched, would
  long attempt = 0;
  std::string reason;
  std::string destination;
  std::string to;     // where a copy went or was meant to go
  std::string detail; // why a try failed, when the next one is
};

// The handler's log: one line per message on standard output, JSON or, on a
// terminal, readable text; notices and the summary on standard error. It
// counts each line per rule, action and result for the summary.
class EventLog {
public:
  EventLog(std::FILE* out, std::FILE* err, bool readable) : out_(out), err_(err), readable_(readable) {}

  void message(const Event& event);
  // A notice of the handler itself: connected, rules reloaded, a refused file.
  void notice(const std::string& what, const std::string& text);
  void summary();
  unsigned long unmatched() const { return unmatched_; }

private:
  std::FILE* out_;
  std::FILE* err_;
  bool readable_;
  std::map<std::tuple<int, std::string, std::string>, unsigned long> counts_;
  unsigned long messages_ = 0;
  unsigned long unmatched_ = 0;
};

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

} // namespace kvodlq

#endif
