#include "bench_registry.hpp"

#include <map>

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

benchmark::internal::Benchmark* addAgainst(const std::string& name, Function function,
                                           const std::string& baseline, double target) {
  comparisons()[name] = Comparison{baseline, target};
  return add(name, function);
}

benchmark::internal::Benchmark* addFlat(const std::string& name, Function function,
                                        double target) {
  comparisons()[name] = Comparison{std::string(), target};
  return add(name, function);
}

const Comparison* comparisonOf(const std::string& name) {
  const auto found = comparisons().find(name);
  return found == comparisons().end() ? nullptr : &found->second;
}

} // namespace kvoi_bench
