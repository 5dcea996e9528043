#include "ratio_reporter.hpp"

#include <cstdio>
#include <cstdlib>

#include "bench_registry.hpp"

namespace kvoi_bench {
namespace {

std::string formatTime(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
  }
  return text;
}

// The first argument (the data length where a case has one), or -1. Named
// arguments read "N:65536".
long long firstArgument(const std::string& args) {
  if (args.empty()) {
    return -1;
  }
  const std::string first = args.substr(0, args.find('/'));
  const std::size_t colon = first.find(':');
  return std::atoll(first.c_str() + (colon == std::string::npos ? 0 : colon + 1));
}

std::string lengthText(const std::string& args) {
  const long long length = firstArgument(args);
  if (length < 0) {
    return "";
  }
  char text[32];
  if (length >= (1 << 20) && length % (1 << 20) == 0) {
    std::snprintf(text, sizeof text, "%lld MiB", length >> 20);
  } else if (length >= 1024 && length % 1024 == 0) {
    std::snprintf(text, sizeof text, "%lld KiB", length >> 10);
  } else {
    std::snprintf(text, sizeof text, "%lld B", length);
  }
  const std::size_t rest = args.find('/');
  return rest == std::string::npos ? text : text + (", " + args.substr(rest + 1));
}

} // namespace

void RatioBook::annotate(Run& run) {
  if (run.error_occurred || run.aggregate_unit != benchmark::kTime ||
      run.aggregate_name == "stddev") {
    return;
  }
  const std::string& name = run.run_name.function_name;
  const std::string& args = run.run_name.args;
  const std::string tail = "|" + run.run_name.threads + "|" + run.aggregate_name;
  const double seconds =
      run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  seconds_[name + "|" + args + tail] = seconds;
  firstArgs_.emplace(name + tail, args);

  const Comparison* comparison = comparisonOf(name);
  if (comparison == nullptr) {
    return;
  }
  const bool flat = comparison->baseline.empty();
  const std::string referenceKey = flat ? name + "|" + firstArgs_[name + tail] + tail
                                        : comparison->baseline + "|" + args + tail;
  const auto reference = seconds_.find(referenceKey);
  double ratio = 0;
  if (reference != seconds_.end() && reference->second > 0) {
    ratio = seconds / reference->second;
    run.counters["ratio"] = benchmark::Counter(ratio);
  }
  if (rowKeys_.insert(name + "|" + args + tail).second) {
    rows_.push_back({name, args, run.run_name.threads, run.aggregate_name, seconds,
                     flat ? "itself at " + lengthText(firstArgs_[name + tail])
                          : comparison->baseline,
                     ratio, comparison->target});
  }
}

void RatioBook::printSummary(std::ostream& out) const {
  bool medians = false;
  for (const Row& row : rows_) {
    medians = medians || row.aggregate == "median";
  }
  out << "\n| case | data | threads | time | measured against | ratio | target |\n"
      << "|---|---|---|---|---|---|---|\n";
  for (const Row& row : rows_) {
    if (row.aggregate != (medians ? "median" : "")) {
      continue;
    }
    char ratio[32] = "-";
    if (row.ratio > 0) {
      std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
    }
    std::string target;
    if (row.target > 0 && firstArgument(row.args) >= kTargetLength) {
      char limit[48];
      std::snprintf(limit, sizeof limit, "<= %.1f %s", row.target,
                    row.ratio > 0 && row.ratio <= row.target ? "met" : "MISSED");
      target = limit;
    }
    const std::string threads =
        row.threads.empty() ? "1" : row.threads.substr(row.threads.find(':') + 1);
    out << "| " << row.name << " | " << lengthText(row.args) << " | " << threads << " | "
        << formatTime(row.seconds) << " | " << row.against << " | " << ratio << " | " << target
        << " |\n";
  }
}

} // namespace kvoi_bench
