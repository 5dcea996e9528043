#!/bin/sh
# Builds the benchmarks (native Release, the `bench` preset) and runs them.
# Arguments go to the benchmark binary: Google Benchmark's flags, such as
# --benchmark_filter=prepend or --benchmark_repetitions=5, and
# --kvoi_fresh_memory (see bench/main.cpp).
#
# The round trip runs against Qpid Proton C++ (Debian's
# libqpid-proton-cpp12-dev); run as root, this installs it when it is
# missing. Without it the benchmarks build and run without their peer, and
# say so.
set -e
cd "$(dirname "$0")/.."
if [ ! -f /usr/include/proton/message.hpp ] && [ "$(id -u)" -eq 0 ]; then
  echo "--- installing: libqpid-proton-cpp12-dev (the round trip's peer)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libqpid-proton-cpp12-dev >/dev/null ||
    { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libqpid-proton-cpp12-dev >/dev/null; } ||
    echo "*** libqpid-proton-cpp12-dev could not be installed: the round trip runs without its peer"
fi
cmake --preset bench >/dev/null
cmake --build --preset bench
exec build/bench/bin/kvoi_bench "$@"
