// Headers written in front of message data and read back from its front.
//
// A prepend into a buffer with room is measured against one memmove of the
// data by the header's length, the least any prepend without headroom does.
// A prepend into a full buffer, which must grow, is measured against taking
// storage of the grown length, one memcpy of the data behind the header's
// room and releasing the old buffer, the least any growing prepend does.
// Reading a header looks at its record alone, so its time must not depend on
// the data behind it.

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bench_registry.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The header as the cases write it: as constructed, except that a reference
// message header names a source and a destination, so that its texts travel.
template <class Header>
Header newHeader() {
  return Header();
}

template <>
KvoRfh newHeader<KvoRfh>() {
  KvoRfh header;
  header.setSourceName("file:///var/spool/outgoing/report.dat");
  header.setDestinationName("file:///var/spool/incoming/report.dat");
  return header;
}

// The header's length as written into a message (its record and any
// variable parts), and the buffer length that a message full of length
// bytes grows to when such a header goes in front.
template <class Header>
unsigned headerLength() {
  KvoMsg message;
  Header header = newHeader<Header>();
  return message.writeItem(header) ? message.messageLength() : 0;
}

template <class Header>
unsigned grownLength(unsigned length) {
  KvoMsg message;
  Header header = newHeader<Header>();
  const bool written = message.resizeBuffer(length) && message.setMessageLength(length) &&
                       message.writeItem(header);
  return written ? message.bufferLength() : 0;
}

// The cases check what they measure, so a message that could not be filled
// shows there.
void fill(KvoMsg& message, unsigned length) {
  message.clearMessage();
  if (message.moreBytes(length)) {
    std::memset(message.bufferPointer(), 'd', length);
    static_cast<void>(message.setMessageLength(length));
  }
}

