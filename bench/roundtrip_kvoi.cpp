// The round trip of a routed message through kvoi, against its floor.
//
// kvoi's message carries the identifiers, the reply-to queue and the user
// identifier in its descriptor and the dead-letter routing in a dead-letter
// header in front of the data. Its bytes are the 364-byte descriptor
// followed by the message data (header, then the application's data).
//
// The floor is the least that any round trip of those bytes does: the
// message's bytes copied into new storage on the way out and again on the
// way in, and the data copied once more into an object of its own.

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvomsgbytes.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvowire.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "bench_registry.hpp"
#include "roundtrip.hpp"

namespace {

using kvoi_bench::CountedSteps;
using kvoi_bench::NoSteps;
using kvoi_bench::RoutedMessage;

constexpr unsigned kDescriptorLength = KVMD_LENGTH;

// What the receiver keeps: every field and the data, in objects of its own.
// The fields are built straight from the getters' results (no copy of them),
// the data is read into its byte string afterwards.
struct Received {
  Received(const KvoMsg& message, const KvoDlh& header)
      : messageId(message.messageId()), correlationId(message.correlationId()),
        replyToQueueName(message.replyToQueueName()), userId(message.userId()),
        destinationQueueName(header.destinationQueueName()),
        destinationQueueManagerName(header.destinationQueueManagerName()),
        putApplicationName(header.putApplicationName()), putDate(header.putDate()),
        putTime(header.putTime()) {}

