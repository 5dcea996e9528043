#ifndef KVOI_BENCH_ROUNDTRIP_HPP
#define KVOI_BENCH_ROUNDTRIP_HPP

// The routed message of the round-trip cases, what every side must carry
// through it, and the counting of allocations step by step.
//
// A round trip is "out" (build the message from the application's fields
// and data and produce its bytes in one buffer) followed by "in" (take those
// bytes into a new message and read every field and the data into an object
// of the receiver's own). Each side of the comparison does it the way its
// library is meant to be used; the floor does only the copies that any side
// must do.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alloc_counter.hpp"

namespace kvoi_bench {

// The application's side of the message: its data and the fields that route
// it (identifiers, where replies go, who sent it, and where it was meant to
// go before it came to the dead-letter queue).
struct RoutedMessage {
  std::vector<char> data;
  unsigned char messageId[24];
  unsigned char correlationId[24];
  const char* replyToQueueName;
  const char* userId;
  const char* destinationQueueName;
  const char* destinationQueueManagerName;
  const char* putApplicationName;
  const char* putDate;
  const char* putTime;
};

// The message with length bytes of data (the same pattern for every side).
const RoutedMessage& routedMessage(unsigned length);

// The data lengths of the round trip: 64 B, 1 KiB, 4 KiB, 64 KiB, 1 MiB,
// 16 MiB.
const std::vector<std::int64_t>& roundTripLengths();

// Step marks for a round trip written once for timing and for counting.
// The timed loop runs it with NoSteps, which compiles to nothing; one
// further, untimed round trip runs it with CountedSteps, which records the
// allocations between marks.
struct NoSteps {
  void mark(const char*) {}
};

class CountedSteps {
public:
  // Room for every step is taken here, so that marking allocates nothing.
  CountedSteps();
  // Closes the step that began at the previous mark (or at construction)
  // under the name given here, a literal.
  void mark(const char* step);

  struct Step {
    const char* name;
    AllocationCount count;
  };
  const std::vector<Step>& steps() const { return steps_; }
  AllocationCount total() const;

private:
  AllocationScope scope_;
  AllocationCount last_;
  std::vector<Step> steps_;
};

// Sets the counters of a round-trip case from one counted round trip
// ("new/rt" and, where C allocations are counted, "heap/rt": all heap
// blocks, those of operator new included), and keeps its steps for the
// table that printAllocationSteps writes after the run.
void reportAllocations(benchmark::State& state, const std::string& name,
                       const CountedSteps& steps);

// A Markdown table per round-trip case: its allocations per step and size.
void printAllocationSteps(std::ostream& out);

// Each side's cases, registered by registerRoundTripBenchmarks in the order
// floor, kvoi, peer. The peer's registration says so on standard error
// when the peer was not built.
void registerKvoiRoundTrip();
void registerProtonRoundTrip();

} // namespace kvoi_bench

#endif
