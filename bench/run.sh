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
# libqpid-proton-cpp12-dev), the relay also against FlatBuffers
# (libflatbuffers-dev, flatbuffers-compiler) and Cap'n Proto (capnproto,
# libcapnp-dev); run as root, this installs them when they are missing.
# Without one of them the benchmarks build and run without its cases, and
# say so.
set -e
cd "$(dirname "$0")/.."
# install_peer PACKAGES WHAT: installs the Debian packages (as root, when
# missing) or says that the benchmarks run without WHAT.
install_peer() {
  packages=$1
  what=$2
  [ "$(id -u)" -eq 0 ] || { echo "*** not root: $what is not installed, its cases may be skipped"; return 0; }
  echo "--- installing: $packages ($what)"
  # shellcheck disable=SC2086 # the package list is split on purpose
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null ||
    { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null; } ||
    echo "*** $packages could not be installed: the benchmarks run without $what"
}
if [ ! -f /usr/include/proton/message.hpp ]; then
  install_peer libqpid-proton-cpp12-dev "Qpid Proton C++, the round trip's and the relay's peer"
fi
if [ ! -f /usr/include/flatbuffers/flatbuffers.h ] || ! command -v flatc >/dev/null; then
  install_peer "libflatbuffers-dev flatbuffers-compiler" "FlatBuffers, a peer of the relay"
fi
if [ ! -f /usr/include/capnp/message.h ] || ! command -v capnp >/dev/null; then
  install_peer "capnproto libcapnp-dev" "Cap'n Proto, a peer of the relay"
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
