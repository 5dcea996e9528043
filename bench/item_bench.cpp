// Reading a byte string and a character string of N bytes out of a message,
// against the least such a read does: taking storage of N bytes (N + 1 for
// the text and its terminator) and one memcpy into it.

#include <kvoi/kvobin.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include <cstring>
#include <new>
#include <string>

#include "bench_registry.hpp"

namespace {

void allocCopyFloor(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const std::string source(length, 'b');
  for (auto _ : state) {
    char* copy = new (std::nothrow) char[length];
    std::memcpy(copy, source.data(), length);
    // Lets the pointer escape, so that the compiler cannot drop the allocation, the copy and the
    // release as a pair without effect.
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    delete[] copy;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The message is written once, outside the timing; each pass then moves the data offset back to 0
// and reads the same item again.
void readBytes(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const std::string source(length, 'b');
  KvoMsg message;
  KvoBin written(source.data(), length);
  if (!message.writeItem(written)) {
    state.SkipWithError("writeItem failed");
    return;
  }
  for (auto _ : state) {
    // Within the message: cannot fail.
    static_cast<void>(message.setDataOffset(0));
    // Made anew in each pass, so that no read finds storage left by the one before, and so that
    // its destruction is timed as the floor times delete[].
    KvoBin bytes;
    if (!message.readItem(bytes)) {
      state.SkipWithError("readItem failed");
      break;
    }
    benchmark::DoNotOptimize(bytes.dataPointer());
    benchmark::ClobberMemory();
  }
  // Turns the time into a throughput: 1000 iterations at N = 65536 count as 65,536,000 bytes.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void allocCopyTextFloor(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const std::string source(length, 's');
  for (auto _ : state) {
    char* copy = new (std::nothrow) char[length + 1];
    std::memcpy(copy, source.data(), length);
    // For N = 1024 the storage is 1025 bytes, and the terminator goes to index 1024, the last one.
    copy[length] = '\0';
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    delete[] copy;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void readText(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const std::string source(length, 's');
  KvoMsg message;
  // Only a pointer is passed, so the length comes from the terminator; the source holds nothing
  // but 's', so all N characters are taken.
  KvoStr written(source.c_str());
  if (!message.writeItem(written)) {
    state.SkipWithError("writeItem failed");
    return;
  }
  for (auto _ : state) {
    // Within the message: cannot fail.
    static_cast<void>(message.setDataOffset(0));
    KvoStr text;
    if (!message.readItem(text)) {
      state.SkipWithError("readItem failed");
      break;
    }
    benchmark::DoNotOptimize(static_cast<const char*>(text));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

namespace kvoi_bench {

void registerItemBenchmarks() {
  const auto& lengths = dataLengths();
  add("alloc_copy_floor", allocCopyFloor)->ArgNames({"N"})->ArgsProduct({lengths});
  // A baseline is looked up by the whole argument text, so both cases of a pair need the same
  // argument name and lengths: N:65536 here is divided by alloc_copy_floor at N:65536.
  addAgainst("read_bytes", readBytes, "alloc_copy_floor", 1.2)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
  add("alloc_copy_text_floor", allocCopyTextFloor)->ArgNames({"N"})->ArgsProduct({lengths});
  addAgainst("read_text", readText, "alloc_copy_text_floor", 1.2)
      ->ArgNames({"N"})
      ->ArgsProduct({lengths});
}

} // namespace kvoi_bench
