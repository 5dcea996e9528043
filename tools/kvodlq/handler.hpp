#ifndef KVODLQ_HANDLER_HPP
#define KVODLQ_HANDLER_HPP

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "event_log.hpp"
#include "letter.hpp"
#include "rules.hpp"
#include "session.hpp"

namespace kvodlq {

// Set by the signal handlers, read by the handler between messages.
struct Signals {
  volatile std::sig_atomic_t stop = 0;
  volatile std::sig_atomic_t reload = 0;
  volatile std::sig_atomic_t summary = 0;
};

struct HandlerOptions {
  std::string queue;
  std::string rulesFile;
  bool once = false;
  bool dryRun = false;
  unsigned prefetch = 10;
};

// Exit statuses of the program.
enum ExitStatus {
  kExitOk = 0,
  kExitUnmatched = 1, // --once: a message found no rule
  kExitUsage = 2,     // the command line or the rules file
  kExitBroker = 3,    // the broker refused the login or the queue
};

// The dead-letter handler: takes up to prefetch messages at a time from the
// dead-letter queue, decides each one's rule and carries it out. A message is
// acknowledged (taken off the queue) only after the broker has confirmed the
// copy that replaces it: a retry on its destination, a forward on its queue,
// or, after a failed try, a copy on the dead-letter queue itself that counts
// the try. A crash between confirmation and acknowledgement leaves both: at
// most prefetch duplicates.
class Handler {
public:
  Handler(HandlerOptions options, RuleSet rules, Session& session, EventLog& log, Signals& signals)
      : options_(std::move(options)), rules_(std::move(rules)), session_(session), log_(log),
        signals_(signals) {}

  int run();

private:
  struct Item {
    Delivery delivery;
    Letter letter;
  };
  enum class Step { Done, Held, Waiting, Failed };

  bool connect();
  void reloadRules();
  // Releases what is held, so that the rules decide it again.
  void releaseHeld();
  // Handles the due items of the hand; false when the connection broke.
  bool handleDue();
  std::int64_t nextDue() const;

  HandlerOptions options_;
  RuleSet rules_;
  Session& session_;
  EventLog& log_;
  Signals& signals_;
  std::vector<std::unique_ptr<Item>> hand_; // got, not yet decided or waiting for their try
  std::vector<std::unique_ptr<Item>> held_; // kept, matched no rule, or shown by a dry run
};

std::int64_t nowMilliseconds();

} // namespace kvodlq

#endif
