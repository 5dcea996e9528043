// The relay through Qpid Proton C++, a peer: an AMQP message with the
// dead-letter routing and the reference names as application properties
// and the data as a binary body, encoded into a buffer made once; the
// receiver decodes it into a new message and reads every property and the
// body into objects of its own (Proton hands out no views).
//
// Built only when Qpid Proton C++ was found (KVOI_BENCH_HAVE_PROTON).

#include "bench_registry.hpp"
#include "relay.hpp"
#include "roundtrip.hpp"

#if KVOI_BENCH_HAVE_PROTON

#include <proton/binary.hpp>
#include <proton/message.hpp>
#include <proton/scalar.hpp>
#include <proton/value.hpp>

#include <exception>
#include <string>
#include <vector>

namespace {

using kvoi_bench::RelayMessage;
using kvoi_bench::RelayReceived;

const std::string kQueue = "dlq.destination_queue";
const std::string kManager = "dlq.destination_queue_manager";
const std::string kReason = "dlq.reason";
const std::string kDate = "dlq.put_date";
const std::string kTime = "dlq.put_time";
const std::string kSource = "rmh.source_name";
const std::string kDestination = "rmh.destination_name";

// The receiver's own copies, at which its views point.
struct Kept {
  std::string queue, manager, date, time, source, destination;
  proton::binary data;
  RelayReceived received;
};

template <class Steps>
void roundTrip(const RelayMessage& relay, std::vector<char>& bytes, Kept& kept, Steps& steps) {
  proton::message message;
  message.body(proton::binary(relay.data.begin(), relay.data.end()));
  steps.mark("out: data");
  proton::message::property_map& properties = message.properties();
  properties.put(kSource, std::string(relay.sourceName));
  properties.put(kDestination, std::string(relay.destinationName));
  steps.mark("out: reference");
  properties.put(kQueue, std::string(relay.destinationQueue));
  properties.put(kManager, std::string(relay.destinationQueueManager));
  properties.put(kReason, relay.reason);
  properties.put(kDate, std::string(relay.putDate));
  properties.put(kTime, std::string(relay.putTime));
  steps.mark("out: dead letter");
  bytes.clear();
  message.encode(bytes);
  steps.mark("out: bytes");

  proton::message in;
  in.decode(bytes);
  const proton::message::property_map& got = in.properties();
  kept.queue = proton::get<std::string>(got.get(kQueue));
  kept.manager = proton::get<std::string>(got.get(kManager));
  kept.received.reason = proton::get<std::int32_t>(got.get(kReason));
  kept.date = proton::get<std::string>(got.get(kDate));
  kept.time = proton::get<std::string>(got.get(kTime));
  kept.source = proton::get<std::string>(got.get(kSource));
  kept.destination = proton::get<std::string>(got.get(kDestination));
  kept.data = proton::get<proton::binary>(in.body());
  kept.received.destinationQueue = kept.queue;
  kept.received.destinationQueueManager = kept.manager;
  kept.received.putDate = kept.date;
  kept.received.putTime = kept.time;
  kept.received.sourceName = kept.source;
  kept.received.destinationName = kept.destination;
  kept.received.data = kept.data.data();
  kept.received.dataLength = kept.data.size();
  steps.mark("in: fields and data");
}

void run(benchmark::State& state) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  std::vector<char> bytes;
  bytes.reserve(relay.data.size() + 1024);
  // Proton reports its failures by exceptions; one ends the case.
  kvoi_bench::runRelay(state, "relay_proton", relay, [&](auto& steps, auto inspect) {
    try {
      Kept kept;
      roundTrip(relay, bytes, kept, steps);
      return inspect(kept.received);
    } catch (const std::exception&) {
      return false;
    }
  });
}

} // namespace

namespace kvoi_bench {

void registerProtonRelay() {
  addAgainst("relay_proton", run, "relay_kvoi_fast")
      ->ArgNames({"N"})
      ->ArgsProduct({relayLengths()});
}

} // namespace kvoi_bench

#else

namespace kvoi_bench {

// registerProtonRoundTrip has said that the peer is missing.
void registerProtonRelay() {}

} // namespace kvoi_bench

#endif
