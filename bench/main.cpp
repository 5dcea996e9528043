// The benchmark runner: every case of bench/, each reported with its time and,
// where it has a baseline, its ratio to it, followed by a summary table.
// Accepts Google Benchmark's flags; console (default) and JSON output carry
// the ratios.

#include <benchmark/benchmark.h>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstring>
#include <memory>
#include <string>

#include "bench_registry.hpp"
#include "ratio_reporter.hpp"
#include "roundtrip.hpp"

namespace {

// The value of --name=value among the arguments, before Initialize takes them.
std::string flag(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
    }
  }
  return value;
}

std::unique_ptr<benchmark::BenchmarkReporter> reporterFor(const std::string& format,
                                                          kvoi_bench::RatioBook& book,
                                                          bool terminal) {
  using kvoi_bench::RatioReporter;
  if (format == "json") {
    return std::make_unique<RatioReporter<benchmark::JSONReporter>>(book, false);
  }
  if (format.empty() || format == "console") {
    const auto options = terminal ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
    return std::make_unique<RatioReporter<benchmark::ConsoleReporter>>(book, true, options);
  }
  return nullptr; // Google Benchmark's own reporter, without ratios
}

// Whether the arguments hold --name; it is removed from them.
bool takeSwitch(int& argc, char** argv, const char* name) {
  const std::string wanted = std::string("--") + name;
  for (int i = 1; i < argc; ++i) {
    if (wanted == argv[i]) {
      for (int j = i; j + 1 < argc; ++j) {
        argv[j] = argv[j + 1];
      }
      --argc;
      return true;
    }
  }
  return false;
}

// glibc adapts its thresholds for fresh memory and for handing memory back to
// the system to what the process has freed so far, so a case would pay or not
// pay for page faults depending on which cases ran before it. Fixed
// thresholds that keep freed memory make every case and its baseline meet the
// same allocator, and measure the copying rather than the kernel's faults.
void keepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF);
#endif
}

} // namespace

int main(int argc, char** argv) {
  const std::string displayFormat = flag(argc, argv, "benchmark_format");
  const std::string fileFormat = flag(argc, argv, "benchmark_out_format");
  const bool toFile = !flag(argc, argv, "benchmark_out").empty();
  const std::string color = flag(argc, argv, "benchmark_color");
  const bool terminal =
      color == "true" || color == "yes" || ((color.empty() || color == "auto") && isatty(1));

  // --kvoi_fresh_memory leaves the allocator as it comes, so that large
  // buffers come fresh from the system with their page faults.
  if (!takeSwitch(argc, argv, "kvoi_fresh_memory")) {
    keepFreedMemory();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }

  kvoi_bench::registerBufferBenchmarks();
  kvoi_bench::registerHeaderBenchmarks();
  kvoi_bench::registerItemBenchmarks();
  kvoi_bench::registerFieldBenchmarks();
  kvoi_bench::registerRoundTripBenchmarks();
  kvoi_bench::registerRelayBenchmarks();
#if KVOI_BENCH_HAVE_AMQP
  kvoi_bench::registerBrokerBenchmarks();
#endif

  kvoi_bench::RatioBook book;
  const auto display = reporterFor(displayFormat, book, terminal);
  const auto file = toFile ? reporterFor(fileFormat.empty() ? "json" : fileFormat, book, false)
                           : nullptr;
  benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
  if (display) {
    kvoi_bench::printAllocationSteps(display->GetOutputStream());
  }
  benchmark::Shutdown();
  return 0;
}
