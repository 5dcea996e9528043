#ifndef KVOI_BENCH_REGISTRY_HPP
#define KVOI_BENCH_REGISTRY_HPP

// Registration of the benchmark cases, with what each one is measured
// against. A case with a baseline gets the counter "ratio": its real time
// over that of the baseline's run with the same arguments and thread count in
// the same process. A flat case (one whose time must not depend on the length
// of the message data) gets "ratio" against its own run at the first length.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvoi_bench {

using Function = void (*)(benchmark::State&);

// The lengths of message data that the size-dependent cases run over: 64 B
// to 16 MiB. Ratio targets apply from kTargetLength on.
const std::vector<std::int64_t>& dataLengths();
constexpr std::int64_t kTargetLength = 64 * 1024;

struct Comparison {
  std::string baseline; // empty for a flat case
  double target;        // the highest ratio allowed from kTargetLength on; 0: none
};

// A case that is measured alone.
benchmark::internal::Benchmark* add(const std::string& name, Function function);
// A case measured against baseline, which must be registered first so that
// its runs are reported before the case's.
benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline, double target = 0);
// A case whose time must not grow with its first argument.
benchmark::internal::Benchmark* addFlat(const std::string& name, Function function,
                                        double target);

// What the named case is measured against, or null for a case measured alone.
const Comparison* comparisonOf(const std::string& name);

// Each group of cases, registered in this order by main.
void registerBufferBenchmarks();
void registerHeaderBenchmarks();
void registerItemBenchmarks();
void registerFieldBenchmarks();

} // namespace kvoi_bench

#endif
