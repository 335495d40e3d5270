#!/usr/bin/env bash
# One run.sh at a time, without gaps. The run's lock is held only by the run and what it started,
# never by what the program starts: a viewer that Help opened and left running keeps no lock, so
# the next run starts its own program. A second run while the first still builds starts nothing
# (no program of its own on the display, which the first run's program would then only raise) and
# says so. A second run that names the same display otherwise (":N.0", "unix:N", "unix:N.0", or
# without XDG_RUNTIME_DIR) brings up the first run's program and starts no second one.
# Runs run.sh on stand-in build folders (RunStandIn.sh); the viewer case with a stand-in program
# that opens the viewer with the program's own opener, the display case with the real program.
# Usage: RunOneAtATime.sh PATH/TO/run.sh BIN_DIR
set -uo pipefail
run_sh="${1:?run.sh}"
real_bin="$(cd "${2:?bin folder}" && pwd)"
work="$(mktemp -d)"
first_pid=""
trap '[ -n "$first_pid" ] && kill -TERM "$first_pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/RunStandIn.sh
source "$(dirname "$0")/RunStandIn.sh"
set -m

# Starts run.sh (the copy RUN_SH names, else the one tested) on $build in the background, its
# process id in $pid, what it prints in $out (default $work/out).
start() {
  TMPDIR="$links" CALIVO_BUILD="$build" CALIVO_RUN_SKIP_SETUP="${SKIP_SETUP-1}" QT_QPA_PLATFORM=offscreen \
    "${RUN_SH:-$run_sh}" > "${out:-$work/out}" 2>&1 &
  pid=$!
}
# Processes that run the executable PATH.
running() {
  local p n=0
  for p in /proc/[0-9]*; do [ "$(readlink "$p/exe" 2>/dev/null)" = "$1" ] && n=$((n + 1)); done
  echo "$n"
}

# A viewer that Help opened outlives the program and the run: it keeps no lock of the run, so the
# next run starts a program of its own. The stand-in viewer is a stand-in xdg-open that waits,
# keeping every descriptor it was given.
what="a run after one whose program left a viewer running"
mkdir -p "$work/desktop"
printf '#!/bin/sh\necho "$$" > "%s"\nexec sleep 60\n' "$work/viewer.pid" > "$work/desktop/xdg-open"
chmod +x "$work/desktop/xdg-open"
viewer_bin="$work/viewer/bin"
mkdir -p "$viewer_bin"
cp "$bin/calivo-sim" "$viewer_bin/"
printf '#!/bin/sh\necho "$$" >> "$(dirname "$0")/started"\nexec "%s" file:///readme.pdf "%s"\n' \
  "$real_bin/open-viewer-stand-in" "$work/closed" > "$viewer_bin/calivo"
chmod +x "$viewer_bin/calivo"
saved_build="$build"
build="$work/viewer"
PATH="$work/desktop:$PATH" start
for _ in $(seq 1 200); do [ -s "$work/viewer.pid" ] && break; sleep 0.1; done
viewer="$(cat "$work/viewer.pid" 2>/dev/null)"
if [ -z "$viewer" ]; then
  fail "$what: the program opened no viewer: $(cat "$work/out")"
else
  touch "$work/closed"
  run_ended "$pid"
  [ "$status" = 0 ] || fail "$what: the first run ended with $status: $(cat "$work/out")"
  gone "$viewer" && fail "$what: the viewer did not outlive the run"
  flock -n "$build" true || fail "$what: the viewer holds the run's lock"
  rm -f "$work/closed"
  PATH="$work/desktop:$PATH" start
  for _ in $(seq 1 100); do [ "$(grep -c . "$viewer_bin/started")" = 2 ] && break; gone "$pid" && break; sleep 0.1; done
  [ "$(grep -c . "$viewer_bin/started")" = 2 ] ||
    fail "$what: the second run started no program of its own: $(cat "$work/out")"
  touch "$work/closed"
  run_ended "$pid"
  kill "$viewer"
fi
rm -f "$work/closed"
build="$saved_build"

# A second run while the first still builds: a copy of run.sh beside a stand-in setup.sh that
# builds until it is told the build is done.
what="a second run while the first builds"
mkdir -p "$work/tree/scripts"
cp "$run_sh" "$work/tree/scripts/run.sh"
printf '#!/bin/sh\n: > "%s"\nwhile [ ! -e "%s" ]; do sleep 0.1; done\n' "$work/building" "$work/built" \
  > "$work/tree/scripts/setup.sh"
