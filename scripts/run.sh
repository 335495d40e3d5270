#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With no controller named, the bundled
# controller simulator serves a few models on a pseudo-terminal pair and the program talks to it.
# Usage: scripts/run.sh [--device /dev/ttyUSB0]
#
# The register server keeps its serial device in CommServer.ini beside the program (key Device of
# section [Modbus_RS232]). --device sets that key to the named device, and it stays for later runs;
# every other line of the file (other keys and sections, comments) is kept byte for byte, and a
# missing file, section or key is added. A run with the simulator sets the key to the simulator's
# pseudo-terminal only while it lasts: when the run ends (the program closes, or the script gets
# INT, TERM or HUP) the file is put back byte for byte, or removed when there was none, so the
# user's own link settings are kept. The file is always replaced whole (a temporary file beside
# it, synced, then renamed), as the program writes its own files.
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

# Replaces FILE whole with what COMMAND prints: a temporary file beside it, synced, then renamed,
# so that a command or a write that fails leaves the old file as it was. The new file takes the
# permissions and times of REFERENCE when one is named, else the old file's permissions (the usual
# ones for a new file). Usage: replace_file FILE REFERENCE|"" COMMAND [ARG...]
replace_file()
{
  local file="$1" reference="$2" tmp
  shift 2
  tmp="$(mktemp "$(dirname "$file")/.$(basename "$file").XXXXXX")"
  if "$@" > "$tmp" &&
     if [ -n "$reference" ]; then chmod --reference="$reference" "$tmp" && touch -r "$reference" "$tmp"
     elif [ -e "$file" ]; then chmod --reference="$file" "$tmp"
     else chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$tmp"; fi &&
     sync "$tmp" && mv -f "$tmp" "$file"; then
    sync "$(dirname "$file")" 2>/dev/null || true
  else
    rm -f "$tmp"
    echo "Could not write $file" >&2
    return 1
  fi
}

# Prints the settings file FILE (which may be missing) with the Device key of its [Modbus_RS232]
# section set to DEVICE and every other line as it is. The section and the key are found as the
# register server finds them: names in any case, blanks around them ignored, the first section of
# that name and its first Device key. A missing key goes after the section's last line that is not
# blank, a missing section at the end, in the file's line ending (CRLF for a new file).
with_device()
{
  local file="$1" device="$2" final_newline=1
  if [ -s "$file" ] && [ -n "$(tail -c 1 "$file")" ]; then final_newline=0; fi
  { if [ -e "$file" ]; then cat "$file"; fi; } |
    DEVICE="$device" FINAL_NEWLINE="$final_newline" LC_ALL=C awk '
      function trim(s) { sub(/^[ \t\r\n]+/, "", s); sub(/[ \t\r\n]+$/, "", s); return s }
      { line[++n] = $0 }
      END {
        device = ENVIRON["DEVICE"]; final_newline = ENVIRON["FINAL_NEWLINE"] == "1"
        bom = sprintf("%c%c%c", 239, 187, 191)
        # The first line ending of the file, when its first line has one.
        eol = (n > 1 || (n == 1 && final_newline)) && line[1] !~ /\r$/ ? "\n" : "\r\n"
        header = 0; key = 0; last = n
        for (i = 1; i <= n; i++) {
          t = line[i]
          if (i == 1 && substr(t, 1, 3) == bom) t = substr(t, 4)
          t = trim(t)
          if (length(t) >= 2 && substr(t, 1, 1) == "[" && index(t, "]") > 0) {
            if (header) { last = i - 1; break }
            if (tolower(trim(substr(t, 2, index(t, "]") - 2))) == "modbus_rs232") header = i
            continue
          }
          if (header && !key && t != "" && substr(t, 1, 1) != ";" && index(t, "=") > 0 &&
              tolower(trim(substr(t, 1, index(t, "=") - 1))) == "device")
            key = i
        }
        insert_after = 0
        if (header && !key) {
          insert_after = header
          for (i = header + 1; i <= last; i++) if (trim(line[i]) != "") insert_after = i
        }
        for (i = 1; i <= n; i++) {
          ending = i < n || final_newline ? "\n" : ""
          if (i == key) {
            t = trim(line[i])
            printf "%s=%s%s%s", trim(substr(t, 1, index(t, "=") - 1)), device, (line[i] ~ /\r$/ ? "\r" : ""), ending
          } else {
            printf "%s%s", line[i], ending
          }
          if (i == insert_after) printf "%sDevice=%s%s", (ending == "" ? eol : ""), device, eol
        }
        if (!header) {
          if (n > 0 && !final_newline) printf "%s", eol
          if (n > 0 && trim(line[n]) != "") printf "%s", eol
          printf "[Modbus_RS232]%sDevice=%s%s", eol, device, eol
        }
      }'
}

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
    saved) replace_file "$ini" "$link_dir/CommServer.ini" cat "$link_dir/CommServer.ini" ;;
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
  device="$link_dir/program"
fi
replace_file "$ini" "" with_device "$ini" "$device"

# In the background, so that a signal reaches the traps above while the program runs.
"$bin/calivo" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
