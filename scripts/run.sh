#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With no controller named, the bundled
# controller simulator serves a few models on a pseudo-terminal pair and the program talks to it.
# Usage: scripts/run.sh [--device /dev/ttyUSB0]
#
# The register server keeps its serial device in CommServer.ini beside the program. --device
# writes the named device there, and it stays for later runs. A run with the simulator puts the
# simulator's pseudo-terminal there only while it lasts: when the run ends (the program closes,
# or the script gets INT, TERM or HUP) the file is put back byte for byte, or removed when there
# was none, so the user's own link settings are kept.
#
# Environment:
#   CALIVO_BUILD=DIR        the build folder (default: build/release in the source tree)
#   CALIVO_RUN_SKIP_SETUP=1 start what DIR/bin already holds: no package check, no configure, no build
#   CALIVO_JOBS=N           caps the parallel compile jobs (see setup.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALIVO_BUILD:-$here/build/release}"
device=""
if [ "${1:-}" = "--device" ]; then device="${2:?device path}"; fi

if [ "${CALIVO_RUN_SKIP_SETUP:-0}" != 1 ]; then
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCALIVO_TESTS=OFF -DCALIVO_BENCH=OFF
fi
bin="$build/bin"
ini="$bin/CommServer.ini"

# The program is a desktop application: without a display Qt can only abort, so say so plainly.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No desktop session found (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a desktop," >&2
  echo "or on a machine without one under a virtual display (xvfb-run comes with Debian's xvfb package):" >&2
  echo "  xvfb-run -s '-screen 0 1280x1024x24' $0" >&2
  exit 1
fi

pids=()
program=""
link_dir=""
ini_state=""   # "saved" or "absent" once the simulator's device has been put in place
cleanup()
{
  # The program first, so that it cannot write the settings after they are put back.
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  case "$ini_state" in
    saved) cp -p "$link_dir/CommServer.ini" "$ini" ;;
    absent) rm -f "$ini" ;;
  esac
  if [ -n "$link_dir" ]; then rm -rf "$link_dir"; fi
}
trap cleanup EXIT
# A caught signal leaves through exit, which runs the cleanup above.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -z "$device" ]; then
  link_dir="$(mktemp -d)"
  socat pty,raw,echo=0,link="$link_dir/controller" pty,raw,echo=0,link="$link_dir/program" &
  pids+=($!)
  for _ in $(seq 1 50); do [ -e "$link_dir/program" ] && [ -e "$link_dir/controller" ] && break; sleep 0.1; done
  # One controller of each of three families; scan 1 to 10 to find them.
  "$bin/calivo-sim" --device "$link_dir/controller" --slave 1=1150 --slave 5=3715 --slave 9=150 &
  pids+=($!)
  if [ -e "$ini" ]; then
    cp -p "$ini" "$link_dir/CommServer.ini"
    ini_state=saved
  else
    ini_state=absent
  fi
  echo "Simulated controllers at addresses 1, 5 and 9 on $link_dir/program (scan 1 to 10)."
  printf '[Modbus_RS232]\r\nDevice=%s\r\n' "$link_dir/program" > "$ini"
else
  printf '[Modbus_RS232]\r\nDevice=%s\r\n' "$device" > "$ini"
fi

# In the background, so that a signal reaches the traps above while the program runs.
"$bin/calivo" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
