# Sourced by the scripts: makes sure that Debian's packages the build needs are there.
# As root missing packages are installed; otherwise the caller is told what is missing.

kvoi_missing_commands() {
  local missing=()
  for pair in "$@"; do
    local cmd=${pair%%=*} pkg=${pair#*=}
    command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
  done
  echo "${missing[@]}"
}

kvoi_apt_install() {
  [ "$(id -u)" -eq 0 ] || return 1
  echo "--- installing: $*"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null; }
}

kvoi_ensure_native_packages() {
  local missing
  missing=$(kvoi_missing_commands cmake=cmake ninja=ninja-build g++=g++ pkg-config=pkg-config)
  [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev libgmock-dev"
  # The header-only command-line parser of the kvomsg tool.
  [ -f /usr/include/CLI/CLI.hpp ] || missing="$missing libcli11-dev"
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  kvoi_apt_install $missing || { echo "*** missing packages: $missing" >&2; exit 1; }
}

# What the test command needs beyond the build: doxygen for the API reference
# check, dpkg-dev for the dependencies of the Debian packages, lintian for
# their check.
kvoi_ensure_test_packages() {
  local missing
  missing=$(kvoi_missing_commands doxygen=doxygen dpkg-shlibdeps=dpkg-dev lintian=lintian)
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  kvoi_apt_install $missing || { echo "*** missing packages: $missing" >&2; exit 1; }
}

# abidw and abidiff for the ABI check of the release build (tests/abi).
kvoi_ensure_abi_packages() {
  local missing
  missing=$(kvoi_missing_commands abidw=abigail-tools)
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  kvoi_apt_install $missing || { echo "*** missing packages: $missing" >&2; exit 1; }
}

kvoi_have_fuzzer() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1
}

# clang with libFuzzer, for the fuzz suite: installed as root; non-zero when it
# is not there.
kvoi_ensure_fuzz_packages() {
  kvoi_have_fuzzer && return 0
  kvoi_apt_install clang libclang-rt-14-dev || return 1
  kvoi_have_fuzzer
}

kvoi_ensure_win32_packages() {
  KVOI_WIN32_MISSING=$(kvoi_missing_commands i686-w64-mingw32-g++-posix=g++-mingw-w64-i686 wine=wine)
  [ -d /usr/src/googletest ] || KVOI_WIN32_MISSING="$KVOI_WIN32_MISSING libgtest-dev"
  # The 32-bit wine loader, without which wine cannot run 32-bit programs.
  [ -x /usr/lib/wine/wine ] || KVOI_WIN32_MISSING="$KVOI_WIN32_MISSING wine32:i386"
  [ -z "$KVOI_WIN32_MISSING" ] && return 0
  [ "$(id -u)" -eq 0 ] || return 1
  dpkg --add-architecture i386
  apt-get update -qq
  # shellcheck disable=SC2086
  kvoi_apt_install $KVOI_WIN32_MISSING wine32:i386 || return 1
  KVOI_WIN32_MISSING=""
}

# The broker tests: a RabbitMQ server of their own (scripts/kvoi-broker, which
# makes its TLS certificates with openssl), the AMQP client library rabbitmq-c,
# and two other AMQP clients (amqp-tools, pika for Debian's python3) that read
# what kvoi puts. Non-zero when they are not there: the broker tests are then
# skipped.
kvoi_ensure_broker_packages() {
  local missing
  missing=$(kvoi_missing_commands amqp-get=amqp-tools openssl=openssl)
  [ -x /usr/lib/rabbitmq/bin/rabbitmq-server ] || missing="$missing rabbitmq-server"
  [ -f /usr/include/amqp.h ] || missing="$missing librabbitmq-dev"
  /usr/bin/python3 -c 'import pika' >/dev/null 2>&1 || missing="$missing python3-pika"
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  kvoi_apt_install $missing
}

# The dead-letter handler's broker tests run under pytest, for Debian's
# python3. Non-zero when it is not there: those tests are then skipped.
kvoi_ensure_dlq_packages() {
  /usr/bin/python3 -c 'import pytest' >/dev/null 2>&1 && return 0
  kvoi_apt_install python3-pytest
}
