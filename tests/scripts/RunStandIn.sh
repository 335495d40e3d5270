# shellcheck shell=bash
# What the tests of run.sh that end it in every way share: a stand-in build folder whose program and
# simulator are small scripts, the user's settings file, and the check that a run left nothing.
# Sourced by those tests, with $work (their folder) and $run_sh set; defines $build, $bin, $links.
build="$work/build"
bin="$build/bin"
links="$work/links"   # run.sh's $TMPDIR: its link folders go there
mkdir -p "$links"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The stand-in program notes its start (its process id, and run.sh's as its parent) and the
# settings file it finds, then keeps its window open until $STUB_UNTIL is there, or until a TERM
# closes it, $STUB_SLOW_END seconds later when set. A start while one is open asks that one to come
# forward and ends; asked only to do that (--raise-only), it starts nothing when none is open: as
# the program does. The stand-in simulator notes its start and waits.
make_stand_in() {
  mkdir -p "$1"
  cat > "$1/calivo" <<'STUB'
#!/bin/sh
here="$(dirname "$0")"
if [ -e "$here/running" ]; then : > "$here/raised"; exit 0; fi
[ "${1:-}" = --raise-only ] && exit 1
echo "$$" >> "$here/started"
echo "$PPID" > "$here/run.pid"
cp "$here/CommServer.ini" "$here/seen.ini" 2>/dev/null || : > "$here/seen.ini"
trap 'sleep "${STUB_SLOW_END:-0}"; rm -f "$here/running"; exit 143' TERM
: > "$here/running"
while [ ! -e "${STUB_UNTIL:-/nonexistent}" ]; do sleep 0.1; done
rm -f "$here/running"
STUB
  printf '#!/bin/sh\necho "$$" >> "$(dirname "$0")/sim-started"\nexec sleep 60\n' > "$1/calivo-sim"
  chmod +x "$1/calivo" "$1/calivo-sim"
}
make_stand_in "$bin"

# The user's own settings: CRLF lines, a comment, a key the program does not know, with
# permissions and times of their own.
original=$'; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyUSB3\r\nExtra = kept \r\n'
users_file() {
  rm -f "$bin/CommServer.ini" "$bin/started" "$bin/sim-started" "$bin/running" "$bin/raised" \
    "$bin/seen.ini" "$bin/run.pid"
  printf '%s' "$original" > "$bin/CommServer.ini"
  chmod 640 "$bin/CommServer.ini"
  touch -d '2001-02-03 04:05:06' "$bin/CommServer.ini"
}

# True when process PID has ended (gone, or a zombie nobody reaped).
gone() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"
  [ "${stat%% *}" = Z ]
}

# Waits (at most 20 s) until the stand-in program is open.
program_open() {
  for _ in $(seq 1 200); do [ -e "$bin/running" ] && return 0; sleep 0.1; done
  fail "$1: the program did not start"
  return 1
}

# The run has ended whole: the user's file is back byte for byte with its permissions and times,
# no temporary or kept copy beside it, no link folder, and nothing the run started still runs
# (everything it starts holds the lock on the build folder, so the lock is free). What a failed
# check left is ended and removed, so that the next case starts afresh.
ended_whole() {
  local what="$1" leftovers p
  cmp -s "$bin/CommServer.ini" <(printf '%s' "$original") ||
    fail "$what: CommServer.ini is not the user's: $(cat -v "$bin/CommServer.ini" 2>&1)"
  [ "$(stat -c '%a %Y' "$bin/CommServer.ini" 2>&1)" = "640 $(date -d '2001-02-03 04:05:06' +%s)" ] ||
    fail "$what: CommServer.ini lost its permissions or times: $(stat -c '%a %y' "$bin/CommServer.ini" 2>&1)"
  leftovers="$(find "$bin" -name '*CommServer.ini.*'; find "$links" -mindepth 1 -maxdepth 1)"
  [ -z "$leftovers" ] || fail "$what: left behind: $leftovers"
  for p in $(cat "$bin/started" "$bin/sim-started" 2>/dev/null); do
    gone "$p" || { fail "$what: process $p that the run started still runs: $(ps -o args= "$p")"; kill -KILL "$p"; }
  done
  if ! flock -n "$build" true; then
    fail "$what: something the run started still holds its lock"
    # socat, named by the link folder on its command line.
    for p in /proc/[0-9]*; do
      grep -qF "$links/" "$p/cmdline" 2>/dev/null && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    flock -w 20 "$build" true
  fi
  if [ -e "$bin/.CommServer.ini.before-run" ]; then mv -f "$bin/.CommServer.ini.before-run" "$bin/CommServer.ini"; fi
  rm -rf "$bin"/.CommServer.ini.* "${links:?}"/*
}

# Waits (at most 20 s) until the run.sh PID has ended; its status goes to $status when it is a
# child of this shell.
run_ended() {
  for _ in $(seq 1 200); do gone "$1" && break; sleep 0.1; done
  if ! gone "$1"; then fail "run.sh $1 did not end"; kill -KILL "$1"; fi
  status=""
  wait "$1" 2>/dev/null && status=0 || status=$?
}
