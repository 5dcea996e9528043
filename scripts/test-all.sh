#!/usr/bin/env bash
# Configures, builds and runs every test suite: native debug and release (each
# with the package consumer test; release is the README's first build), native
# AddressSanitizer + UndefinedBehaviorSanitizer, native
# ThreadSanitizer, the fuzz targets (clang), and the 32-bit Windows build under
# wine. Exits non-zero when any suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
kvoi_ensure_native_packages

presets=(debug release asan tsan)
# The fuzz targets need clang with libFuzzer: they run over their corpus, then
# fuzz for a bounded time each.
if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
  presets+=(fuzz)
else
  echo "*** fuzz suite skipped: clang++ with libFuzzer is not there (install clang)"
fi
if kvoi_ensure_win32_packages; then
  presets+=(win32)
else
  echo "*** win32 suite skipped: $KVOI_WIN32_MISSING (install them, or run this as root to have them installed)"
fi

failed=()
for preset in "${presets[@]}"; do
  echo "=== $preset"
  if cmake --preset "$preset" >/dev/null &&
     cmake --build --preset "$preset" &&
     ctest --preset "$preset" -j "$(nproc)"; then
    :
  else
    failed+=("$preset")
  fi
done

if ((${#failed[@]})); then
  echo "*** failed: ${failed[*]}"
  exit 1
fi
echo "=== all suites passed: ${presets[*]}"
