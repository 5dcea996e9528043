#!/bin/sh
# Builds the benchmarks (native Release, the `bench` preset) and runs them.
# Arguments go to the benchmark binary: Google Benchmark's flags, such as
# --benchmark_filter=prepend or --benchmark_repetitions=5, and
# --kvoi_fresh_memory (see bench/main.cpp).
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
exec build/bench/bin/kvoi_bench "$@"
