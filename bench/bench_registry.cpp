/*
 * Registers cases with the benchmark library and keeps a side table from case name to baseline and
 * targets. The comparing functions fill the table before they register the case, and
 * comparisonOf() and targetFor() read it back, so both ends must use the same name. A case
 * registered through add() alone has no entry.
 */
#include "bench_registry.hpp"

#include <cstdint>
#include <map>
#include <utility>

namespace kvoi_bench {
namespace {

std::map<std::string, Comparison>& comparisons() {
  static std::map<std::string, Comparison> registered;
  return registered;
}

} // namespace

const std::vector<std::int64_t>& dataLengths() {
  static const std::vector<std::int64_t> lengths = {64, 4 << 10, 64 << 10, 1 << 20, 16 << 20};
  return lengths;
}

benchmark::internal::Benchmark* add(const std::string& name, Function function) {
  return benchmark::RegisterBenchmark(name.c_str(), function);
}

Target upTo(double limit) { return Target{kTargetLength, INT64_MAX, limit, false}; }

// The first match wins, so a narrow range must stand before a wider one that overlaps it. With
// upTo(1.1), length 4096 gives null and 65536 gives the target.
const Target* targetFor(const Comparison& comparison, std::int64_t length) {
  for (const Target& target : comparison.targets) {
    if (length >= target.from && length <= target.to) {
      return &target;
    }
  }
  return nullptr;
}

namespace {
std::vector<Target> upToOrNone(double limit) {
  return limit > 0 ? std::vector<Target>{upTo(limit)} : std::vector<Target>{};
}
} // namespace

benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline, double target) {
  return addAgainst(name, function, baseline, upToOrNone(target));
}

benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline,
                                           std::vector<Target> targets) {
  comparisons()[name] = Comparison{baseline, std::move(targets)};
  return add(name, function);
}

benchmark::internal::Benchmark* addFlat(const std::string& name, Function function,
                                        double target) {
  // The empty baseline is what marks the case as flat.
  comparisons()[name] = Comparison{std::string(), upToOrNone(target)};
  return add(name, function);
}

const Comparison* comparisonOf(const std::string& name) {
  // find() rather than [], which would insert an entry for a case measured alone. The pointer
  // stays valid while more cases are added, since a std::map does not move its nodes.
  const auto found = comparisons().find(name);
  return found == comparisons().end() ? nullptr : &found->second;
}

} // namespace kvoi_bench
