/*
 * Runs the loop that takes messages from the dead-letter queue, lets the rules decide them and
 * publishes what replaces them. run() connects, fills hand_ up to prefetch and calls handleDue(),
 * which leaves waiting retries in hand_, moves messages that stay on the queue to held_ and
 * acknowledges the rest. Publish, await the confirmation, then acknowledge is the order that keeps
 * a message from being lost. Deliveries belong to the connection they came over, so both lists are
 * emptied when it breaks. Signal flags are looked at between rounds.
 */
#include "handler.hpp"

#include <chrono>
#include <thread>

#include "duration.hpp"

namespace kvodlq {

namespace {
constexpr std::chrono::milliseconds kConfirmTimeout{30000};
// How long an idle handler waits before it looks at the queue again.
constexpr std::int64_t kIdleMilliseconds = 100;
// A failed forward is tried again after this long.
constexpr std::int64_t kForwardAgainMilliseconds = 1000;
// How long --once keeps reconnecting before it gives up.
constexpr std::int64_t kOnceConnectMilliseconds = 30000;
} // namespace

// Wall-clock time and not a steady clock, because it is compared with times that travel in message
// headers and must still mean the same after a restart.
std::int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Tries again every 500 ms until the session stands and the queue answers with its depth. Gives up
// on a stop signal, on a refused login, on a queue that cannot be read over a working connection
// and, with --once, when connecting still fails after 30 seconds.
bool Handler::connect() {
  const std::int64_t start = nowMilliseconds();
  while (!signals_.stop) {
    if (session_.connect()) {
      long depth = 0;
      if (!session_.depth(options_.queue, depth)) {
        log_.notice("error", session_.error());
        // A queue the broker does not have stops the handler; a connection
        // that broke meanwhile is tried again.
        if (session_.connected()) return false;
        continue;
      }
      log_.notice("connected", session_.address() + ", queue '" + options_.queue + "' holds " +
                                   std::to_string(depth) + " messages");
      return true;
    }
    log_.notice("connect", session_.error());
    if (session_.loginRefused()) return false;
    if (options_.once && nowMilliseconds() - start > kOnceConnectMilliseconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

void Handler::reloadRules() {
  RuleSet fresh;
  ParseError error;
  // Parsed into a set of its own, so a faulty file leaves the rules in force untouched.
  if (!RulesParser().parseFile(options_.rulesFile, fresh, error)) {
    log_.notice("rules kept", error.text());
    return;
  }
  rules_ = std::move(fresh);
  log_.notice("rules reloaded", options_.rulesFile + ": " + std::to_string(rules_.rules().size()) + " rules");
  // Held messages were decided by the old rules; giving them back lets them come round again under
  // the new ones.
  releaseHeld();
}

void Handler::releaseHeld() {
  for (const auto& item : held_) {
    if (!session_.release(item->delivery)) break;
  }
  held_.clear();
}

// The earliest time in the hand, or 0 for an empty hand. run() asks after handleDue(), when what
// is left in the hand waits for a time later than 0.
std::int64_t Handler::nextDue() const {
  std::int64_t due = 0;
  for (const auto& item : hand_) {
    if (due == 0 || item->letter.notBefore < due) due = item->letter.notBefore;
  }
  return due;
}

// Works in passes: decide the items, publish their copies, send failed tries back to the
// dead-letter queue, then acknowledge and log. Entry i of work and of decided is the same message
// throughout. On false the round is dropped where it stands, and copies that are already out may
// then have an unacknowledged original.
bool Handler::handleDue() {
  const std::int64_t now = nowMilliseconds();
  struct Work {
    Item* item;
    const Rule* rule;
    // Kept on the heap because a Copy's headers can point into the Copy itself, so its address
    // must not change when work grows.
    std::unique_ptr<Copy> copy;
    std::string to;
    Step step = Step::Done;
    std::string detail;
  };
  std::vector<Work> work;
  std::vector<std::unique_ptr<Item>> waiting;
  std::vector<std::unique_ptr<Item>> decided;
  for (auto& owned : hand_) {
    Item& item = *owned;
    const Rule* rule = rules_.decide(item.letter.facts);
    // A retry whose time has not come goes back into the hand undecided. A dry run passes over the
    // time, so that it shows the message in this round.
    if (rule != nullptr && rule->action == Action::Retry && item.letter.notBefore > now && !options_.dryRun) {
      waiting.push_back(std::move(owned));
      continue;
    }
    Work w{&item, rule, nullptr, "", Step::Done, ""};
    if (rule == nullptr || options_.dryRun) {
      w.step = Step::Held;
    } else if (rule->action == Action::Keep) {
      w.step = Step::Held;
    } else if (rule->action == Action::Retry) {
      w.to = item.letter.facts.destination;
      if (w.to.empty()) {
        w.step = Step::Failed;
        w.detail = "the message names no destination";
      } else {
        // The copy leaves without the traces of dead-lettering but with the try counted, so that a
        // message that fails again comes back with its count. The last 0 sets no waiting time.
        w.copy.reset(new Copy(item.delivery.properties(), item.delivery.body(), item.delivery.bodyLength(),
                              item.letter, true, item.letter.facts.attempts + 1, 0));
      }
    } else if (rule->action == Action::Forward) {
      w.to = rule->queue;
      w.copy.reset(new Copy(item.delivery.properties(), item.delivery.body(), item.delivery.bodyLength(),
                            item.letter, !rule->keepHeader, item.letter.facts.attempts, 0));
    }
    work.push_back(std::move(w));
    // Only ownership moves; the Item stays where it is, so the pointer in work remains good.
    decided.push_back(std::move(owned));
  }
  hand_ = std::move(waiting);

  // The copies that replace the messages, all published before any answer
  // is awaited.
  std::vector<Publication> publications;
  // Maps a publication back to its work entry, since held items publish nothing. With copies at
  // entries 0 and 2, which is {0, 2} and outcomes[1] belongs to work[2].
  std::vector<std::size_t> which;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i].copy) {
      publications.push_back({work[i].to, work[i].copy->properties(), work[i].copy->body(),
                              work[i].copy->bodyLength()});
      which.push_back(i);
    }
  }
  std::vector<Outcome> outcomes;
  if (!session_.publish(publications, outcomes, kConfirmTimeout)) return false;
  for (std::size_t k = 0; k < which.size(); ++k) {
    Work& w = work[which[k]];
    if (outcomes[k] != Outcome::Confirmed) {
      w.step = Step::Failed;
      w.detail = outcomes[k] == Outcome::Unroutable ? "no queue '" + w.to + "'"
                                                    : "queue '" + w.to + "' refused the message";
    }
  }

  // A failed try goes back to the dead-letter queue counted, to be tried
  // again after the rule's interval.
  std::vector<std::unique_ptr<Copy>> again;
  std::vector<Publication> requeue;
  std::vector<std::size_t> requeued;
  for (std::size_t i = 0; i < work.size(); ++i) {
    Work& w = work[i];
    // This also takes in the retry without a destination, which failed before anything was
    // published.
    if (w.step != Step::Failed) continue;
    const Letter& letter = w.item->letter;
    const bool retry = w.rule->action == Action::Retry;
    // Only a retry counts as a try: from 2 attempts, a failed retry goes back with 3 and a failed
    // forward with 2.
    const long attempts = letter.facts.attempts + (retry ? 1 : 0);
    const std::int64_t wait = retry ? w.rule->interval.count() : kForwardAgainMilliseconds;
    // The false keeps the dead-letter information on the copy, because readLetter() will need it
    // when the message comes up again.
    again.emplace_back(new Copy(w.item->delivery.properties(), w.item->delivery.body(),
                                w.item->delivery.bodyLength(), letter, false, attempts, now + wait));
    requeue.push_back({options_.queue, again.back()->properties(), again.back()->body(), again.back()->bodyLength()});
    requeued.push_back(i);
    w.detail += ", next try in " + formatDuration(std::chrono::milliseconds(wait));
  }
  // outcomes is used a second time, so from here on its indexes follow requeued and no longer
  // which.
  if (!session_.publish(requeue, outcomes, kConfirmTimeout)) return false;
  for (std::size_t k = 0; k < requeued.size(); ++k) {
    if (outcomes[k] != Outcome::Confirmed) {
      Work& w = work[requeued[k]];
      // No confirmed copy exists in this case, so acknowledging the original would lose the
      // message.
      w.step = Step::Held;
      w.detail = "the dead-letter queue refused the counted copy; the message stays";
    }
  }

  for (std::size_t i = 0; i < work.size(); ++i) {
    Work& w = work[i];
    Event e;
    const Letter& letter = w.item->letter;
    e.messageId = letter.messageId;
    e.rule = w.rule == nullptr ? 0 : w.rule->line;
    e.action = w.rule == nullptr ? "none" : actionName(w.rule->action);
    e.attempt = letter.facts.attempts;
    e.reason = reasonName(letter.facts.reason);
    e.destination = letter.facts.destination;
    e.to = w.to;
    e.detail = w.detail;
    if (options_.dryRun) {
      e.result = w.rule == nullptr ? "unmatched" : "would";
    } else if (w.rule == nullptr) {
      e.result = "unmatched";
    } else if (w.step == Step::Held) {
      // Dry runs and unmatched messages are dealt with above, so a held message whose rule is not
      // Keep is one whose counted copy was refused. Its attempt stays uncounted, like the message
      // on the queue.
      e.result = w.rule->action == Action::Keep ? "kept" : "failed";
    } else if (w.step == Step::Failed) {
      e.result = "failed";
      e.attempt = letter.facts.attempts + (w.rule->action == Action::Retry ? 1 : 0);
    } else {
      e.result = "done";
      if (w.rule->action == Action::Retry) e.attempt = letter.facts.attempts + 1;
    }
    // Done and Failed both go on to the acknowledgement, since in either case a confirmed copy has
    // taken the message's place.
    if (w.step == Step::Held) {
      // Held messages stay unacknowledged, on the queue, until released.
    } else if (!session_.ack(w.item->delivery)) {
      return false;
    }
    // Comes after the acknowledgement, so a message whose acknowledgement fails is neither logged
    // nor counted in this round.
    log_.message(e);
  }
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i].step == Step::Held) held_.push_back(std::move(decided[i]));
  }
  return true;
}

