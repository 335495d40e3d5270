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
# INT, TERM or HUP) the file is put back byte for byte, with its permissions and times, or removed
# when there was none, so the user's own link settings are kept (what the program saves there
# during such a run, from its link settings window, goes with it). The file is always replaced
# whole (a temporary file beside it, synced, then renamed), as the program writes its own files:
# the temporary is .CommServer.ini.XXXXXX, held with a flock while it exists, and one that nobody
# holds (its writer was killed) is removed before the file is written and when a run starts.
#
# Before the simulator's device is written, the user's file is kept beside it as
# .CommServer.ini.before-run (a second name of the same file, or a copy where the folder takes no
# hard links), and .CommServer.ini.none-before-run marks that there was none. Putting the file
# back is then a rename or a removal, which need no room however full the folder has become. When
# even that fails, the script says where the user's file is kept, leaves it there and ends with an
# error (status 1 after the program closed, the signal's after a signal).
# A run killed outright (KILL, a power cut) leaves these names behind too. The next run of this
# script, with or without --device, then puts the user's file back (or removes the one written
# where there was none) and says so, before it installs or builds anything, provided the file in
# place differs from the kept one only in its Device key, as that run left it. When it was changed
# otherwise since (by hand, or by the program started on its own), the script touches neither
# file, names both and stops; when it cannot put the file back (the folder still read-only), it
# says where the file is kept and the command that puts it back, and stops. A KILL also leaves
# what the run started running (the program, socat, calivo-sim) and its link folder
# (calivo-link.XXXXXX in $TMPDIR, else in /tmp); the README says how to end them.
#
# One run at a time per build folder: while anything a run started still runs (also after its
# script was killed), another run on that folder touches no file and starts nothing but the
# program, which raises the running one's window; it says so in one line and ends.
#
# Without a display that answers the program cannot start, so the script says so before it
# installs or builds.
#
# Environment:
#   CALIVO_BUILD=DIR        the build folder (default: build/release in the source tree)
#   CALIVO_RUN_SKIP_SETUP=1 start what DIR/bin already holds: no package check, no configure, no build
#   CALIVO_JOBS=N           caps the parallel compile jobs (see setup.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CALIVO_BUILD:-$here/build/release}"
bin="$build/bin"
ini="$bin/CommServer.ini"
device=""
if [ "${1:-}" = "--device" ]; then device="${2:?device path}"; fi

# Ends 0 when something listens on the stream socket at PATH (a name starting with @ is Linux's
# abstract one). A socket file alone proves nothing: a server that died leaves it. Bash cannot
# connect to such a socket and socat comes only with setup.sh, but perl-base is Essential in
# Debian (dpkg needs it), so perl and its Socket module are there on every Debian system.
# shellcheck disable=SC2016 # perl's own variables
answers_at()
{
  timeout 5 perl -MSocket -e 'my $path = shift; $path =~ s/^@/\0/;
    socket(my $s, PF_UNIX, SOCK_STREAM, 0) or exit 1; connect($s, pack_sockaddr_un($path)) or exit 1' \
    "$1" 2>/dev/null
}

# Ends 0 when the X display named DISPLAY answers: ":N" and "unix:N" on the local socket of display
# N (abstract or in /tmp/.X11-unix, as Xlib tries them), "host:N" on TCP port 6000 + N.
# shellcheck disable=SC2016 # the inner shell's arguments
x_display_answers()
{
  local host="${1%:*}" number="${1##*:}"
  number="${number%%.*}"
  case "$1" in *:*) ;; *) return 1 ;; esac
  [[ "$number" =~ ^[0-9]+$ ]] || return 1
  case "$host" in
    "" | unix) answers_at "@/tmp/.X11-unix/X$number" || answers_at "/tmp/.X11-unix/X$number" ;;
    *) timeout 5 bash -c 'exec 3<>"/dev/tcp/$1/$2"' - "$host" $((6000 + number)) 2>/dev/null ;;
  esac
}