chmod +x "$work/tree/scripts/setup.sh"
users_file
RUN_SH="$work/tree/scripts/run.sh" SKIP_SETUP=0 STUB_UNTIL="$work/closed" out="$work/out-first" start
first_pid=$pid
for _ in $(seq 1 200); do [ -e "$work/building" ] && break; sleep 0.1; done
[ -e "$work/building" ] || fail "$what: the first run did not begin its build: $(cat "$work/out-first")"
settings() { stat -c '%n %i %s %.9Y %a' "$bin"/.CommServer.ini* "$bin"/CommServer.ini* 2>/dev/null; }
before="$(settings)"
RUN_SH="$work/tree/scripts/run.sh" SKIP_SETUP=0 start
run_ended "$pid"
[ "$status" = 0 ] || fail "$what: the second run ended with $status: $(cat "$work/out")"
[ "$(grep -c . "$work/out")" = 1 ] && grep -q "starts nothing" "$work/out" && grep -qF "$build" "$work/out" ||
  fail "$what: the second run did not say in one line that it starts nothing: $(cat "$work/out")"
[ ! -e "$bin/started" ] || fail "$what: the second run started a program"
[ "$(settings)" = "$before" ] || fail "$what: the settings files were touched"
# The build done, the first run starts its program; a second run now brings that one up.
touch "$work/built"
program_open "$what" && {
  RUN_SH="$work/tree/scripts/run.sh" SKIP_SETUP=0 start
  run_ended "$pid"
  [ -e "$bin/raised" ] || fail "$what, then one once its program is up: the program was not brought up: $(cat "$work/out")"
}
touch "$work/closed"
run_ended "$first_pid"
first_pid=""
[ "$status" = 0 ] || fail "$what: the first run ended with $status: $(cat "$work/out-first")"
[ "$(grep -c . "$bin/started" 2>/dev/null)" = 1 ] || fail "$what: not one program started: $(cat "$bin/started" 2>&1)"
ended_whole "$what"
rm -f "$work/closed"

# The same display, spelt otherwise, with the real program (on Qt's offscreen platform, so that
# no X server is needed: the display's name alone decides which copy a start finds).
real_build="$work/real"
mkdir -p "$real_build/bin"
cp "$bin/calivo-sim" "$real_build/bin/"
for f in "$real_bin"/calivo "$real_bin"/*.ini "$real_bin"/*.set "$real_bin"/*.bmp; do
  [ -e "$f" ] && { cp -l "$f" "$real_build/bin/" 2>/dev/null || cp "$f" "$real_build/bin/"; }
done
cp -r "$real_bin/models" "$real_build/bin/" 2>/dev/null
mkdir -m 700 "$work/runtime"
build="$real_build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
for second in "DISPLAY=:97.0" "DISPLAY=unix:97" "DISPLAY=unix:97.0" "DISPLAY=:97 XDG_RUNTIME_DIR="; do
  what="a second run with $second beside one on :97"
  # The sockets of a program ended by a signal stay behind.
  rm -rf "$work/runtime"/calivo-* "$links"/calivo-runtime-*
  DISPLAY=:97 XDG_RUNTIME_DIR="$work/runtime" out="$work/out-first" start
  first_pid=$pid
  for _ in $(seq 1 300); do
    compgen -G "$work/runtime/calivo-*" > /dev/null && break
    gone "$first_pid" && break
    sleep 0.1
  done
  if ! compgen -G "$work/runtime/calivo-*" > /dev/null; then
    fail "$what: the first run's program did not start: $(cat "$work/out-first")"
  else
    # shellcheck disable=SC2086 # the case's variables, one word each
    env $second TMPDIR="$links" CALIVO_BUILD="$build" CALIVO_RUN_SKIP_SETUP=1 QT_QPA_PLATFORM=offscreen \
      timeout 30 "$run_sh" > "$work/out" 2>&1
    status=$?
    [ "$status" = 0 ] || fail "$what: the second run ended with $status: $(cat "$work/out")"
    grep -q "brought up the program's window" "$work/out" ||
      fail "$what: the second run did not bring up the first one's program: $(cat "$work/out")"
    [ "$(running "$real_build/bin/calivo")" = 1 ] || fail "$what: $(running "$real_build/bin/calivo") programs run"
  fi
  kill -TERM "$first_pid"
  run_ended "$first_pid"
  first_pid=""
  [ "$(running "$real_build/bin/calivo")" = 0 ] || fail "$what: a program was left running"
done

[ "$failures" -eq 0 ] && echo "one run.sh at a time" && exit 0
exit 1
