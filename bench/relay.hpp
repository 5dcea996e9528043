#ifndef KVOI_BENCH_RELAY_HPP
#define KVOI_BENCH_RELAY_HPP

// The relay cases: a message with headers in one run of bytes, through kvoi
// and through the libraries an application might use instead.
//
// The message: a dead-letter header with two 48-character names (the
// destination queue and queue manager), a reason, the put date and time, a
// reference header with two short names (source and destination), then N
// bytes of data. "Out" builds it from the application's fields and data and
// produces its bytes in one buffer; "in" takes those bytes, reads every field
// and gets at the data. Every side works on buffers that it made before the
// round trip (the way each library is meant to be used at speed) and reads
// fields as views where its library offers them; each round trip's
// allocations are counted and printed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "roundtrip.hpp"

namespace kvoi_bench {

struct RelayMessage {
  std::vector<char> data;
  std::string_view destinationQueue;
  std::string_view destinationQueueManager;
  std::int32_t reason;
  std::string_view putDate;
  std::string_view putTime;
  std::string_view sourceName;
  std::string_view destinationName;
};

// The message with length bytes of data (the same for every side).
const RelayMessage& relayMessage(unsigned length);

// 64 B, 1 KiB, 64 KiB, 1 MiB.
const std::vector<std::int64_t>& relayLengths();

// What the receiver got, each field as its library hands it over (converted
// to views), with the data's place and length.
struct RelayReceived {
  std::string_view destinationQueue;
  std::string_view destinationQueueManager;
  std::int32_t reason = 0;
  std::string_view putDate;
  std::string_view putTime;
  std::string_view sourceName;
  std::string_view destinationName;
  const void* data = nullptr;
  std::size_t dataLength = 0;
};

// Keeps the compiler from skipping the receiver's reads.
inline void consume(const RelayReceived& received) {
  std::size_t sum = received.destinationQueue.size() + received.destinationQueueManager.size() +
                    received.putDate.size() + received.putTime.size() + received.sourceName.size() +
                    received.destinationName.size() + received.dataLength +
                    static_cast<std::size_t>(received.reason);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(received.data);
}

// Whether everything came back.
bool relayArrived(const RelayMessage& sent, const RelayReceived& received);

// Runs one relay case: roundTrip(steps, inspect) makes one round trip,
// marking its steps and handing what the receiver got to inspect (while the
// receiver still holds it) for its verdict, and returns whether all of it
// succeeded. The timed round trips have their fields consumed; one further,
// counted round trip has them checked, and its allocations reported under
// name.
template <class RoundTrip>
void runRelay(benchmark::State& state, const char* name, const RelayMessage& relay,
              RoundTrip roundTrip) {
  NoSteps noSteps;
  const auto consumed = [](const RelayReceived& received) {
    consume(received);
    return true;
  };
  for (auto _ : state) {
    if (!roundTrip(noSteps, consumed)) {
      state.SkipWithError("the round trip failed");
      return;
    }
    benchmark::ClobberMemory();
  }
  CountedSteps steps;
  if (!roundTrip(steps, [&relay](const RelayReceived& received) {
        return relayArrived(relay, received);
      })) {
    state.SkipWithError("the message did not come back whole");
    return;
  }
  reportAllocations(state, name, steps);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Registers the floor and kvoi's cases, then each peer's (a peer that was not
// built says so on standard error).
void registerKvoiRelay();
void registerFlatBuffersRelay();
void registerCapnProtoRelay();
void registerProtonRelay();

} // namespace kvoi_bench

#endif
