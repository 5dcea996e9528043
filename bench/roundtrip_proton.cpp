// The same round trip through Qpid Proton C++, the peer: an AMQP message
// with the identifiers, the reply-to address and the user identifier in its
// properties section, the dead-letter routing as application properties and
// the data as a binary body. "Out" builds it and encodes it into one buffer;
// "in" decodes that buffer into a new message and reads every field and the
// body into objects of the receiver's own.
//
// Built only when Qpid Proton C++ was found (KVOI_BENCH_HAVE_PROTON).

#include "bench_registry.hpp"
#include "roundtrip.hpp"

#if KVOI_BENCH_HAVE_PROTON

#include <proton/binary.hpp>
#include <proton/message.hpp>
#include <proton/message_id.hpp>
#include <proton/scalar.hpp>
#include <proton/value.hpp>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

using kvoi_bench::CountedSteps;
using kvoi_bench::NoSteps;
using kvoi_bench::RoutedMessage;

const std::string kDestinationQueue = "dlq.destination_queue";
const std::string kDestinationQueueManager = "dlq.destination_queue_manager";
const std::string kPutApplication = "dlq.put_application";
const std::string kPutDate = "dlq.put_date";
const std::string kPutTime = "dlq.put_time";
// More than the encoding of the message without its body needs.
constexpr std::size_t kEncodingRoom = 1024;

struct Received {
  proton::binary messageId;
  proton::binary correlationId;
  std::string replyTo;
  std::string userId;
  std::string destinationQueue;
  std::string destinationQueueManager;
  std::string putApplication;
  std::string putDate;
  std::string putTime;
  proton::binary data;
};

template <class Steps>
void send(const RoutedMessage& routed, std::vector<char>& bytes, Steps& steps) {
  proton::message message;
  message.id(proton::binary(routed.messageId, routed.messageId + sizeof routed.messageId));
  message.correlation_id(
      proton::binary(routed.correlationId, routed.correlationId + sizeof routed.correlationId));
  message.reply_to(routed.replyToQueueName);
  message.user(routed.userId);
  steps.mark("out: message and its properties");
  proton::message::property_map& properties = message.properties();
  properties.put(kDestinationQueue, std::string(routed.destinationQueueName));
  properties.put(kDestinationQueueManager, std::string(routed.destinationQueueManagerName));
  properties.put(kPutApplication, std::string(routed.putApplicationName));
  properties.put(kPutDate, std::string(routed.putDate));
  properties.put(kPutTime, std::string(routed.putTime));
  steps.mark("out: application properties");
  message.body(proton::binary(routed.data.begin(), routed.data.end()));
  steps.mark("out: body");
  // Room for the whole encoding up front: into a smaller buffer the message
  // is encoded again for each doubling of it.
  bytes.reserve(routed.data.size() + kEncodingRoom);
  message.encode(bytes);
  steps.mark("out: encode");
}

template <class Steps>
void receive(const std::vector<char>& bytes, Received& received, Steps& steps) {
  proton::message message;
  message.decode(bytes);
  steps.mark("in: decode");
  received.messageId = proton::get<proton::binary>(message.id());
  received.correlationId = proton::get<proton::binary>(message.correlation_id());
  received.replyTo = message.reply_to();
  received.userId = message.user();
  steps.mark("in: properties");
  const proton::message::property_map& properties = message.properties();
  received.destinationQueue = proton::get<std::string>(properties.get(kDestinationQueue));
  received.destinationQueueManager =
      proton::get<std::string>(properties.get(kDestinationQueueManager));
  received.putApplication = proton::get<std::string>(properties.get(kPutApplication));
  received.putDate = proton::get<std::string>(properties.get(kPutDate));
  received.putTime = proton::get<std::string>(properties.get(kPutTime));
  steps.mark("in: application properties");
  received.data = proton::get<proton::binary>(message.body());
  steps.mark("in: body");
}

bool arrived(const RoutedMessage& routed, const Received& received) {
  return received.messageId ==
             proton::binary(routed.messageId, routed.messageId + sizeof routed.messageId) &&
         received.correlationId == proton::binary(routed.correlationId,
                                                  routed.correlationId +
                                                      sizeof routed.correlationId) &&
         received.replyTo == routed.replyToQueueName && received.userId == routed.userId &&
         received.destinationQueue == routed.destinationQueueName &&
         received.destinationQueueManager == routed.destinationQueueManagerName &&
         received.putApplication == routed.putApplicationName &&
         received.putDate == routed.putDate && received.putTime == routed.putTime &&
         received.data.size() == routed.data.size() &&
         (routed.data.empty() ||
          std::memcmp(received.data.data(), routed.data.data(), routed.data.size()) == 0);
}

void protonRoundTrip(benchmark::State& state) {
  const RoutedMessage& routed = kvoi_bench::routedMessage(static_cast<unsigned>(state.range(0)));
  NoSteps noSteps;
  try {
    for (auto _ : state) {
      std::vector<char> bytes;
      Received received;
      send(routed, bytes, noSteps);
      receive(bytes, received, noSteps);
      benchmark::DoNotOptimize(received.data.data());
      benchmark::ClobberMemory();
    }
    CountedSteps steps;
    std::vector<char> bytes;
    Received received;
    send(routed, bytes, steps);
    receive(bytes, received, steps);
    if (!arrived(routed, received)) {
      state.SkipWithError("the message did not come back whole");
      return;
    }
    kvoi_bench::reportAllocations(state, "roundtrip_proton", steps);
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
    return;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

namespace kvoi_bench {

void registerProtonRoundTrip() {
  addAgainst("roundtrip_proton", protonRoundTrip, "roundtrip_kvoi",
             {Target{0, INT64_MAX, 10.0, true}})
      ->ArgNames({"N"})
      ->ArgsProduct({roundTripLengths()});
}

} // namespace kvoi_bench

#else

#include <cstdio>

namespace kvoi_bench {

void registerProtonRoundTrip() {
  std::fprintf(stderr, "roundtrip_proton: not built: Qpid Proton C++ was not found when the "
                       "benchmarks were configured, or KVOI_BENCH_PROTON was OFF (Debian: "
                       "libqpid-proton-cpp12-dev)\n");
}

} // namespace kvoi_bench

#endif
