#!/usr/bin/env bash
# run.sh with the simulator puts its pseudo-terminal into CommServer.ini only while the run lasts:
# a file there before is there after byte for byte (with its permissions and times), an absent one
# is absent after, whether the program ends or run.sh gets INT, TERM or HUP. --device sets the
# Device key of [Modbus_RS232] for good and keeps every other line byte for byte, adding a missing
# file, section or key; either way the file is replaced whole, never written in place.
# Runs run.sh on a stand-in build folder (CALIVO_RUN_SKIP_SETUP): a program that records the
# settings it finds and then ends or signals run.sh, and a simulator that only waits.
# Usage: RunKeepsLinkSettings.sh PATH/TO/run.sh
set -uo pipefail
run_sh="${1:?run.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/build/bin"
mkdir -p "$bin"
# Background jobs get their own process group and keep SIGINT, as a run started from a terminal.
set -m

cat > "$bin/calivo" <<'STUB'
#!/bin/sh
cp "$(dirname "$0")/CommServer.ini" "$(dirname "$0")/seen.ini" 2>/dev/null || : > "$(dirname "$0")/seen.ini"
echo $$ > "$(dirname "$0")/program.pid"
[ -z "${STUB_SIGNAL:-}" ] && exit 0
kill "-$STUB_SIGNAL" "$PPID"
exec sleep 30
STUB
printf '#!/bin/sh\nexec sleep 30\n' > "$bin/calivo-sim"
chmod +x "$bin/calivo" "$bin/calivo-sim"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts run.sh and waits for it to end (at most 20 s).
run() {
  rm -f "$bin/seen.ini" "$bin/program.pid"
  CALIVO_BUILD="$work/build" CALIVO_RUN_SKIP_SETUP=1 QT_QPA_PLATFORM=offscreen "$run_sh" "$@" > "$work/out" 2>&1 &
  local pid=$!
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "run.sh $* did not end"; fi
  wait "$pid" 2>/dev/null
}

# The user's own settings: CRLF lines, a comment, a key the program does not know.
original=$'; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyUSB3\r\nExtra = kept \r\n'
for signal in "" INT TERM HUP; do
  what="${signal:-the program ending}"
  printf '%s' "$original" > "$bin/CommServer.ini"
  chmod 640 "$bin/CommServer.ini"
  touch -d '2001-02-03 04:05:06' "$bin/CommServer.ini"
  before="$(stat -c '%a %Y' "$bin/CommServer.ini")"
  STUB_SIGNAL="$signal" run
  # The program saw the user's file with the simulator's device in it, nothing else changed.
  [ "$(sed 's|^Device=.*/program\r$|Device=PTY\r|' "$bin/seen.ini" | cat -v)" = \
    "$(printf '; mine\r\n[Modbus_RS232]\r\nDevice=PTY\r\nExtra = kept \r\n' | cat -v)" ] ||
    fail "$what: the program did not find the simulator's device in the user's file: $(cat -v "$bin/seen.ini")"
  cmp -s "$bin/CommServer.ini" <(printf '%s' "$original") ||
    fail "$what: CommServer.ini changed: $(cat -v "$bin/CommServer.ini")"
  [ "$(stat -c '%a %Y' "$bin/CommServer.ini")" = "$before" ] ||
    fail "$what: CommServer.ini lost its permissions or times: $(stat -c '%a %y' "$bin/CommServer.ini")"
  if [ -s "$bin/program.pid" ] && kill -0 "$(cat "$bin/program.pid")" 2>/dev/null; then
    fail "$what: the program was left running"
    kill "$(cat "$bin/program.pid")"
  fi

  rm -f "$bin/CommServer.ini"
  STUB_SIGNAL="$signal" run
  grep -q "/program" "$bin/seen.ini" || fail "$what, no file before: the program did not find the simulator's device"
  [ ! -e "$bin/CommServer.ini" ] || fail "$what, no file before: CommServer.ini left behind: $(cat -v "$bin/CommServer.ini")"
done

# --device names the line for this run and the next ones: it changes the key the register server
# reads (the first [Modbus_RS232] section and its first Device key, names in any case and trimmed)
# and keeps every other byte, whatever the line endings, a byte order mark or a last line without
# its line break. What is missing is added in the file's line ending (CRLF for a new file).
# Each case: the file before ("ABSENT" for none), then the file after.
device_cases=(
  $'; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyUSB3\r\nExtra = kept \r\n'
  $'; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\nExtra = kept \r\n'

  $'[Other]\nDevice=/dev/other\n\n  [modbus_rs232]  \n; Device=/dev/comment\nBaud=3\n  device = "/dev/old" \nDevice=/dev/second\n[Later]\nX=1'
  $'[Other]\nDevice=/dev/other\n\n  [modbus_rs232]  \n; Device=/dev/comment\nBaud=3\ndevice=/dev/ttyACM7\nDevice=/dev/second\n[Later]\nX=1'

  $'\xEF\xBB\xBF[Modbus_RS232]\r\nDevice=/dev/ttyUSB0'
  $'\xEF\xBB\xBF[Modbus_RS232]\r\nDevice=/dev/ttyACM7'

  $'[Modbus_RS232]\r\nBaud=3\r\n\r\n[Modbus_RS232]\r\nDevice=/dev/ttyS1\r\n'
  $'[Modbus_RS232]\r\nBaud=3\r\nDevice=/dev/ttyACM7\r\n\r\n[Modbus_RS232]\r\nDevice=/dev/ttyS1\r\n'

  $'[Modbus_RS232]'
  $'[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n'

  $'[Other]\nA=1\n'
  $'[Other]\nA=1\n\n[Modbus_RS232]\nDevice=/dev/ttyACM7\n'

  $'; no line break at the end'
  $'; no line break at the end\r\n\r\n[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n'

  ''
  $'[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n'

  ABSENT
  $'[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n'
)
for ((i = 0; i < ${#device_cases[@]}; i += 2)); do
  before="${device_cases[i]}" after="${device_cases[i + 1]}"
  what="--device on $(printf '%s' "$before" | cat -v | tr '\n' '|')"
  rm -f "$bin/CommServer.ini"
  old_inode=""
  if [ "$before" != ABSENT ]; then
    printf '%s' "$before" > "$bin/CommServer.ini"
    chmod 604 "$bin/CommServer.ini"
    old_inode="$(stat -c %i "$bin/CommServer.ini")"
  fi
  run --device /dev/ttyACM7
  cmp -s "$bin/CommServer.ini" <(printf '%s' "$after") ||
    fail "$what: CommServer.ini is $(cat -v "$bin/CommServer.ini" | tr '\n' '|')"
  cmp -s "$bin/seen.ini" <(printf '%s' "$after") || fail "$what: the program did not find the new file"
  if [ -n "$old_inode" ]; then
    # The temporary file exists beside the old one before the rename, so it has another inode.
    [ "$(stat -c %i "$bin/CommServer.ini")" != "$old_inode" ] || fail "$what: the file was written in place"
    [ "$(stat -c %a "$bin/CommServer.ini")" = 604 ] || fail "$what: permissions $(stat -c %a "$bin/CommServer.ini")"
  fi
done
leftovers="$(find "$bin" -name '*CommServer.ini.*')"
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

[ "$failures" -eq 0 ] && echo "run.sh keeps the link settings" && exit 0
echo "--- last run.sh output"; cat "$work/out"
exit 1
