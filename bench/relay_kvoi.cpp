// The relay through kvoi, fast and plain, against its floor.
//
// Fast: the sender's storage, made once with the other objects of both
// sides, has room in front for the descriptor and the two headers
// (KvoMsgRoom::useStorageWithRoom); the data is written behind the room once, each header goes into
// the room without moving it, and the descriptor goes in front (KvoMsgBytes::writeInFront). The
// receiver adopts the bytes, reads the dead-letter header's record and the reference header in
// place (KvoRfhView), and reads every field as a view; the data is looked at where it arrived. No
// storage is taken.
//
// Plain: the library's classes with no storage of the application's: the
// sender's message has an automatic buffer (kept from one round trip to the
// next, so that it has grown to the message), each header goes into the
// room that the buffer keeps in front of the data, and the reference header
// is KvoRfh, which keeps copies of its texts (set again in their own
// storage). The message's bytes are written in front of the data
// (KvoMsgBytes::writeInFront, the descriptor into the same room) and read
// into the receiver's automatic buffer (read, a copy). Fields are set and
// read through the view accessors. Plain, bytes copied: the same with the
// bytes copied out into a KvoMsgBytes (write) before they are read.
//
// The floor copies the message's bytes out and in again, into storage made
// before: the copies that a transport of the bytes makes at least.
//
// Built with KVOI_BENCH_OWNING_ONLY=1, only the floor and the owning
// path are registered, and only the library's classes are used,
// so that the relay can be measured against a library from before the
// copy-free additions (docs/PERFORMANCE.md).

#ifndef KVOI_BENCH_OWNING_ONLY
#define KVOI_BENCH_OWNING_ONLY 0
#endif

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvomsgbytes.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvowire.hpp>
#if !KVOI_BENCH_OWNING_ONLY
#include <kvoi/kvomsgroom.hpp>
#include <kvoi/kvorfhview.hpp>
#endif

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_registry.hpp"
#include "relay.hpp"
#include "roundtrip.hpp"