# The Wayland compositor's socket, as libwayland finds it: WAYLAND_DISPLAY itself when it is a path,
# else that name in XDG_RUNTIME_DIR.
wayland_socket()
{
  case "$WAYLAND_DISPLAY" in
    /*) echo "$WAYLAND_DISPLAY" ;;
    *) echo "${XDG_RUNTIME_DIR:-XDG_RUNTIME_DIR (not set)}/$WAYLAND_DISPLAY" ;;
  esac
}

# The program is a desktop application: without a display that answers Qt can only abort, so say
# so plainly, before anything is installed or built. It runs on X: setup.sh does not install Qt's
# Wayland platform (Debian's qt6-wayland), because a second start raises the running window, which
# X allows and Wayland leaves to the compositor, and the tests run it on X. In a Wayland session it
# runs through Xwayland, which the session names in DISPLAY. Where qt6-wayland is installed anyway, Qt takes
# Wayland in a Wayland session, so a compositor that answers is enough there. QT_QPA_PLATFORM names
# the platform outright (offscreen, say, with no display at all), so it is left to Qt.
if [ -z "${QT_QPA_PLATFORM:-}" ] &&
   ! { [ -n "${DISPLAY:-}" ] && x_display_answers "$DISPLAY"; } &&
   ! { [ -n "${WAYLAND_DISPLAY:-}" ] && answers_at "$(wayland_socket)" &&
       [ "$(dpkg-query -W -f='${db:Status-Status}' qt6-wayland 2>/dev/null)" = installed ]; }; then
  if [ -n "${DISPLAY:-}" ]; then
    echo "DISPLAY=$DISPLAY names no X display that answers (did its session end?): run it from a desktop," >&2
  elif [ -n "${WAYLAND_DISPLAY:-}" ] && answers_at "$(wayland_socket)"; then
    echo "This Wayland session has no X display (DISPLAY is not set), and the program runs on X: start it" >&2
    echo "where the session runs Xwayland (GNOME and KDE Plasma start it; sway: xwayland enable)," >&2
  elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY names no Wayland compositor that answers (at $(wayland_socket))," >&2
    echo "and DISPLAY is not set: run it from a desktop," >&2
  else
    echo "No desktop session found (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a desktop," >&2
  fi
  echo "or on a machine without one under a virtual display (xvfb-run comes with Debian's xvfb package):" >&2
  echo "  xvfb-run -s '-screen 0 1280x1024x24' $0" >&2
  exit 1
fi

# The temporaries of FILE, as this script and the program name them: ".NAME.XXXXXX" beside it, six
# letters or digits. Each writer holds a flock on its temporary for as long as it exists, so one
# that nobody holds was left by a writer that was killed, and goes; one that is held is being
# written, and stays. Links and anything but a regular file are never taken for one.
remove_abandoned_temporaries()
{
  local c='[0-9A-Za-z]' t fd
  for t in "$(dirname "$1")/.$(basename "$1")."$c$c$c$c$c$c; do
    if [ -f "$t" ] && [ ! -L "$t" ] && exec {fd}<"$t"; then
      # Removed while held, and only when the name still leads to the file that was tried.
      if flock -n "$fd" && [ "$t" -ef "/dev/fd/$fd" ]; then rm -f "$t" || true; fi
      exec {fd}<&-
    fi
  done 2>/dev/null
}

# Makes a temporary for FILE and holds it (see above): its name goes to $tmp, the descriptor that
# holds it to $tmp_fd. A cleaner may take a new temporary for one that was left in the instant
# before it is held; then the name no longer leads to the file held, and another is made.
hold_new_temporary()
{
  local file="$1"
  for _ in 1 2 3; do
    tmp="$(mktemp "$(dirname "$file")/.$(basename "$file").XXXXXX")" || return 1
    if ! exec {tmp_fd}<>"$tmp"; then rm -f "$tmp"; return 1; fi
    if flock -n "$tmp_fd" && [ "$tmp" -ef "/dev/fd/$tmp_fd" ]; then return 0; fi
    exec {tmp_fd}<&-
    tmp_fd=""
  done
  return 1
}

# Replaces FILE whole with what COMMAND prints: a temporary file beside it, synced, then renamed,
# so that a command or a write that fails leaves the old file as it was. The new file takes the
# permissions and times of REFERENCE when one is named, else the old file's permissions (the usual
# ones for a new file). Usage: replace_file FILE REFERENCE|"" COMMAND [ARG...]
replace_file()
{
  local file="$1" reference="$2" tmp="" tmp_fd=""
  shift 2
  remove_abandoned_temporaries "$file"
  if hold_new_temporary "$file" && "$@" >&"$tmp_fd" &&
     if [ -n "$reference" ]; then chmod --reference="$reference" "$tmp" && touch -r "$reference" "$tmp"
     elif [ -e "$file" ]; then chmod --reference="$file" "$tmp"
     else chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$tmp"; fi &&
     sync "$tmp" && mv -f "$tmp" "$file"; then
    exec {tmp_fd}<&-
    sync "$(dirname "$file")" 2>/dev/null || true
  else
    # Removed before it is let go, so that it is never there unheld.
    if [ -n "$tmp_fd" ]; then rm -f "$tmp"; exec {tmp_fd}<&-; fi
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
        if (ENVIRON["READ_DEVICE"] == "1") {
          if (key) { t = line[key]; sub(/\r$/, "", t); print substr(t, index(t, "=") + 1) }
          exit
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

# Prints the value of the Device key that the register server reads in FILE (nothing when there is
# none), as with_device writes it.
device_in()
{
  READ_DEVICE=1 with_device "$1" ""
}

# Where the user's file waits while a run with the simulator lasts, or the mark that there was none.
kept="$bin/.CommServer.ini.before-run"
none="$bin/.CommServer.ini.none-before-run"

# True when the settings file FILE is KEPT (which may be "" for none) with its Device key set by
# with_device, and nothing else changed: the file as a run with the simulator left it.
only_device_differs()
{
  local file="$1" kept_file="$2"
  [ -e "$file" ] && cmp -s "$file" <(with_device "$kept_file" "$(device_in "$file")")
}

# What a run that could not put the file back left behind (killed, or the folder not writable at its
# end): its kept copy is put back, or the file it wrote removed, when the file in place is still the
# one it wrote.
put_back_left_over()
{
  local why
  if [ -e "$kept" ] || [ -L "$kept" ]; then
    if [ "$kept" -ef "$ini" ]; then
      # Killed before it wrote the simulator's device: the file in place is the user's.
      if ! why="$(rm -f "$kept" 2>&1)"; then
        echo "An earlier run of $0 left $kept, a second name of your CommServer.ini," >&2
        echo "and it cannot be removed now (${why##*: }). Your file is in place; remove the second" >&2
        echo "name with:" >&2
        echo "  rm $kept" >&2
        exit 1
      fi
    elif [ ! -e "$ini" ] || only_device_differs "$ini" "$kept"; then
      if ! why="$(mv -f "$kept" "$ini" 2>&1)"; then
        echo "An earlier run of $0 did not put CommServer.ini back (it was killed, or the folder" >&2
        echo "could not be written), and it cannot be put back now either (${why##*: })." >&2
        echo "Your file is kept at $kept. Put it back with:" >&2
        echo "  mv -f $kept $ini" >&2
        exit 1
      fi
      sync "$bin" 2>/dev/null || true
      echo "An earlier run of $0 did not put CommServer.ini back (it was killed, or the folder" >&2
      echo "could not be written): your file, kept at $kept, is put back now." >&2
    else
      echo "An earlier run of $0 did not put CommServer.ini back (it was killed, or the folder" >&2
      echo "could not be written): your file is kept at $kept, and $ini was changed since." >&2
      echo "Neither is touched. Keep the one you want and start again:" >&2
      echo "  mv -f $kept $ini   # puts yours back" >&2
      echo "  rm $kept   # keeps $ini as it is now" >&2
      exit 1
    fi
  fi
  if [ -e "$none" ]; then
    if only_device_differs "$ini" ""; then
      if ! why="$(rm -f "$ini" "$none" 2>&1)"; then
        echo "An earlier run of $0 left a CommServer.ini where there was none before it, and it" >&2
        echo "cannot be removed now (${why##*: }). Remove it with:" >&2
        echo "  rm -f $ini $none" >&2
        exit 1
      fi
      echo "An earlier run of $0 left a CommServer.ini where there was none before it;" >&2
      echo "it is removed now." >&2
    elif ! why="$(rm -f "$none" 2>&1)"; then
      echo "An earlier run of $0 left $none, and it cannot be removed now (${why##*: })." >&2
      echo "Remove it with:" >&2
      echo "  rm -f $none" >&2
      exit 1
    fi
  fi
}

# Puts the user's file back when a run with the simulator ends; a rename or a removal, which need
# no room. Says where the user's file is when even that fails.
put_back()
{
  case "$ini_state" in
    saved)
      if [ "$kept" -ef "$ini" ]; then
        rm -f "$kept"
      elif [ -e "$kept" ] || [ -L "$kept" ]; then
        if ! mv -f "$kept" "$ini"; then
          echo "Could not put $ini back: your file is kept at $kept." >&2
          echo "Put it back with: mv -f $kept $ini" >&2
          return 1
        fi
        sync "$bin" 2>/dev/null || true
      else
        echo "The copy of your CommServer.ini kept at $kept is gone (another run of $0" >&2
        echo "put it back?); $ini is left as it is." >&2
        return 1
      fi ;;
    absent)
      if ! { rm -f "$ini" && rm -f "$none"; }; then
        echo "Could not remove $ini (there was none before the run)" >&2
        return 1
      fi ;;
  esac
}

pids=()
program=""
link_dir=""
ini_state=""   # "saved" or "absent" once the simulator's device has been put in place
cleanup()
{
  local status=$?
  # The program first, so that it cannot write the settings after they are put back.
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # Waited for, so that the run's lock is free once this script has ended.
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if ! put_back && [ "$status" -eq 0 ]; then status=1; fi
  if [ -n "$link_dir" ]; then rm -rf "$link_dir"; fi
  exit "$status"
}
trap cleanup EXIT
# A caught signal leaves through exit, which runs the cleanup above.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# One run at a time per build folder: a second one would put back the file the first has kept (as
# a killed run's), start another simulator and lose the user's file. The lock is a flock on the
# build folder itself, which a read-only folder takes too. Its descriptor goes to everything this
# run starts (the build, socat, calivo-sim, the program), so it is held for as long as any of them
# runs, also when this script was killed and they were not.
mkdir -p "$build"
exec {run_lock}<"$build"
if ! flock -n "$run_lock"; then
  exec {run_lock}<&-
  echo "Another run of $0 is under way on $build (or what a killed one started there still runs): this one changes nothing and only brings up the program's window." >&2
  # A second start of the program asks the one running to raise its window, and ends.
  if [ -x "$bin/calivo" ]; then exec "$bin/calivo"; fi
  exit 0
fi

# What a killed run left comes first, before packages are looked at and before anything is built,
# so that the user's file is back (or the way to put it back is said) whatever the build does.
if [ -d "$bin" ]; then
  remove_abandoned_temporaries "$ini"
  remove_abandoned_temporaries "$kept"
  put_back_left_over
fi

if [ "${CALIVO_RUN_SKIP_SETUP:-0}" != 1 ]; then
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCALIVO_TESTS=OFF -DCALIVO_BENCH=OFF
fi

if [ -z "$device" ]; then
  # Kept before anything else starts, so that a folder too full to keep it changes nothing.
  if [ -e "$ini" ] || [ -L "$ini" ]; then
    if ! { ln -P "$ini" "$kept" 2>/dev/null || replace_file "$kept" "$ini" cat "$ini"; }; then
      echo "Could not keep a copy of $ini beside it (is the folder full or read-only?); nothing was changed." >&2
      exit 1
    fi
    ini_state=saved
  else
    if ! : > "$none"; then
      echo "Could not write in $bin (is the folder full or read-only?); nothing was changed." >&2
      exit 1
    fi
    ini_state=absent
  fi
  # Named at once, so that a run killed from here on has said which folder is its own.
  link_dir="$(mktemp -d --tmpdir calivo-link.XXXXXX)"
  echo "Simulated controllers at addresses 1, 5 and 9 on $link_dir/program (scan 1 to 10)."
  socat pty,raw,echo=0,link="$link_dir/controller" pty,raw,echo=0,link="$link_dir/program" &
  pids+=($!)
  for _ in $(seq 1 50); do [ -e "$link_dir/program" ] && [ -e "$link_dir/controller" ] && break; sleep 0.1; done
  # One controller of each of three families; scan 1 to 10 to find them.
  "$bin/calivo-sim" --device "$link_dir/controller" --slave 1=1150 --slave 5=3715 --slave 9=150 &
  pids+=($!)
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
