#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With no controller named, the bundled
# controller simulator serves a few models on a pseudo-terminal pair and the program talks to it.
# Usage: scripts/run.sh [--device /dev/ttyUSB0]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALIVO_BUILD:-$here/build/release}"
device=""
if [ "${1:-}" = "--device" ]; then device="${2:?device path}"; fi

"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCALIVO_TESTS=OFF -DCALIVO_BENCH=OFF
bin="$build/bin"

# The program is a desktop application: without a display Qt can only abort, so say so plainly.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No desktop session found (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a desktop," >&2
  echo "or on a machine without one under a virtual display: xvfb-run -s '-screen 0 1280x1024x24' $0" >&2
  exit 1
fi

pids=()
link_dir=""
cleanup()
{
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$link_dir" ]; then rm -rf "$link_dir"; fi
}
trap cleanup EXIT

if [ -z "$device" ]; then
  link_dir="$(mktemp -d)"
  socat pty,raw,echo=0,link="$link_dir/controller" pty,raw,echo=0,link="$link_dir/program" &
  pids+=($!)
  for _ in $(seq 1 50); do [ -e "$link_dir/program" ] && [ -e "$link_dir/controller" ] && break; sleep 0.1; done
  # One controller of each of three families; scan 1 to 10 to find them.
  "$bin/calivo-sim" --device "$link_dir/controller" --slave 1=1150 --slave 5=3715 --slave 9=150 &
  pids+=($!)
  device="$link_dir/program"
  echo "Simulated controllers at addresses 1, 5 and 9 on $device (scan 1 to 10)."
fi

# The register server keeps its serial device in its own settings file beside the program.
printf '[Modbus_RS232]\r\nDevice=%s\r\n' "$device" > "$bin/CommServer.ini"
"$bin/calivo"
