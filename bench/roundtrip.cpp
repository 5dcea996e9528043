/*
 * Supplies the messages that round-trip cases send and turns their allocation counts into a table.
 * A case fetches its message by length and passes a CountedSteps through one round trip. It then
 * hands that to reportAllocations, which sets the benchmark's counters and files the steps in a
 * book shared by the whole process. printAllocationSteps reads that book, so it has to run after
 * the cases; before them it finds nothing and prints nothing.
 */
#include "roundtrip.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <utility>

#include "bench_registry.hpp"

namespace kvoi_bench {
namespace {

struct CaseSteps {
  std::vector<std::int64_t> lengths;
  // Steps in the order of the first round trip; counts by length.
  std::vector<std::string> names;
  // Keyed by step name, then by data length; a step that did not occur at some length has no entry
  // there.
  std::map<std::string, std::map<std::int64_t, AllocationCount>> counts;
  std::map<std::int64_t, AllocationCount> totals;
};

// The book is built on first use, so it does not depend on the order in which static objects are
// initialized.
std::map<std::string, CaseSteps>& stepBook() {
  static std::map<std::string, CaseSteps> book;
  return book;
}

// A larger unit is used only when it divides the length exactly: 65536 gives "64 KiB", but 1536
// stays "1536 B".
std::string lengthText(std::int64_t length) {
  char text[32];
  if (length >= (1 << 20) && length % (1 << 20) == 0) {
    std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(length >> 20));
  } else if (length >= 1024 && length % 1024 == 0) {
    std::snprintf(text, sizeof text, "%lld KiB", static_cast<long long>(length >> 10));
  } else {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(length));
  }
  return text;
}

std::string countText(const AllocationCount& count) {
  char text[48];
  if (countsCAllocations()) {
    std::snprintf(text, sizeof text, "%llu / %llu", static_cast<unsigned long long>(count.news),
                  static_cast<unsigned long long>(count.mallocs));
  } else {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(count.news));
  }
  return text;
}

} // namespace

// Each length is built once and kept until the program ends, so the returned reference stays valid
// and later calls cost only a lookup.
const RoutedMessage& routedMessage(unsigned length) {
  static std::map<unsigned, std::unique_ptr<RoutedMessage>> messages;
  std::unique_ptr<RoutedMessage>& message = messages[length];
  if (!message) {
    message = std::make_unique<RoutedMessage>();
    message->data.resize(length);
    for (unsigned at = 0; at < length; ++at) {
      message->data[at] = static_cast<char>('a' + at % 26);
    }
    // One bound serves both identifiers because both arrays hold 24 bytes.
    for (unsigned at = 0; at < sizeof message->messageId; ++at) {
      message->messageId[at] = static_cast<unsigned char>(0x40 + at);
      message->correlationId[at] = static_cast<unsigned char>(0x80 + at);
    }
    message->replyToQueueName = "ORDERS.REPLY";
    message->userId = "orderapp";
    message->destinationQueueName = "ORDERS.INBOUND";
    message->destinationQueueManagerName = "QM.EAST.01";
    message->putApplicationName = "orders-gateway";
    message->putDate = "20261225";
    message->putTime = "04013000";
  }
  return *message;
}

const std::vector<std::int64_t>& roundTripLengths() {
  static const std::vector<std::int64_t> lengths = {64,       1 << 10, 4 << 10,
                                                    64 << 10, 1 << 20, 16 << 20};
  return lengths;
}

// The scope is started afresh after the reserve, so that the vector's own allocation is not
// charged to the first step.
CountedSteps::CountedSteps() {
  steps_.reserve(32);
  scope_ = AllocationScope();
}

// The count is read before the step is stored. Readings of 3 and then 5 news give steps of 3 and
// 2, and a total of 5.
void CountedSteps::mark(const char* step) {
  const AllocationCount now = scope_.counted();
  steps_.push_back({step, {now.news - last_.news, now.mallocs - last_.mallocs}});
  last_ = now;
}

// Covers everything up to the last mark; allocations after it are left out.
AllocationCount CountedSteps::total() const { return last_; }

void reportAllocations(benchmark::State& state, const std::string& name,
                       const CountedSteps& steps) {
  const AllocationCount total = steps.total();
  state.counters["new/rt"] = benchmark::Counter(static_cast<double>(total.news));
  if (countsCAllocations()) {
    state.counters["heap/rt"] = benchmark::Counter(static_cast<double>(total.mallocs));
  }
  CaseSteps& entry = stepBook()[name];
  const std::int64_t length = state.range(0);
  // A case may report the same length more than once: the column is added once, and the newest
  // counts replace the earlier ones.
  if (entry.totals.find(length) == entry.totals.end()) {
    entry.lengths.push_back(length);
  }
  for (const CountedSteps::Step& step : steps.steps()) {
    // This test must come before the assignment below, which creates the entry. Step names should
    // differ within a round trip, since a repeated name overwrites its earlier count.
    if (entry.counts.find(step.name) == entry.counts.end()) {
      entry.names.push_back(step.name);
    }
    entry.counts[step.name][length] = step.count;
  }
  entry.totals[length] = total;
}

void printAllocationSteps(std::ostream& out) {
  if (stepBook().empty()) {
    return;
  }
  out << "\nAllocations per round trip, step by step ("
      << (countsCAllocations() ? "operator new calls / all heap blocks, C allocations included"
                               : "operator new calls")
      << "):\n";
  // By name, which is also the order of registration; lengths in order
  // however the runs were interleaved.
  for (auto& named : stepBook()) {
    const std::string& name = named.first;
    CaseSteps& entry = named.second;
    std::sort(entry.lengths.begin(), entry.lengths.end());
    out << "\n| " << name << " |";
    for (std::int64_t length : entry.lengths) {
      out << ' ' << lengthText(length) << " |";
    }
    out << "\n|---|";
    for (std::size_t i = 0; i < entry.lengths.size(); ++i) {
      out << "---|";
    }
    out << '\n';
    for (const std::string& step : entry.names) {
      out << "| " << step << " |";
      const auto& byLength = entry.counts.at(step);
      for (std::int64_t length : entry.lengths) {
        // A dash means the step was not marked at this length, unlike a 0, which means it
        // allocated nothing.
        const auto found = byLength.find(length);
        out << ' ' << (found == byLength.end() ? std::string("-") : countText(found->second))
            << " |";
      }
      out << '\n';
    }
    out << "| round trip |";
    for (std::int64_t length : entry.lengths) {
      // The lookup cannot fail, because reportAllocations stores a total for each length it lists.
      out << ' ' << countText(entry.totals.at(length)) << " |";
    }
    out << '\n';
  }
}

void registerRoundTripBenchmarks() {
  registerKvoiRoundTrip();
  registerProtonRoundTrip();
}

} // namespace kvoi_bench
