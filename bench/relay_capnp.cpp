// The relay through Cap'n Proto, a peer: the message built in a
// MallocMessageBuilder over a first segment made once, large enough that
// the message takes no other; its one segment is the run of bytes (its
// length goes with it, as any framing of bytes carries one), which the
// receiver reads in place with a SegmentArrayMessageReader, each text as a
// view and the data in place. Readers check every pointer as they follow it.
//
// Built only when Cap'n Proto was found (KVOI_BENCH_HAVE_CAPNP).

#include "bench_registry.hpp"
#include "relay.hpp"
#include "roundtrip.hpp"

#if KVOI_BENCH_HAVE_CAPNP

#include <capnp/message.h>

#include <vector>

#include "relay.capnp.h"

namespace {

using kvoi_bench::RelayMessage;
using kvoi_bench::RelayReceived;
namespace cp = kvoi_bench::cp;

capnp::Text::Reader text(std::string_view value) {
  return capnp::Text::Reader(value.data(), value.size());
}

std::string_view view(capnp::Text::Reader value) {
  return std::string_view(value.cStr(), value.size());
}

// The builder clears the scratch segment when it goes, so that the segment
// can serve the next message: the receiver's views are looked at (inspect)
// before that.
template <class Steps, class Inspect>
bool roundTrip(const RelayMessage& relay, std::vector<capnp::word>& scratch, Steps& steps,
               Inspect inspect) {
  RelayReceived received;
  capnp::MallocMessageBuilder builder(kj::arrayPtr(scratch.data(), scratch.size()));
  cp::Relay::Builder message = builder.initRoot<cp::Relay>();
  message.setData(
      capnp::Data::Reader(reinterpret_cast<const kj::byte*>(relay.data.data()), relay.data.size()));
  steps.mark("out: data");
  cp::Reference::Builder reference = message.initReference();
  reference.setSourceName(text(relay.sourceName));
  reference.setDestinationName(text(relay.destinationName));
  steps.mark("out: reference");
  cp::DeadLetter::Builder deadLetter = message.initDeadLetter();
  deadLetter.setDestinationQueue(text(relay.destinationQueue));
  deadLetter.setDestinationQueueManager(text(relay.destinationQueueManager));
  deadLetter.setReason(relay.reason);
  deadLetter.setPutDate(text(relay.putDate));
  deadLetter.setPutTime(text(relay.putTime));
  steps.mark("out: dead letter");
  const kj::ArrayPtr<const kj::ArrayPtr<const capnp::word>> segments =
      builder.getSegmentsForOutput();
  if (segments.size() != 1) {
    return false;
  }
  steps.mark("out: bytes");

  capnp::SegmentArrayMessageReader reader(segments);
  const cp::Relay::Reader in = reader.getRoot<cp::Relay>();
  const cp::DeadLetter::Reader dlh = in.getDeadLetter();
  const cp::Reference::Reader rfh = in.getReference();
  received.destinationQueue = view(dlh.getDestinationQueue());
  received.destinationQueueManager = view(dlh.getDestinationQueueManager());
  received.reason = dlh.getReason();
  received.putDate = view(dlh.getPutDate());
  received.putTime = view(dlh.getPutTime());
  received.sourceName = view(rfh.getSourceName());
  received.destinationName = view(rfh.getDestinationName());
  const capnp::Data::Reader data = in.getData();
  received.data = data.begin();
  received.dataLength = data.size();
  steps.mark("in: fields and data");
  return inspect(received);
}

void run(benchmark::State& state) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  std::vector<capnp::word> scratch(relay.data.size() / sizeof(capnp::word) + 256);
  kvoi_bench::runRelay(state, "relay_capnp", relay, [&](auto& steps, auto inspect) {
    return roundTrip(relay, scratch, steps, inspect);
  });
}

} // namespace

namespace kvoi_bench {

void registerCapnProtoRelay() {
  addAgainst("relay_capnp", run, "relay_kvoi_fast")->ArgNames({"N"})->ArgsProduct({relayLengths()});
}

} // namespace kvoi_bench

#else

#include <cstdio>

namespace kvoi_bench {

void registerCapnProtoRelay() {
  std::fprintf(stderr, "relay: Cap'n Proto was not found when the benchmarks were built "
                       "(Debian: capnproto, libcapnp-dev); its cases are skipped\n");
}

} // namespace kvoi_bench

#endif
