#!/usr/bin/env bash
# Builds the plug-in's unframing fuzz target with clang's libFuzzer and runs it.
#   tests/ethlink/fuzz.sh [SECONDS] [WORK_FOLDER]
# Exits 77 (skipped) when clang or its libFuzzer is not there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
work="${2:-$here/build/fuzz}"
cxx="${CXX:-clang++}"
command -v "$cxx" >/dev/null || { echo "no $cxx"; exit 77; }
mkdir -p "$work/corpus"
if ! "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$here" \
     "$here/ethlink/Framing.cpp" "$here/tests/ethlink/UnframeFuzz.cpp" -o "$work/unframe-fuzz" 2>"$work/build.log"; then
  if grep -q "fuzzer" "$work/build.log"; then echo "libFuzzer not available"; cat "$work/build.log"; exit 77; fi
  cat "$work/build.log"; exit 1
fi
"$work/unframe-fuzz" -max_total_time="$seconds" -max_len=600 -print_final_stats=1 "$work/corpus"