  KvoBin messageId;
  KvoBin correlationId;
  KvoStr replyToQueueName;
  KvoStr userId;
  KvoStr destinationQueueName;
  KvoStr destinationQueueManagerName;
  KvoStr putApplicationName;
  KvoStr putDate;
  KvoStr putTime;
  KvoBin data;
};

// The message's bytes as produced on the way out, with their length: in a
// buffer of the application's (the copy-free path) or of a KvoMsgBytes.
struct Bytes {
  std::unique_ptr<char[]> storage;
  KvoMsgBytes own;
  const char* data = nullptr;
  unsigned length = 0;
};

// Gives the message the routed message's descriptor fields, writes its data
// and puts the dead-letter header in front of it: the same on either path.
template <class Steps>
bool compose(const RoutedMessage& routed, KvoBin& data, KvoMsg& message, Steps& steps) {
  message.setMessageId(routed.messageId);
  message.setCorrelationId(routed.correlationId);
  message.setReplyToQueueName(routed.replyToQueueName);
  message.setUserId(routed.userId);
  steps.mark("out: message and its descriptor fields");
  if (!message.writeItem(data)) {
    return false;
  }
  steps.mark("out: data");
  KvoDlh header;
  header.setDestinationQueueName(routed.destinationQueueName);
  header.setDestinationQueueManagerName(routed.destinationQueueManagerName);
  header.setPutApplicationName(routed.putApplicationName);
  header.setPutDate(routed.putDate);
  header.setPutTime(routed.putTime);
  if (!message.writeItem(header)) {
    return false;
  }
  steps.mark("out: dead-letter header");
  return true;
}

// Out, the application's path: the message's bytes are built where they
// will be sent from. The data is written into a buffer of the application's
// with room in front for the descriptor and, behind that, for the header;
// the header goes in front of the data within that buffer; writing the
// message's bytes into the buffer then adds the descriptor alone.
template <class Steps>
bool send(const RoutedMessage& routed, KvoBin& data, Bytes& bytes, Steps& steps) {
  const unsigned size = KVMD_LENGTH + sizeof(KVDLH) + data.dataLength();
  bytes.storage.reset(new (std::nothrow) char[size]);
  if (!bytes.storage) {
    return false;
  }
  KvoMsg message;
  if (!message.useEmptyBuffer(bytes.storage.get() + KVMD_LENGTH, size - KVMD_LENGTH)) {
    return false;
  }
  if (!compose(routed, data, message, steps)) {
    return false;
  }
  KvoMsgBytes writer;
  if (!writer.write(message, bytes.storage.get(), size, bytes.length)) {
    return false;
  }
  bytes.data = bytes.storage.get();
  steps.mark("out: bytes");
  return true;
}

// Reads the dead-letter header, every field and the data of a message that
// holds the bytes received.
template <class Steps>
bool readAll(KvoMsg& message, std::optional<Received>& received, Steps& steps) {
  KvoDlh header;
  if (!message.formatIs(KVFMT_DEAD_LETTER_HEADER) || !message.readItem(header)) {
    return false;
  }
  steps.mark("in: dead-letter header");
  received.emplace(message, header);
  steps.mark("in: fields");
  if (!message.readItem(received->data)) {
    return false;
  }
  steps.mark("in: data");
  return true;
}

// In, the application's path: the message adopts the received bytes, so
// that its data is read where it arrived; only the descriptor is copied.
template <class Steps>
bool receive(const Bytes& bytes, std::optional<Received>& received, Steps& steps) {
  KvoMsg message;
  KvoMsgBytes reader;
  if (!reader.adopt(bytes.data, bytes.length, message)) {
    return false;
  }
  steps.mark("in: message from the bytes");
  return readAll(message, received, steps);
}

// The same through an automatic buffer that grows for the header, with the
// bytes copied out of the message and into the receiving one: the path
// without room and without adopting, kept to show what those save.
template <class Steps>
bool sendCopying(const RoutedMessage& routed, KvoBin& data, Bytes& bytes, Steps& steps) {
  KvoMsg message;
  if (!compose(routed, data, message, steps)) {
    return false;
  }
  if (!bytes.own.write(message)) {
    return false;
  }
  bytes.data = bytes.own.bytes();
  bytes.length = bytes.own.length();
  steps.mark("out: bytes");
  return true;
}

template <class Steps>
bool receiveCopying(const Bytes& bytes, std::optional<Received>& received, Steps& steps) {
  KvoMsg message;
  KvoMsgBytes reader;
  if (!reader.read(bytes.data, bytes.length, message)) {
    return false;
  }
  steps.mark("in: message from the bytes");
  return readAll(message, received, steps);
}

struct Path {
  bool (*send)(const RoutedMessage&, KvoBin&, Bytes&, NoSteps&);
  bool (*receive)(const Bytes&, std::optional<Received>&, NoSteps&);
  bool (*sendCounted)(const RoutedMessage&, KvoBin&, Bytes&, CountedSteps&);
  bool (*receiveCounted)(const Bytes&, std::optional<Received>&, CountedSteps&);
};

const Path kApplicationPath = {send<NoSteps>, receive<NoSteps>, send<CountedSteps>,
                               receive<CountedSteps>};
const Path kCopyingPath = {sendCopying<NoSteps>, receiveCopying<NoSteps>,
                           sendCopying<CountedSteps>, receiveCopying<CountedSteps>};

bool arrived(const RoutedMessage& routed, const Received& received) {
  const std::vector<char>& data = routed.data;
  return received.messageId == KvoBin(routed.messageId, sizeof routed.messageId) &&
         received.correlationId == KvoBin(routed.correlationId, sizeof routed.correlationId) &&
         received.replyToQueueName == routed.replyToQueueName &&
         received.userId == routed.userId &&
         received.destinationQueueName == routed.destinationQueueName &&
         received.destinationQueueManagerName == routed.destinationQueueManagerName &&
         received.putApplicationName == routed.putApplicationName &&
         received.putDate == routed.putDate && received.putTime == routed.putTime &&
         received.data.dataLength() == data.size() &&
         (data.empty() || std::memcmp(received.data.dataPointer(), data.data(), data.size()) == 0);
}

void roundTrip(benchmark::State& state, const Path& path, const char* name) {
  const RoutedMessage& routed = kvoi_bench::routedMessage(static_cast<unsigned>(state.range(0)));
  KvoBin data(routed.data.data(), static_cast<unsigned>(routed.data.size()));
  NoSteps noSteps;
  for (auto _ : state) {
    Bytes bytes;
    std::optional<Received> received;
    if (!path.send(routed, data, bytes, noSteps) || !path.receive(bytes, received, noSteps)) {
      state.SkipWithError("the round trip failed");
      break;
    }
    benchmark::DoNotOptimize(received->data.dataPointer());
    benchmark::ClobberMemory();
  }
  CountedSteps steps;
  Bytes bytes;
  std::optional<Received> received;
  if (!path.sendCounted(routed, data, bytes, steps) ||
      !path.receiveCounted(bytes, received, steps) || !arrived(routed, *received)) {
    state.SkipWithError("the message did not come back whole");
    return;
  }
  kvoi_bench::reportAllocations(state, name, steps);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void kvoiRoundTrip(benchmark::State& state) {
  roundTrip(state, kApplicationPath, "roundtrip_kvoi");
}

void kvoiCopyingRoundTrip(benchmark::State& state) {
  roundTrip(state, kCopyingPath, "roundtrip_kvoi_copying");
}

// The bytes that kvoi's round trip sends, made once: the floor copies them.
Bytes messageBytes(const RoutedMessage& routed) {
  KvoBin data(routed.data.data(), static_cast<unsigned>(routed.data.size()));
  NoSteps noSteps;
  Bytes bytes;
  send(routed, data, bytes, noSteps);
  return bytes;
}

void roundTripFloor(benchmark::State& state) {
  const RoutedMessage& routed = kvoi_bench::routedMessage(static_cast<unsigned>(state.range(0)));
  const Bytes source = messageBytes(routed);
  const std::size_t length = source.length;
  const std::size_t dataLength = routed.data.size();
  const std::size_t dataOffset = length - dataLength;
  for (auto _ : state) {
    char* out = new (std::nothrow) char[length];
    std::memcpy(out, source.data, length);
    benchmark::DoNotOptimize(out);
    char* in = new (std::nothrow) char[length];
    std::memcpy(in, out, length);
    benchmark::DoNotOptimize(in);
    char* data = new (std::nothrow) char[dataLength];
    std::memcpy(data, in + dataOffset, dataLength);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
    delete[] data;
    delete[] in;
    delete[] out;
  }
  kvoi_bench::AllocationScope scope;
  {
    std::unique_ptr<char[]> out(new (std::nothrow) char[length]);
    std::unique_ptr<char[]> in(new (std::nothrow) char[length]);
    std::unique_ptr<char[]> data(new (std::nothrow) char[dataLength]);
  }
  const kvoi_bench::AllocationCount counted = scope.counted();
  state.counters["new/rt"] = benchmark::Counter(static_cast<double>(counted.news));
  if (kvoi_bench::countsCAllocations()) {
    state.counters["heap/rt"] = benchmark::Counter(static_cast<double>(counted.mallocs));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

namespace kvoi_bench {

void registerKvoiRoundTrip() {
  const auto& lengths = roundTripLengths();
  add("roundtrip_floor", roundTripFloor)->ArgNames({"N"})->ArgsProduct({lengths});
  addAgainst("roundtrip_kvoi", kvoiRoundTrip, "roundtrip_floor",
             {Target{1 << 10, 1 << 10, 5.0, false}, upTo(1.2)})
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  addAgainst("roundtrip_kvoi_copying", kvoiCopyingRoundTrip, "roundtrip_floor")
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
}

} // namespace kvoi_bench
