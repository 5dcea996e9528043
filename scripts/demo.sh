#!/usr/bin/env bash
# The library's main job in one command: builds the release configuration with
# the kvomsg tool (installing missing Debian packages when run as root) and
# shows a sample message, a string inside a reference message header inside a
# dead-letter header, as the library reads it.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
kvoi_ensure_native_packages

cmake --preset release >/dev/null
cmake --build --preset release --target kvomsg >/dev/null
exec build/release/bin/kvomsg demo "$@"
