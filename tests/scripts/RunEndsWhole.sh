#!/usr/bin/env bash
# However run.sh with the simulator ends, its clean-up runs to its end once: the user's
# CommServer.ini is back byte for byte, no temporary, kept copy or link folder is left, and nothing
# the run started still runs. Its terminal closed with the program's window open (the shell in it
# gets a HUP, and writes to the terminal fail from then on); two signals at once, and signals during
# the clean-up; one signal at moments all through its start, while its temporary exists, to the
# whole run (Ctrl+C, or a TERM to its process group) or to the script alone.
# Runs run.sh on a stand-in build folder (RunStandIn.sh).
# Usage: RunEndsWhole.sh PATH/TO/run.sh
set -uo pipefail
run_sh="${1:?run.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/scripts/RunStandIn.sh
source "$(dirname "$0")/RunStandIn.sh"
# Background jobs get their own process group and keep SIGINT, as a run started from a terminal.
set -m

# Starts run.sh in the background (its process id in $pid).
start() {
  TMPDIR="$links" CALIVO_BUILD="$build" CALIVO_RUN_SKIP_SETUP=1 QT_QPA_PLATFORM=offscreen "$run_sh" > "$work/out" 2>&1 &
  pid=$!
}
# Checks the run's exit status against the signal that ended it.
status_is() {
  [ "$status" = "$2" ] || fail "$1: run.sh ended with $status, not $2: $(cat "$work/out")"
}
signal_status() {
  case "$1" in INT) echo 130 ;; QUIT) echo 131 ;; TERM) echo 143 ;; HUP) echo 129 ;; esac
}

# The terminal closed with the window open: a pseudo-terminal whose interactive shell runs run.sh
# as its foreground job (script, from util-linux), with a keyboard that stays open (a FIFO nobody
# writes), so that only the close ends it.
if command -v script > /dev/null; then
  mkfifo "$work/keyboard"
  for try in 1 2 3; do
    what="the terminal closed with the window open (try $try)"
    users_file
    sleep 60 > "$work/keyboard" &
    keyboard=$!
    TMPDIR="$links" CALIVO_BUILD="$build" CALIVO_RUN_SKIP_SETUP=1 QT_QPA_PLATFORM=offscreen SHELL=/bin/bash \
      script -qfec "bash --norc --noprofile -i -c '\"$run_sh\"; :'" /dev/null < "$work/keyboard" > "$work/terminal" 2>&1 &
    terminal=$!
    if program_open "$what"; then
      run_pid="$(cat "$bin/run.pid")"
      shell_pid="$(ps -o ppid= "$run_pid" | tr -d ' ')"
      sleep 2
      # As a terminal emulator closes its window: a HUP to its shell, then its side of the
      # pseudo-terminal closed (the kernel then sends the foreground job a HUP of its own).
      kill -HUP "$shell_pid"
      kill -KILL "$terminal"
      run_ended "$run_pid"
    fi
    kill "$keyboard" "$terminal" 2>/dev/null
    wait "$terminal" "$keyboard" 2>/dev/null
    ended_whole "$what"
  done
else
  echo "NOTE: script (util-linux) is not installed, so the runs in a terminal are left out"
fi

# Two signals at once while the window is open, to the script or to the whole run (Ctrl+C twice);
# and signals during the clean-up, while the program takes its time to close. The run ends with
# the first signal's status.
# Each case: whom the signals go to, the signals with the pause before each, and the program's
# time to close.
signal_cases=(
  script "INT/0 INT/0" 0
  script "HUP/0 HUP/0" 0
  script "TERM/0 INT/0 HUP/0" 0
  group "INT/0 INT/0" 0
  script "TERM/0 HUP/0.3 INT/0.3 TERM/0.3" 1
  group "HUP/0 HUP/0.5" 1
)
for ((i = 0; i < ${#signal_cases[@]}; i += 3)); do
  whom="${signal_cases[i]}" signals="${signal_cases[i + 1]}" slow="${signal_cases[i + 2]}"
  what="signals $signals to the $whom, the program closing in ${slow} s"
  users_file
  STUB_SLOW_END="$slow" start
  if program_open "$what"; then
    target="$pid"
    [ "$whom" = group ] && target="-$pid"
    for s in $signals; do
      sleep "${s#*/}"
      kill -s "${s%/*}" -- "$target" 2>/dev/null
    done
  fi
  run_ended "$pid"
  first="${signals%%/*}"
  status_is "$what" "$(signal_status "$first")"
  ended_whole "$what"
done

# One signal at moments all through the start, and one while its temporary of CommServer.ini
# exists: a stand-in sync, first in PATH, then sends the signal itself (once), and keeps the
# temporary there a moment longer before it is renamed.
mkdir -p "$work/path"
cat > "$work/path/sync" <<SYNC
#!/bin/sh
for f; do
  case "\$f" in
    */.CommServer.ini.*) if [ -n "\${SIGNAL_AT_SYNC:-}" ] && mkdir "$work/signalled" 2>/dev/null; then
        if [ "\$SIGNAL_TO" = group ]; then kill -s "\$SIGNAL_AT_SYNC" -- "-\$(ps -o pgid= "\$PPID" | tr -d ' ')"
        else kill -s "\$SIGNAL_AT_SYNC" "\$PPID"; fi
      fi ;;
  esac
done
sleep 0.2
exec $(command -v sync) "\$@"
SYNC
chmod +x "$work/path/sync"
for how in TERM/group INT/group HUP/script; do
  signal="${how%/*}" whom="${how#*/}"
  for at in 0.03 0.15 0.3 0.45 sync; do
    what="$signal to the $whom ${at} s after the start"
    [ "$at" = sync ] && what="$signal to the $whom while its temporary is synced"
    users_file
    rm -rf "$work/signalled"
    if [ "$at" = sync ]; then
      SIGNAL_AT_SYNC="$signal" SIGNAL_TO="$whom" PATH="$work/path:$PATH" start
    else
      PATH="$work/path:$PATH" start
      sleep "$at"
      if [ "$whom" = group ]; then kill -s "$signal" -- "-$pid"; else kill -s "$signal" "$pid"; fi
    fi
    run_ended "$pid"
    [ "$at" != sync ] || [ -e "$work/signalled" ] || fail "$what: run.sh synced no temporary"
    status_is "$what" "$(signal_status "$signal")"
    ended_whole "$what"
  done
done

[ "$failures" -eq 0 ] && echo "run.sh ends whole" && exit 0
exit 1