namespace {

using kvoi_bench::RelayMessage;
using kvoi_bench::RelayReceived;

// The headers of the relay in front of its data: the dead-letter header's
// record and the reference header's fixed part with its two texts.
unsigned headersLength(const RelayMessage& relay) {
  return static_cast<unsigned>(sizeof(KVDLH) + sizeof(KVRMH) + relay.sourceName.size() +
                               relay.destinationName.size());
}

#if !KVOI_BENCH_OWNING_ONLY
bool setRouting(const RelayMessage& relay, KvoDlh& deadLetter) {
  deadLetter.setReason(relay.reason);
  return deadLetter.setDestinationQueueNameView(relay.destinationQueue) &&
         deadLetter.setDestinationQueueManagerNameView(relay.destinationQueueManager) &&
         deadLetter.setPutDateView(relay.putDate) && deadLetter.setPutTimeView(relay.putTime);
}

// The reference header's names as views: of the data (KvoRfhView) or of
// the header's own copies (KvoRfh).
std::string_view sourceNameOf(const KvoRfhView& reference) { return reference.sourceName(); }
std::string_view destinationNameOf(const KvoRfhView& reference) {
  return reference.destinationName();
}
std::string_view sourceNameOf(const KvoRfh& reference) { return reference.sourceNameView(); }
std::string_view destinationNameOf(const KvoRfh& reference) {
  return reference.destinationNameView();
}

// The reference header's names set: as views of the application's texts
// (KvoRfhView), or copied into the header's own storage (KvoRfh).
bool setNames(const RelayMessage& relay, KvoRfhView& reference) {
  reference.setSourceName(relay.sourceName);
  reference.setDestinationName(relay.destinationName);
  return true;
}
bool setNames(const RelayMessage& relay, KvoRfh& reference) {
  return reference.setSourceNameView(relay.sourceName) &&
         reference.setDestinationNameView(relay.destinationName);
}

// The sender's headers, written in front of the message's data: the
// reference header, then the dead-letter header outermost.
template <class Reference, class Steps>
bool writeHeaders(const RelayMessage& relay, KvoMsg& message, Reference& reference,
                  KvoDlh& deadLetter, Steps& steps) {
  if (!setNames(relay, reference) || !message.writeItem(reference)) {
    return false;
  }
  steps.mark("out: reference header");
  if (!setRouting(relay, deadLetter) || !message.writeItem(deadLetter)) {
    return false;
  }
  steps.mark("out: dead-letter header");
  return true;
}

template <class Reference>
void readFields(const KvoMsg& message, const KvoDlh& deadLetter, const Reference& reference,
                RelayReceived& received) {
  received.destinationQueue = deadLetter.destinationQueueNameView();
  received.destinationQueueManager = deadLetter.destinationQueueManagerNameView();
  received.reason = static_cast<std::int32_t>(deadLetter.reason());
  received.putDate = deadLetter.putDateView();
  received.putTime = deadLetter.putTimeView();
  received.sourceName = sourceNameOf(reference);
  received.destinationName = destinationNameOf(reference);
  received.data = message.dataPointer();
  received.dataLength = message.dataLength();
}

// The fast path's objects, made once and kept from one round trip to the
// next, as a sender and a receiver that handle a stream of messages keep
// theirs: the sender's storage, its message and headers, and the data; the
// receiver's message and headers. Nothing that a round trip leaves in them is
// read by the next: the sender's message takes its storage again, every field
// is set again, and every read replaces what the receiver holds.
struct FastSide {
  explicit FastSide(const RelayMessage& relay)
      : room(KVMD_LENGTH + headersLength(relay)), storage(room + relay.data.size()),
        data(relay.data.data(), static_cast<unsigned>(relay.data.size())) {}
  unsigned room;
  std::vector<char> storage;
  KvoBin data;
  KvoMsgRoom message;
  KvoDlh deadLetter;
  KvoRfhView reference;
  KvoMsgBytes bytes;
};

// What the receiver holds while it looks at the fields and the data.
template <class Reference> struct Receiver {
  KvoMsg message;
  KvoDlh deadLetter;
  Reference reference;
  RelayReceived received;
};

// The receiver's side once its message holds the bytes: both headers read,
// then every field and the data looked at.
template <class Reference, class Steps> bool readReceived(Receiver<Reference>& in, Steps& steps) {
  if (!in.message.readItem(in.deadLetter) || !in.message.readItem(in.reference)) {
    return false;
  }
  steps.mark("in: headers");
  readFields(in.message, in.deadLetter, in.reference, in.received);
  steps.mark("in: fields and data");
  return true;
}

template <class Steps>
bool fastRoundTrip(const RelayMessage& relay, FastSide& side, Receiver<KvoRfhView>& in,
                   Steps& steps) {
  KvoMsgRoom& message = side.message;
  if (!message.useStorageWithRoom(side.storage.data(), static_cast<unsigned>(side.storage.size()),
                                  side.room) ||
      !message.writeItem(side.data)) {
    return false;
  }
  steps.mark("out: data");
  if (!writeHeaders(relay, message, side.reference, side.deadLetter, steps)) {
    return false;
  }
  const char* bytes = nullptr;
  unsigned length = 0;
  if (!side.bytes.writeInFront(message, bytes, length)) {
    return false;
  }
  steps.mark("out: bytes");
  if (!side.bytes.adopt(bytes, length, in.message)) {
    return false;
  }
  steps.mark("in: message from the bytes");
  return readReceived(in, steps);
}

// The plain path's objects, kept from one round trip to the next as the
// fast path keeps its own.
struct PlainSide {
  explicit PlainSide(const RelayMessage& relay)
      : data(relay.data.data(), static_cast<unsigned>(relay.data.size())) {}
  KvoBin data;
  KvoMsg message;
  KvoRfh reference;
  KvoDlh deadLetter;
  KvoMsgBytes bytes;
};

template <class Steps>
bool plainRoundTrip(const RelayMessage& relay, PlainSide& side, Receiver<KvoRfh>& in,
                    bool inFront, Steps& steps) {
  KvoMsg& message = side.message;
  if (!message.writeItem(side.data)) {
    return false;
  }
  steps.mark("out: data");
  if (!writeHeaders(relay, message, side.reference, side.deadLetter, steps)) {
    return false;
  }
  const char* bytes = nullptr;
  unsigned length = 0;
  if (inFront) {
    if (!side.bytes.writeInFront(message, bytes, length)) {
      return false;
    }
  } else {
    if (!side.bytes.write(message)) {
      return false;
    }
    bytes = side.bytes.bytes();
    length = side.bytes.length();
  }
  steps.mark("out: bytes");
  if (!side.bytes.read(bytes, length, in.message)) {
    return false;
  }
  steps.mark("in: message from the bytes");
  return readReceived(in, steps);
}

#endif

// The owning path alone, as the library offered it before the copy-free
// additions: the sender's storage (made once) has room in front for the
// descriptor and the headers, the data is written at its start and every
// header moves it on; the reference header keeps copies of its texts; the
// receiver adopts the bytes and reads every field through the getters, each
// a new string of its own; the data is looked at in place.
struct Owning {
  std::string destinationQueue, destinationQueueManager, putDate, putTime, sourceName,
      destinationName;
  KvoStr texts[6];
};

// The sender's storage and the data, made once.
struct OwningSide {
  explicit OwningSide(const RelayMessage& relay)
      : storage(KVMD_LENGTH + headersLength(relay) + relay.data.size()),
        data(relay.data.data(), static_cast<unsigned>(relay.data.size())) {}
  std::vector<char> storage;
  KvoBin data;
};

template <class Steps>
bool owningRoundTrip(const RelayMessage& relay, OwningSide& side, Owning& copies,
                     RelayReceived& received, Steps& steps) {
  KvoMsg message;
  if (!message.useEmptyBuffer(side.storage.data() + KVMD_LENGTH,
                              static_cast<unsigned>(side.storage.size() - KVMD_LENGTH)) ||
      !message.writeItem(side.data)) {
    return false;
  }
  steps.mark("out: data");
  KvoRfh reference;
  reference.setSourceName(copies.sourceName.c_str());
  reference.setDestinationName(copies.destinationName.c_str());
  if (!message.writeItem(reference)) {
    return false;
  }
  steps.mark("out: reference header");
  KvoDlh deadLetter;
#if KVOI_BENCH_OWNING_ONLY
  // Libraries from before the reason's accessor carry it in the descriptor.
  message.setFeedback(relay.reason);
#else
  deadLetter.setReason(relay.reason);
#endif
  if (!deadLetter.setDestinationQueueName(copies.destinationQueue.c_str()) ||
      !deadLetter.setDestinationQueueManagerName(copies.destinationQueueManager.c_str()) ||
      !deadLetter.setPutDate(copies.putDate.c_str()) ||
      !deadLetter.setPutTime(copies.putTime.c_str()) || !message.writeItem(deadLetter)) {
    return false;
  }
  steps.mark("out: dead-letter header");
  KvoMsgBytes writer;
  unsigned length = 0;
  if (!writer.write(message, side.storage.data(), static_cast<unsigned>(side.storage.size()),
                    length)) {
    return false;
  }
  steps.mark("out: bytes");
  KvoMsg in;
  KvoMsgBytes reader;
  if (!reader.adopt(side.storage.data(), length, in)) {
    return false;
  }
  steps.mark("in: message from the bytes");
  KvoDlh deadLetterIn;
  KvoRfh referenceIn;
  if (!in.readItem(deadLetterIn) || !in.readItem(referenceIn)) {
    return false;
  }
  steps.mark("in: headers");
  copies.texts[0] = deadLetterIn.destinationQueueName();
  copies.texts[1] = deadLetterIn.destinationQueueManagerName();
  copies.texts[2] = deadLetterIn.putDate();
  copies.texts[3] = deadLetterIn.putTime();
  copies.texts[4] = referenceIn.sourceName();
  copies.texts[5] = referenceIn.destinationName();
  std::string_view* const views[6] = {&received.destinationQueue, &received.destinationQueueManager,
                                      &received.putDate,          &received.putTime,
                                      &received.sourceName,       &received.destinationName};
  for (unsigned i = 0; i < 6; ++i) {
    const char* const text = copies.texts[i];
    *views[i] =
        text == nullptr ? std::string_view() : std::string_view(text, copies.texts[i].length());
  }
#if KVOI_BENCH_OWNING_ONLY
  received.reason = static_cast<std::int32_t>(in.feedback());
#else
  received.reason = static_cast<std::int32_t>(deadLetterIn.reason());
#endif
  received.data = in.dataPointer();
  received.dataLength = in.dataLength();
  steps.mark("in: fields and data");
  return true;
}

void owning(benchmark::State& state) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  OwningSide side(relay);
  // The application's fields as terminated texts, which the setters take.
  Owning copies{std::string(relay.destinationQueue),
                   std::string(relay.destinationQueueManager),
                   std::string(relay.putDate),
                   std::string(relay.putTime),
                   std::string(relay.sourceName),
                   std::string(relay.destinationName),
                   {}};
  kvoi_bench::runRelay(state, "relay_kvoi_owning", relay, [&](auto& steps, auto inspect) {
    RelayReceived received;
    return owningRoundTrip(relay, side, copies, received, steps) && inspect(received);
  });
}

