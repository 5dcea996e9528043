// The relay through FlatBuffers, a peer: the message as a table built with a
// FlatBufferBuilder made once and cleared for every round trip; the receiver
// checks the bytes with a Verifier (as kvoi checks every length and offset
// it reads) and reads every string as a view and the data in place. The
// unverified case skips the check, which no receiver of bytes from outside
// the process can afford, and shows what it costs.
//
// Built only when FlatBuffers and flatc were found (KVOI_BENCH_HAVE_FLATBUFFERS).

#include "bench_registry.hpp"
#include "relay.hpp"
#include "roundtrip.hpp"

#if KVOI_BENCH_HAVE_FLATBUFFERS

#include "relay_generated.h"

namespace {

using kvoi_bench::RelayMessage;
using kvoi_bench::RelayReceived;
namespace fb = kvoi_bench::fb;

flatbuffers::Offset<flatbuffers::String> text(flatbuffers::FlatBufferBuilder& builder,
                                              std::string_view value) {
  return builder.CreateString(value.data(), value.size());
}

std::string_view view(const flatbuffers::String* value) {
  return value == nullptr ? std::string_view() : value->string_view();
}

template <class Steps>
bool roundTrip(const RelayMessage& relay, flatbuffers::FlatBufferBuilder& builder, bool verify,
               RelayReceived& received, Steps& steps) {
  builder.Clear();
  const auto data = builder.CreateVector(reinterpret_cast<const std::uint8_t*>(relay.data.data()),
                                         relay.data.size());
  steps.mark("out: data");
  const auto reference = fb::CreateReference(builder, text(builder, relay.sourceName),
                                             text(builder, relay.destinationName));
  steps.mark("out: reference");
  const auto queue = text(builder, relay.destinationQueue);
  const auto manager = text(builder, relay.destinationQueueManager);
  const auto date = text(builder, relay.putDate);
  const auto time = text(builder, relay.putTime);
  const auto deadLetter = fb::CreateDeadLetter(builder, queue, manager, relay.reason, date, time);
  steps.mark("out: dead letter");
  builder.Finish(fb::CreateRelay(builder, deadLetter, reference, data));
  const std::uint8_t* bytes = builder.GetBufferPointer();
  const std::size_t length = builder.GetSize();
  steps.mark("out: bytes");

  if (verify) {
    flatbuffers::Verifier verifier(bytes, length);
    if (!fb::VerifyRelayBuffer(verifier)) {
      return false;
    }
  }
  const fb::Relay* message = fb::GetRelay(bytes);
  const fb::DeadLetter* dlh = message->dead_letter();
  const fb::Reference* rfh = message->reference();
  if (dlh == nullptr || rfh == nullptr || message->data() == nullptr) {
    return false;
  }
  received.destinationQueue = view(dlh->destination_queue());
  received.destinationQueueManager = view(dlh->destination_queue_manager());
  received.reason = dlh->reason();
  received.putDate = view(dlh->put_date());
  received.putTime = view(dlh->put_time());
  received.sourceName = view(rfh->source_name());
  received.destinationName = view(rfh->destination_name());
  received.data = message->data()->data();
  received.dataLength = message->data()->size();
  steps.mark("in: fields and data");
  return true;
}

void run(benchmark::State& state, bool verify, const char* name) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  flatbuffers::FlatBufferBuilder builder(relay.data.size() + 1024);
  kvoi_bench::runRelay(state, name, relay, [&](auto& steps, auto inspect) {
    RelayReceived received;
    return roundTrip(relay, builder, verify, received, steps) && inspect(received);
  });
}

void verified(benchmark::State& state) { run(state, true, "relay_flatbuffers"); }
void unverified(benchmark::State& state) { run(state, false, "relay_flatbuffers_unverified"); }

} // namespace

namespace kvoi_bench {

void registerFlatBuffersRelay() {
  const auto& lengths = relayLengths();
  // The peer's time over kvoi's fast path: at least 1 where kvoi is at least
  // as fast.
  addAgainst("relay_flatbuffers", verified, "relay_kvoi_fast", {Target{0, INT64_MAX, 1.0, true}})
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  addAgainst("relay_flatbuffers_unverified", unverified, "relay_kvoi_fast")
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
}

} // namespace kvoi_bench

#else

#include <cstdio>

namespace kvoi_bench {

void registerFlatBuffersRelay() {
  std::fprintf(stderr,
               "relay: FlatBuffers was not found when the benchmarks were built "
               "(Debian: libflatbuffers-dev, flatbuffers-compiler); its cases are skipped\n");
}

} // namespace kvoi_bench

#endif
