#!/usr/bin/env bash
# Builds the native suites with gcc's coverage instrumentation, runs them, and
# writes an HTML report of line and branch coverage of the library to
# build/coverage/html/index.html (gcovr, from Debian's packages). The report
# informs; it gates nothing. Counters are updated atomically, as the thread
# suite runs many threads through the library.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v gcovr >/dev/null || { echo "*** gcovr is missing (apt-get install gcovr)" >&2; exit 1; }

build=build/coverage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic" -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DKVOI_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build"
find "$build" -name '*.gcda' -delete
# The package consumer links an instrumented library without the coverage run
# time; it has nothing to measure.
ctest --test-dir "$build" -j "$(nproc)" -E package_consumer --output-on-failure || true

mkdir -p "$build/html"
gcovr --root . --filter 'lib/kvoi/' --object-directory "$build" \
  --gcov-exclude '.*CompilerId.*' --exclude-throw-branches --exclude-unreachable-branches \
  --html-details "$build/html/index.html" --print-summary
echo "=== coverage report: $build/html/index.html"
