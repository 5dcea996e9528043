#ifndef KVOI_BENCH_RATIO_REPORTER_HPP
#define KVOI_BENCH_RATIO_REPORTER_HPP

// Reporters that add the "ratio" counter of bench_registry.hpp to each run
// before printing it, and a summary table of every compared run at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bench_registry.hpp"

namespace kvoi_bench {

// The times seen so far in this process and the ratios computed from them.
// Display and file reporters share one book; a run seen twice counts once.
class RatioBook {
public:
  using Run = benchmark::BenchmarkReporter::Run;

  // Remembers the run's real time and, when its case has a comparison whose
  // reference run has been seen, sets the counter "ratio". With random
  // interleaving a reference may come later; the summary has every ratio.
  void annotate(Run& run);
  // A Markdown table of the compared runs: their medians when repetitions
  // produced aggregates, else the single runs. Ratios outside the target
  // that covers their data length are marked.
  void printSummary(std::ostream& out) const;

private:
  struct Row {
    std::string name;
    std::string args;
    std::string threads;
    std::string aggregate;
    double seconds;
    std::string baseline; // empty for a flat case
    std::vector<Target> targets;
    // Registration order, which the summary follows however the runs were
    // interleaved.
    std::int64_t family;
    std::int64_t instance;
  };

  // Where a row's reference time is kept in seconds_.
  std::string referenceKeyOf(const Row& row) const;

  // The run's time over its reference's, or 0 while the reference is missing.
  double ratioOf(double seconds, const std::string& referenceKey) const;

  std::map<std::string, double> seconds_;
  // For each flat case (by name, threads and aggregate): the arguments of its
  // run with the smallest first argument seen so far.
  std::map<std::string, std::string> smallestArgs_;
  std::set<std::string> rowKeys_;
  std::vector<Row> rows_;
};

template <class Base>
class RatioReporter : public Base {
public:
  template <class... Options>
  RatioReporter(RatioBook& book, bool summary, Options... options)
      : Base(options...), book_(book), summary_(summary) {}

  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    std::vector<benchmark::BenchmarkReporter::Run> annotated(runs);
    for (benchmark::BenchmarkReporter::Run& run : annotated) {
      book_.annotate(run);
    }
    Base::ReportRuns(annotated);
  }

  void Finalize() override {
    Base::Finalize();
    if (summary_) {
      book_.printSummary(this->GetOutputStream());
    }
  }

private:
  RatioBook& book_;
  bool summary_;
};

} // namespace kvoi_bench

#endif
