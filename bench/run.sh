#!/bin/sh
# Builds the benchmarks (native Release, the `bench` preset) and runs them.
# Arguments go to the benchmark binary: Google Benchmark's flags, such as
# --benchmark_filter=prepend or --benchmark_repetitions=5, and
# --kvoi_fresh_memory (see bench/main.cpp).
#
# The broker cases (put with confirms, get with acknowledgements, through
# kvoi_amqp and through rabbitmq-c) start a RabbitMQ broker for the run.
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
# The broker cases run against a broker of their own for the run
# (scripts/kvoi-broker), unless KVOI_BROKER_ENV names one already; without a
# RabbitMQ server, or with KVOI_BENCH_BROKER=0, they are left out.
if [ -z "${KVOI_BROKER_ENV:-}" ] && [ "${KVOI_BENCH_BROKER:-1}" != 0 ] &&
   [ -x /usr/lib/rabbitmq/bin/rabbitmq-server ]; then
  exec scripts/kvoi-broker run -- build/bench/bin/kvoi_bench "$@"
fi
exec build/bench/bin/kvoi_bench "$@"
