#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALIVO_TEST_BUILD:-$here/build/test}"
"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DCALIVO_SANITIZE=ON -DCALIVO_WERROR=ON -DCALIVO_TESTS=ON -DCALIVO_BENCH=ON
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j "${CALIVO_JOBS:-$(nproc)}" --timeout 300