#if !KVOI_BENCH_OWNING_ONLY
void fast(benchmark::State& state) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  FastSide side(relay);
  Receiver<KvoRfhView> in;
  kvoi_bench::runRelay(state, "relay_kvoi_fast", relay, [&](auto& steps, auto inspect) {
    return fastRoundTrip(relay, side, in, steps) && inspect(in.received);
  });
}

void plainWith(benchmark::State& state, const char* name, bool inFront) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  PlainSide side(relay);
  Receiver<KvoRfh> in;
  kvoi_bench::runRelay(state, name, relay, [&](auto& steps, auto inspect) {
    return plainRoundTrip(relay, side, in, inFront, steps) && inspect(in.received);
  });
}

void plain(benchmark::State& state) { plainWith(state, "relay_kvoi_plain", true); }
void plainCopied(benchmark::State& state) {
  plainWith(state, "relay_kvoi_plain_copied", false);
}

#endif

void floor(benchmark::State& state) {
  const RelayMessage& relay = kvoi_bench::relayMessage(static_cast<unsigned>(state.range(0)));
  const std::size_t length = KVMD_LENGTH + headersLength(relay) + relay.data.size();
  std::vector<char> source(length, 'x');
  std::memcpy(source.data() + length - relay.data.size(), relay.data.data(), relay.data.size());
  std::vector<char> out(length);
  std::vector<char> in(length);
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), length);
    benchmark::DoNotOptimize(out.data());
    std::memcpy(in.data(), out.data(), length);
    benchmark::DoNotOptimize(in.data());
    benchmark::ClobberMemory();
  }
  state.counters["new/rt"] = benchmark::Counter(0);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

namespace kvoi_bench {

void registerKvoiRelay() {
  const auto& lengths = relayLengths();
  add("relay_floor", floor)->ArgNames({"N"})->ArgsProduct({lengths});
#if KVOI_BENCH_OWNING_ONLY
  addAgainst("relay_kvoi_owning", owning, "relay_floor")
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
#else
  const std::int64_t all = 0;
  addAgainst("relay_kvoi_fast", fast, "relay_floor")->ArgNames({"N"})->ArgsProduct({lengths});
  addAgainst("relay_kvoi_plain", plain, "relay_kvoi_fast", {Target{all, INT64_MAX, 2.0, false}})
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  addAgainst("relay_kvoi_plain_copied", plainCopied, "relay_kvoi_fast")
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  addAgainst("relay_kvoi_owning", owning, "relay_kvoi_fast")
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
#endif
}

void registerRelayBenchmarks() {
  registerKvoiRelay();
#if !KVOI_BENCH_OWNING_ONLY
  registerFlatBuffersRelay();
  registerCapnProtoRelay();
  registerProtonRelay();
#endif
}

} // namespace kvoi_bench
