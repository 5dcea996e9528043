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

// A bound on a case's ratio for data lengths from..to (inclusive): at most
// ratio, or, for atLeast, no less than it.
struct Target {
  std::int64_t from;
  std::int64_t to;
  double ratio;
  bool atLeast;
};

// A ratio of at most limit from kTargetLength on.
Target upTo(double limit);

struct Comparison {
  std::string baseline;        // empty for a flat case
  std::vector<Target> targets; // the first that covers a length applies
};

// The target that applies to length, or null.
const Target* targetFor(const Comparison& comparison, std::int64_t length);

// A case that is measured alone.
benchmark::internal::Benchmark* add(const std::string& name, Function function);
// A case measured against baseline, which must be registered first so that
// its runs are reported before the case's. target > 0 is upTo(target).
benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline, double target = 0);
benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline,
                                           std::vector<Target> targets);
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
void registerRoundTripBenchmarks();
void registerRelayBenchmarks();
// Through a broker (broker_bench.hpp), when kvoi_amqp is built and
// KVOI_BROKER_ENV names a broker.
void registerBrokerBenchmarks();

} // namespace kvoi_bench

#endif
