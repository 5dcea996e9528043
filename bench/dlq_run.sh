#!/bin/sh
# Builds kvodlq and its benchmark (native Release, the `bench` preset), starts
# a broker of its own and measures dead letters handled per second with
# retry, at 1 KiB, against the plain rabbitmq-c loop (bench/dlq_bench.cpp).
# Arguments: [MESSAGES] [ROUNDS] [PREFETCH], default 5000 3 50.
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target kvodlq kvodlq_bench
exec scripts/kvoi-broker run -- build/bench/bin/kvodlq_bench build/bench/bin/kvodlq "$@"
