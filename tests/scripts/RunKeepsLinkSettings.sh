#!/usr/bin/env bash
# run.sh with the simulator puts its pseudo-terminal into CommServer.ini only while the run lasts:
# a file there before is there after byte for byte, an absent one is absent after, whether the
# program ends or run.sh gets INT, TERM or HUP; --device keeps writing the named device.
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
  STUB_SIGNAL="$signal" run
  grep -q "^Device=.*/program"$'\r'"\$" "$bin/seen.ini" || fail "$what: the program did not find the simulator's device: $(cat -v "$bin/seen.ini")"
  cmp -s "$bin/CommServer.ini" <(printf '%s' "$original") ||
    fail "$what: CommServer.ini changed: $(cat -v "$bin/CommServer.ini")"
  if [ -s "$bin/program.pid" ] && kill -0 "$(cat "$bin/program.pid")" 2>/dev/null; then
    fail "$what: the program was left running"
    kill "$(cat "$bin/program.pid")"
  fi

  rm -f "$bin/CommServer.ini"
  STUB_SIGNAL="$signal" run
  grep -q "/program" "$bin/seen.ini" || fail "$what, no file before: the program did not find the simulator's device"
  [ ! -e "$bin/CommServer.ini" ] || fail "$what, no file before: CommServer.ini left behind: $(cat -v "$bin/CommServer.ini")"
done

# --device names the line for this run and the next ones.
printf '%s' "$original" > "$bin/CommServer.ini"
run --device /dev/ttyACM7
[ "$(cat -v "$bin/CommServer.ini")" = "$(printf '[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n' | cat -v)" ] ||
  fail "--device: CommServer.ini is $(cat -v "$bin/CommServer.ini")"

[ "$failures" -eq 0 ] && echo "run.sh keeps the link settings" && exit 0
echo "--- last run.sh output"; cat "$work/out"
exit 1
