/*
 * Records the time of each usable benchmark run, attaches a ratio to the run where its reference
 * is already known, and prints a Markdown table of the compared cases at the end. Times are kept
 * in seconds under a key of case name, arguments, threads and aggregate, and the lookups must
 * build that key in the same way. The summary works its ratios out again from the complete set of
 * times, so a case reported ahead of its baseline still gets one there. It therefore has to be
 * printed after the runs have been annotated.
 */
#include "ratio_reporter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_registry.hpp"

namespace kvoi_bench {
namespace {

// Picks the unit by size: 2.5e-7 s reads "250.0 ns" and 1.5e-6 s reads "1.50 us". A second or more
// stays in milliseconds.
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
  // For "N:65536" the colon is at index 1, so parsing starts at index 2.
  return std::atoll(first.c_str() + (colon == std::string::npos ? 0 : colon + 1));
}

std::string lengthText(const std::string& args) {
  const long long length = firstArgument(args);
  if (length < 0) {
    return "";
  }
  char text[32];
  // A larger unit is used only when it divides the length exactly: 1536 stays "1536 B", and
  // 1049600 becomes "1025 KiB".
  if (length >= (1 << 20) && length % (1 << 20) == 0) {
    std::snprintf(text, sizeof text, "%lld MiB", length >> 20);
  } else if (length >= 1024 && length % 1024 == 0) {
    std::snprintf(text, sizeof text, "%lld KiB", length >> 10);
  } else {
    std::snprintf(text, sizeof text, "%lld B", length);
  }
  const std::size_t rest = args.find('/');
  // Further arguments follow unchanged, so "N:1024/4" gives "1 KiB, 4".
  return rest == std::string::npos ? text : text + (", " + args.substr(rest + 1));
}

} // namespace

void RatioBook::annotate(Run& run) {
  // A relative aggregate is not a time, and a standard deviation is a spread, so neither can be
  // divided by a baseline's time.
  if (run.error_occurred || run.aggregate_unit != benchmark::kTime ||
      run.aggregate_name == "stddev") {
    return;
  }
  const std::string& name = run.run_name.function_name;
  const std::string& args = run.run_name.args;
  const std::string tail = "|" + run.run_name.threads + "|" + run.aggregate_name;
  // The adjusted time is in the run's own unit; 250 in nanoseconds is divided by 1e9 to give
  // 2.5e-7 s.
  const double seconds =
      run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  // Stored before the comparison is looked up, because a case without one may be the baseline of
  // another.
  seconds_[name + "|" + args + tail] = seconds;

  const Comparison* comparison = comparisonOf(name);
  if (comparison == nullptr) {
    return;
  }
  // Without a baseline, a case is measured against itself at its smallest first argument. This
  // entry has to be updated before the ratio is taken, so that the first run finds itself and gets
  // 1.
  if (comparison->baseline.empty()) {
    const auto smallest = smallestArgs_.find(name + tail);
    if (smallest == smallestArgs_.end() ||
        firstArgument(args) < firstArgument(smallest->second)) {
      smallestArgs_[name + tail] = args;
    }
  }
  const Row row = {name,
                   args,
                   run.run_name.threads,
                   run.aggregate_name,
                   seconds,
                   comparison->baseline,
                   comparison->targets,
                   run.family_index,
                   run.per_family_instance_index};
  const double ratio = ratioOf(seconds, referenceKeyOf(row));
  if (ratio > 0) {
    run.counters["ratio"] = benchmark::Counter(ratio);
  }
  // Reporters sharing one book can bring the same run twice; only its first arrival adds a row.
  if (rowKeys_.insert(name + "|" + args + tail).second) {
    rows_.push_back(row);
  }
}

std::string RatioBook::referenceKeyOf(const Row& row) const {
  const std::string tail = "|" + row.threads + "|" + row.aggregate;
  if (!row.baseline.empty()) {
    return row.baseline + "|" + row.args + tail;
  }
  const auto smallest = smallestArgs_.find(row.name + tail);
  return smallest == smallestArgs_.end() ? std::string()
                                         : row.name + "|" + smallest->second + tail;
}

double RatioBook::ratioOf(double seconds, const std::string& referenceKey) const {
  const auto reference = seconds_.find(referenceKey);
  // Zero stands for no ratio, whether the reference is absent or its time is not positive.
  return reference != seconds_.end() && reference->second > 0 ? seconds / reference->second : 0;
}

void RatioBook::printSummary(std::ostream& out) const {
  std::vector<Row> rows(rows_);
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.family != b.family ? a.family < b.family : a.instance < b.instance;
  });
  bool medians = false;
  for (const Row& row : rows) {
    medians = medians || row.aggregate == "median";
  }
  out << "\n| case | data | threads | time | measured against | ratio | target |\n"
      << "|---|---|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    // Once any row is a median, only medians are printed; otherwise only plain runs, whose
    // aggregate name is empty.
    if (row.aggregate != (medians ? "median" : "")) {
      continue;
    }
    const double value = ratioOf(row.seconds, referenceKeyOf(row));
    char ratio[32] = "-";
    if (value > 0) {
      std::snprintf(ratio, sizeof ratio, "%.2f", value);
    }
    std::string target;
    const Target* bound =
        targetFor(Comparison{row.baseline, row.targets}, firstArgument(row.args));
    if (bound != nullptr) {
      // The test for a positive value keeps a missing ratio, which is 0, from meeting an upper
      // bound. The unrounded value is compared, so 1.204 against a limit of 1.2 prints as 1.20 and
      // MISSED.
      const bool met =
          value > 0 && (bound->atLeast ? value >= bound->ratio : value <= bound->ratio);
      char limit[48];
      std::snprintf(limit, sizeof limit, "%s %.1f %s", bound->atLeast ? ">=" : "<=",
                    bound->ratio, met ? "met" : "MISSED");
      target = limit;
    }
    std::string against = row.baseline;
    if (against.empty()) {
      const auto smallest = smallestArgs_.find(row.name + "|" + row.threads + "|" + row.aggregate);
      // The entry exists, since annotate sets it before adding a row without a baseline.
      against = "itself at " + lengthText(smallest->second);
    }
    // "threads:4" is shown as 4.
    const std::string threads =
        row.threads.empty() ? "1" : row.threads.substr(row.threads.find(':') + 1);
    out << "| " << row.name << " | " << lengthText(row.args) << " | " << threads << " | "
        << formatTime(row.seconds) << " | " << against << " | " << ratio << " | " << target
        << " |\n";
  }
}

} // namespace kvoi_bench
