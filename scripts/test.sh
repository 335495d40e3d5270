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
# A few end-to-end tests measure real time on a real line (pseudo-terminals, paced simulators);
# on a machine loaded by other work one may miss its window, so a failed test runs once more and
# its first failure is still printed. A test that fails twice fails the run.
ctest --output-on-failure -j "${CALIVO_JOBS:-$(nproc)}" --timeout 300 --repeat until-pass:2