template <class Header>
void memmoveFloor(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const unsigned room = headerLength<Header>();
  std::unique_ptr<char[]> buffer(new char[length + room]);
  std::memset(buffer.get(), 'd', length + room);
  char* data = buffer.get();
  benchmark::DoNotOptimize(data);
  for (auto _ : state) {
    std::memmove(data + room, data, length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <class Header>
void prependRoom(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const unsigned room = headerLength<Header>();
  KvoMsg message;
  static_cast<void>(message.resizeBuffer(length + room));
  fill(message, length);
  Header header = newHeader<Header>();
  for (auto _ : state) {
    // Within the buffer: cannot fail.
    static_cast<void>(message.setMessageLength(length));
    if (!message.writeItem(header)) {
      state.SkipWithError("writeItem failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  if (message.bufferLength() != length + room) {
    state.SkipWithError("the buffer grew");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Both grow cases set a full buffer up before each prepend, outside the
// time, and time the one prepend by the clock.
template <class Header>
void growFloor(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const unsigned room = headerLength<Header>();
  const unsigned grown = grownLength<Header>(length);
  char* buffer = nullptr;
  for (auto _ : state) {
    delete[] buffer;
    buffer = new char[length];
    std::memset(buffer, 'd', length);
    benchmark::ClobberMemory();
    const Clock::time_point start = Clock::now();
    char* fresh = new (std::nothrow) char[grown];
    std::memcpy(fresh + room, buffer, length);
    delete[] buffer;
    buffer = fresh;
    benchmark::DoNotOptimize(fresh);
    benchmark::ClobberMemory();
    const Clock::time_point stop = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  delete[] buffer;
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <class Header>
void prependGrow(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const unsigned grown = grownLength<Header>(length);
  KvoMsg message;
  Header header = newHeader<Header>();
  for (auto _ : state) {
    static_cast<void>(message.resizeBuffer(0));
    static_cast<void>(message.resizeBuffer(length));
    fill(message, length);
    benchmark::ClobberMemory();
    const Clock::time_point start = Clock::now();
    const bool written = message.writeItem(header);
    benchmark::ClobberMemory();
    const Clock::time_point stop = Clock::now();
    if (!written || message.bufferLength() != grown) {
      state.SkipWithError("writeItem failed or grew otherwise");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <class Header>
void readHeader(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  KvoMsg message;
  fill(message, length);
  Header written = newHeader<Header>();
  if (!message.writeItem(written)) {
    state.SkipWithError("writeItem failed");
    return;
  }
  const KvoStr formatName = message.format();
  const std::string format(static_cast<const char*>(formatName));
  Header header = newHeader<Header>();
  for (auto _ : state) {
    // Within the message: cannot fail.
    static_cast<void>(message.setDataOffset(0));
    message.setEncoding(546);
    message.setFormat(format.c_str());
    if (!message.readItem(header)) {
      state.SkipWithError("readItem failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

template <class Header>
void registerHeader(const std::string& name) {
  using kvoi_bench::add;
  using kvoi_bench::addAgainst;
  using kvoi_bench::addFlat;
  const std::string suffix = "<" + name + ">";
  const auto& lengths = kvoi_bench::dataLengths();
  add("memmove_floor" + suffix, memmoveFloor<Header>)->ArgNames({"N"})->ArgsProduct({lengths});
  addAgainst("prepend_room" + suffix, prependRoom<Header>, "memmove_floor" + suffix, 1.3)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  add("grow_floor" + suffix, growFloor<Header>)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths})
      ->UseManualTime();
  addAgainst("prepend_grow" + suffix, prependGrow<Header>, "grow_floor" + suffix, 1.3)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths})
      ->UseManualTime();
  addFlat("read_header" + suffix, readHeader<Header>, 1.2)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
}

// A chain of three headers over 1 MiB: written in front of the data one
// after the other, then read back outermost first, against the three
// memmoves that the writes need at the least.
constexpr unsigned kChainLength = 1 << 20;

void chainFloor(benchmark::State& state) {
  const unsigned rooms[] = {headerLength<KvoWih>(), headerLength<KvoHih>(),
                            headerLength<KvoDlh>()};
  std::unique_ptr<char[]> buffer(new char[kChainLength + rooms[0] + rooms[1] + rooms[2]]);
  char* data = buffer.get();
  std::memset(data, 'd', kChainLength);
  benchmark::DoNotOptimize(data);
  for (auto _ : state) {
    unsigned length = kChainLength;
    for (unsigned room : rooms) {
      std::memmove(data + room, data, length);
      length += room;
    }
    benchmark::ClobberMemory();
  }
}

void chainWriteRead(benchmark::State& state) {
  KvoMsg message;
  static_cast<void>(message.resizeBuffer(kChainLength + headerLength<KvoWih>() +
                                         headerLength<KvoHih>() + headerLength<KvoDlh>()));
  fill(message, kChainLength);
  KvoWih work;
  KvoHih bridge;
  KvoDlh deadLetter;
  KvoWih workRead;
  KvoHih bridgeRead;
  KvoDlh deadLetterRead;
  for (auto _ : state) {
    // Within the buffer: cannot fail.
    static_cast<void>(message.setMessageLength(kChainLength));
    message.setEncoding(546);
    message.setCharacterSet(0);
    message.setFormat("        ");
    const bool written =
        message.writeItem(work) && message.writeItem(bridge) && message.writeItem(deadLetter);
    static_cast<void>(message.setDataOffset(0));
    const bool read = written && message.readItem(deadLetterRead) &&
                      message.readItem(bridgeRead) && message.readItem(workRead);
    if (!read || !message.formatIs("        ") || message.dataLength() != kChainLength) {
      state.SkipWithError("the chain did not come back");
      break;
    }
    benchmark::ClobberMemory();
  }
}

} // namespace

namespace kvoi_bench {

void registerHeaderBenchmarks() {
  registerHeader<KvoDlh>("KvoDlh");
  registerHeader<KvoHih>("KvoHih");
  registerHeader<KvoWih>("KvoWih");
  registerHeader<KvoTih>("KvoTih");
  registerHeader<KvoRfh>("KvoRfh");
  add("chain3_floor", chainFloor);
  addAgainst("chain3_write_read", chainWriteRead, "chain3_floor");
}

} // namespace kvoi_bench