int Handler::run() {
  if (!connect()) return kExitBroker;
  std::int64_t lostSince = 0;
  while (!signals_.stop) {
    if (signals_.summary) {
      // Cleared before the work and not after it, so a signal that arrives meanwhile is seen in
      // the next round.
      signals_.summary = 0;
      log_.summary();
    }
    if (signals_.reload) {
      signals_.reload = 0;
      reloadRules();
    }
    if (!session_.connected()) {
      // Deliveries of a lost connection can no longer be acknowledged, and the broker queues their
      // messages again; keeping them here would handle them twice.
      hand_.clear();
      held_.clear();
      log_.notice("connection lost", session_.error());
      if (lostSince == 0) lostSince = nowMilliseconds();
      if (!connect()) {
        if (signals_.stop) break;
        return kExitBroker;
      }
      lostSince = 0;
    }
    // Tells a drained queue from a fetch loop that ended because the hand was full.
    bool empty = false;
    while (hand_.size() < options_.prefetch && !signals_.stop) {
      std::unique_ptr<Item> item(new Item);
      bool got = false;
      if (!session_.get(options_.queue, item->delivery, got)) break;
      if (!got) {
        empty = true;
        break;
      }
      readLetter(item->delivery.properties(), item->delivery.body(), item->delivery.bodyLength(), item->letter);
      hand_.push_back(std::move(item));
    }
    if (!session_.connected()) continue;
    const std::size_t before = hand_.size();
    if (!handleDue()) continue;
    // handleDue() only takes items out of the hand, so a smaller hand means something was decided,
    // and the loop goes on without a pause.
    const bool progressed = hand_.size() < before;
    if (!progressed && (empty || hand_.size() >= options_.prefetch)) {
      // A retry still waiting in the hand keeps --once running even when the queue is drained.
      if (options_.once && hand_.empty()) break;
      if (options_.dryRun && hand_.empty()) break;
      std::int64_t sleep = kIdleMilliseconds;
      const std::int64_t due = nextDue();
      if (due != 0) {
        const std::int64_t until = due - nowMilliseconds();
        // Sleeps until the next try is due, but between 1 and 100 ms, so that signals and new
        // messages are noticed soon: with 40 ms left it sleeps 40, with 5000 left it sleeps 100.
        sleep = until < 1 ? 1 : until < kIdleMilliseconds ? until : kIdleMilliseconds;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    }
  }
  // Must come before the disconnect, as releasing needs the session.
  releaseHeld();
  session_.disconnect();
  return options_.once && log_.unmatched() != 0 ? kExitUnmatched : kExitOk;
}

} // namespace kvodlq
