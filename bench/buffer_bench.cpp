// Writing message data in chunks into a message buffer that grows on demand,
// against appending the same chunks to a std::vector<char>.

#include <kvoi/kvocac.hpp>

#include <cstdint>
#include <vector>

#include "bench_registry.hpp"

namespace {

const std::vector<char>& chunkSource() {
  // 4096 bytes is the largest chunk that chunkArguments() asks for. A larger chunk there needs a
  // longer source here, since both loops read chunk bytes from its start.
  static const std::vector<char> source(4096, 'c');
  return source;
}

void vectorAppend(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const std::size_t chunk = static_cast<std::size_t>(state.range(1));
  const char* source = chunkSource().data();
  for (auto _ : state) {
    // A new vector per iteration, with no reserve(), so that the cost of growing is part of the
    // time.
    std::vector<char> data;
    // The lengths are multiples of both chunk sizes, so the data ends at exactly length bytes.
    for (std::size_t written = 0; written < length; written += chunk) {
      data.insert(data.end(), source, source + chunk);
    }
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bufferWrite(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  const unsigned chunk = static_cast<unsigned>(state.range(1));
  const char* source = chunkSource().data();
  for (auto _ : state) {
    KvoCac buffer;
    for (unsigned written = 0; written < length; written += chunk) {
      if (!buffer.write(chunk, source)) {
        state.SkipWithError("write failed");
        break;
      }
    }
    benchmark::DoNotOptimize(buffer.bufferPointer());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Every data length with chunks of 64 bytes and of 4 KiB (when they fit).
void chunkArguments(benchmark::internal::Benchmark* benchmark) {
  // 64 bytes takes just the small chunk and the other four lengths take both, which makes nine
  // pairs.
  for (std::int64_t length : kvoi_bench::dataLengths()) {
    for (std::int64_t chunk : {64, 4096}) {
      if (chunk <= length) {
        benchmark->Args({length, chunk});
      }
    }
  }
}

} // namespace

namespace kvoi_bench {

void registerBufferBenchmarks() {
  // Registered first, as the baseline must be, and with the same pairs, so that each buffer_write
  // run has its counterpart. No target is given, so the ratio has no bound.
  add("vector_append", vectorAppend)->ArgNames({"N", "chunk"})->Apply(chunkArguments);
  addAgainst("buffer_write", bufferWrite, "vector_append")
      ->ArgNames({"N", "chunk"})
      ->Apply(chunkArguments);
}

} // namespace kvoi_bench
