#!/usr/bin/env bash
# Configures, builds and runs every test suite: native debug (with the
# subproject test) and release (with the API reference check and the Debian
# packages; release is the README's first build), the static library natively,
# native AddressSanitizer + UndefinedBehaviorSanitizer, native ThreadSanitizer,
# the fuzz targets (clang), and the 32-bit Windows build under wine, shared and
# static. Every non-sanitized build also tests its installed package. Exits
# non-zero when any suite fails.
#
# Nothing of the user's home is used: the win32 suite runs in a wine prefix of
# its own, created in a temporary directory for this run and removed at its
# end. KVOI_JOBS (default: the number of processors) sets the parallel build
# and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KVOI_JOBS:-$(nproc)}

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
kvoi_ensure_native_packages
kvoi_ensure_test_packages
kvoi_ensure_broker_packages || echo "*** broker tests skipped: their packages are missing (run this as root to have them installed)"
kvoi_ensure_dlq_packages || echo "*** dead-letter handler tests skipped: python3-pytest is missing (run this as root to have it installed)"
kvoi_ensure_abi_packages

presets=(debug release release-static asan tsan)
# The fuzz targets need clang with libFuzzer: they run over their corpus, then
# fuzz for a bounded time each.
if kvoi_ensure_fuzz_packages; then
  presets+=(fuzz)
else
  echo "*** fuzz suite skipped: clang++ with libFuzzer is not there (install clang libclang-rt-14-dev)"
fi
if kvoi_ensure_win32_packages; then
  presets+=(win32 win32-static)
else
  echo "*** win32 suite skipped: $KVOI_WIN32_MISSING (install them, or run this as root to have them installed)"
fi

if [[ " ${presets[*]} " == *" win32 "* ]]; then
  wine_dir=$(mktemp -d "${TMPDIR:-/tmp}/kvoi-wine.XXXXXX")
  export WINEPREFIX=$wine_dir/prefix
  remove_wine_prefix() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_dir"
  }
  trap remove_wine_prefix EXIT
fi

failed=()
for preset in "${presets[@]}"; do
  echo "=== $preset"
  if cmake --preset "$preset" >/dev/null &&
     cmake --build --preset "$preset" -j "$jobs" &&
     ctest --preset "$preset" -j "$jobs"; then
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
