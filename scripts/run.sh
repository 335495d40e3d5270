#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With no controller named, the bundled
# controller simulator serves a few models on a pseudo-terminal pair and the program talks to it.
# Usage: scripts/run.sh [--device /dev/ttyUSB0]
#
# The register server keeps its serial device in CommServer.ini beside the program (key Device of
# section [Modbus_RS232]). --device sets that key to the named device, and it stays for later runs;
# every other line of the file (other keys and sections, comments) is kept byte for byte, and a
# missing file, section or key is added. A run with the simulator sets the key to the simulator's
# pseudo-terminal only while it lasts: however the run ends (the program closes; the script gets
# INT, TERM, HUP, QUIT or PIPE, also several at once or during its clean-up; its terminal is
# closed), its clean-up runs to its end once: the file is put back byte for byte, with its
# permissions and times, or removed when there was none, so the user's own link settings are kept
# (what the program saves there during such a run, from its link settings window, goes with it),
# and what the run started has ended. The file is always replaced whole (a temporary file beside
# it, synced, then renamed), as the program writes its own files: the temporary is
# .CommServer.ini.~calivo-XXXXXX, held with a flock while it exists, and one of that shape that
# nobody holds (its writer was killed) is removed before the file is written and when a run starts.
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
# (calivo-link.XXXXXX in $TMPDIR, else in /tmp); the README says how to end them. A link folder
# that nothing of its run holds any more is removed by the next run, and by any run's end.
#
# One run at a time per build folder: while anything a run started still runs (also after its
# script was killed), another run on that folder touches no file and starts no program of its
# own: it asks the running one's program to bring up its window, or, while that run still builds
# or starts, says so; it says so in one line and ends.
#
# Without a display that lets the program in the program cannot start, so the script says so
# before it installs or builds.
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

# Connects to the X display named DISPLAY as the program's X library does, and asks to be let in
# with the key the library would send: the first MIT-MAGIC-COOKIE-1 in XAUTHORITY (else
# ~/.Xauthority) for that display. ":N", ":N.S", "unix:N" and "unix:N.S" name the local display N
# (its abstract socket, else the one in /tmp/.X11-unix), "host:N" TCP port 6000 + N. A socket that
# answers is not enough: a display reached without its key (under sudo, say) refuses the client,
# and the program could only abort. Ends 0 when the server lets the client in, 3 when no server
# answers, 4 when it refuses, printing its reason. perl-base is Essential (see above).
# shellcheck disable=SC2016 # perl's own variables
x_display_lets_in()
{
  timeout 5 perl -MSocket -e '
    my ($display, $hostname) = @ARGV;
    my ($host, $number) = $display =~ /^(.*):(\d+)(?:\.\d+)?$/ or exit 3;
    my ($s, $family, $address);
    if ($host eq "" || $host eq "unix") {
      for my $path ("\0/tmp/.X11-unix/X$number", "/tmp/.X11-unix/X$number") {
        socket($s, PF_UNIX, SOCK_STREAM, 0) or exit 3;
        last if connect($s, pack_sockaddr_un($path));
        undef $s;
      }
      ($family, $address) = (256, $hostname);   # FamilyLocal, by the host name
    } else {
      my $ip = inet_aton($host) or exit 3;
      socket($s, PF_INET, SOCK_STREAM, 0) or exit 3;
      connect($s, pack_sockaddr_in(6000 + $number, $ip)) or undef $s;
      # As the library does: a loopback address is the local host, any other stands for itself.
      ($family, $address) = substr($ip, 0, 1) eq "\x7f" ? (256, $hostname) : (0, $ip);
    }
    exit 3 unless $s;
    # Entries: family, address, display number, key name, key; each but the first a 16-bit
    # big-endian length and its bytes. Family 65535 and an empty number match any.
    my ($name, $key) = ("", "");
    my $file = $ENV{XAUTHORITY} || (defined $ENV{HOME} ? "$ENV{HOME}/.Xauthority" : "");
    if ($file ne "" && open(my $f, "<:raw", $file)) {
      local $/;
      my $all = <$f> // "";
      my $at = 0;
      my $field = sub {
        return undef if $at + 2 > length $all;
        my $n = unpack("n", substr($all, $at, 2));
        return undef if $at + 2 + $n > length $all;
        $at += 2 + $n;
        return substr($all, $at - $n, $n);
      };
      while ($at + 2 <= length $all) {
        my $entry_family = unpack("n", substr($all, $at, 2));
        $at += 2;
        my ($a, $n, $t, $d) = ($field->(), $field->(), $field->(), $field->());
        last unless defined $d;
        if (($entry_family == 65535 || ($entry_family == $family && $a eq $address)) &&
            ($n eq "" || $n eq $number) && $t eq "MIT-MAGIC-COOKIE-1") {
          ($name, $key) = ($t, $d);
          last;
        }
      }
    }
    my $pad = sub { "\0" x ((4 - length($_[0]) % 4) % 4) };
    my $hello = pack("a1 x v v v v x2", "l", 11, 0, length $name, length $key) .
                $name . $pad->($name) . $key . $pad->($key);
    defined syswrite($s, $hello) or exit 3;
    my $read = sub {
      my $got = "";
      while (length $got < $_[0]) { sysread($s, $got, $_[0] - length $got, length $got) or exit 3 }
      return $got;
    };
    my ($status, $reason_length, $major, $minor, $more) = unpack("C C v v v", $read->(8));
    exit 0 if $status == 1;
    my $reason = $status == 0 ? substr($read->(4 * $more), 0, $reason_length)
                              : "the server asks for a further authentication";
    $reason =~ s/\s+$//;
    print "$reason\n";
    exit 4' "$1" "$(uname -n)" 2>/dev/null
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

# The program is a desktop application: without a display that lets it in Qt can only abort, so
# say so plainly, before anything is installed or built. It runs on X: setup.sh does not install
# Qt's Wayland platform (Debian's qt6-wayland), because a second start raises the running window,
# which X allows and Wayland leaves to the compositor, and the tests run it on X. In a Wayland
# session it runs through Xwayland, which the session names in DISPLAY. Where qt6-wayland is
# installed anyway, Qt takes Wayland in a Wayland session, so a compositor that answers is enough
# there. QT_QPA_PLATFORM names the platform outright (offscreen, say, with no display at all), so
# it is left to Qt.
x_status=3
refused=""
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${DISPLAY:-}" ]; then
  refused="$(x_display_lets_in "$DISPLAY")" && x_status=0 || x_status=$?
fi
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ "$x_status" != 0 ] &&
   ! { [ -n "${WAYLAND_DISPLAY:-}" ] && answers_at "$(wayland_socket)" &&
       [ "$(dpkg-query -W -f='${db:Status-Status}' qt6-wayland 2>/dev/null)" = installed ]; }; then
  if [ "$x_status" = 4 ]; then
    echo "DISPLAY=$DISPLAY refused this program (\"${refused:-no reason given}\"): it is another user's display," >&2
    echo "or this one lacks its key (XAUTHORITY, else ~/.Xauthority, as under sudo). Run it as the user whose" >&2
    echo "desktop it is, or give it that user's key; with sudo, from that user's shell:" >&2
    echo "  sudo XAUTHORITY=\"\${XAUTHORITY:-\$HOME/.Xauthority}\" $0" >&2
    exit 1
  elif [ -n "${DISPLAY:-}" ]; then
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

# The temporaries of FILE, as this script and the program name them: ".NAME.~calivo-XXXXXX" beside
# it, six letters or digits, a mark no user's file carries (a user's ".NAME.backup" or
# ".NAME.abcdef" is never taken for one). The names here are short enough that the part taken from
# NAME is never cut to fit the file system's limit. Each writer holds a flock on its temporary for
# as long as it exists, so one that nobody holds was left by a writer that was killed, and goes;
# one that is held is being written, and stays. Links and anything but a regular file are never
# taken for one.
remove_abandoned_temporaries()
{
  local c='[0-9A-Za-z]' t fd
  for t in "${1%/*}/.${1##*/}.~calivo-"$c$c$c$c$c$c; do
    if [ -f "$t" ] && [ ! -L "$t" ] && exec {fd}<"$t"; then
      # Removed while held, and only when the name still leads to the file that was tried.
      if flock -n "$fd" && [ "$t" -ef "/dev/fd/$fd" ]; then rm -f "$t" || true; fi
      exec {fd}<&-
    fi
  done 2>/dev/null
}

# The temporary being written, and the descriptor that holds it: global, so that the clean-up
# removes it whenever the run ends. The shell makes it itself, under a name it has chosen first
# (an exclusive create), so that no signal ever finds a temporary made under a name it does not
# know, as one made by mktemp could be when a signal ends mktemp.
tmp=""
tmp_fd=""

# Makes a temporary for FILE and holds it (see above). A cleaner may take a new temporary for one
# that was left in the instant before it is held; then the name no longer leads to the file held,
# and another is made.
hold_new_temporary()
{
  local file="$1" letters=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz name
  for _ in 1 2 3 4 5 6 7 8; do
    name=""
    for _ in 1 2 3 4 5 6; do name+="${letters:$((RANDOM % 62)):1}"; done
    tmp="${file%/*}/.${file##*/}.~calivo-$name"
    if [ -e "$tmp" ] || [ -L "$tmp" ]; then continue; fi
    set -C
    { exec {tmp_fd}>"$tmp"; } 2>/dev/null || tmp_fd=""
    set +C
    if [ -z "$tmp_fd" ]; then
      # Taken meanwhile, or the folder cannot be written: another name, or the write fails.
      [ -e "$tmp" ] || return 1
      continue
    fi
    if flock -n "$tmp_fd" && [ "$tmp" -ef "/dev/fd/$tmp_fd" ]; then return 0; fi
    exec {tmp_fd}>&-
    tmp_fd=""
  done
  return 1
}

# Removes the temporary this run holds, if any, and lets it go: removed first, so that it is
# never there unheld, and only while its name still leads to the file held.
drop_temporary()
{
  if [ -n "$tmp_fd" ]; then
    if [ "$tmp" -ef "/dev/fd/$tmp_fd" ]; then rm -f "$tmp"; fi
    exec {tmp_fd}>&-
    tmp_fd=""
  fi
}

# Replaces FILE whole with what COMMAND prints: a temporary file beside it, synced, then renamed,
# so that a command or a write that fails leaves the old file as it was. The new file takes the
# permissions and times of REFERENCE when one is named, else the old file's permissions (the usual
# ones for a new file). Usage: replace_file FILE REFERENCE|"" COMMAND [ARG...]
replace_file()
{
  local file="$1" reference="$2"
  shift 2
  remove_abandoned_temporaries "$file"
  if hold_new_temporary "$file" && "$@" >&"$tmp_fd" &&
     if [ -n "$reference" ]; then chmod --reference="$reference" "$tmp" && touch -r "$reference" "$tmp"
     elif [ -e "$file" ]; then chmod --reference="$file" "$tmp"
     else chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$tmp"; fi &&
     sync "$tmp" && mv -f "$tmp" "$file"; then
    drop_temporary
    sync "${file%/*}" 2>/dev/null || true
  else
    drop_temporary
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
    keeping)
      # Ended while the user's file was being kept: it is still in place, and what stands at the
      # kept name (a second name of it, or a whole copy) is this run's.
      rm -f "$kept" ;;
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

# The folder of the simulator's pseudo-terminal links: calivo-link.XXXXXX in $TMPDIR (else /tmp),
# held with a flock on the folder by this script and what it starts (socat, calivo-sim, the
# program), so that one nobody holds any more was left by a run that was killed. Made first and
# only then held: a cleaner may take it for a left one in that instant, so the name is checked
# to lead to the folder held, as for the temporaries above.
link_root="${TMPDIR:-/tmp}"
link_dir=""
link_fd=""
make_link_folder()
{
  for _ in 1 2 3; do
    link_dir="$(mktemp -d "$link_root/calivo-link.XXXXXX")" || return 1
    if { exec {link_fd}<"$link_dir"; } 2>/dev/null; then
      if flock -n "$link_fd" && [ "$link_dir" -ef "/dev/fd/$link_fd" ]; then return 0; fi
      exec {link_fd}<&-
    fi
    link_fd=""
  done
  return 1
}

# Removes the link folders of this user that no run holds (see above): left by a run killed
# before it said which folder was its own, or with what it started already ended.
remove_abandoned_link_folders()
{
  local c='[0-9A-Za-z]' d fd
  for d in "$link_root/calivo-link."$c$c$c$c$c$c; do
    if [ -d "$d" ] && [ ! -L "$d" ] && [ -O "$d" ] && exec {fd}<"$d"; then
      if flock -n "$fd" && [ "$d" -ef "/dev/fd/$fd" ]; then rm -rf "$d" || true; fi
      exec {fd}<&-
    fi
  done 2>/dev/null
}

ini_state=""   # "keeping", then "saved"; or "absent": from when the user's file is being kept
link_started=""
finishing=""
# The run's end, however it comes: the program closed, an error, a signal, the terminal closed.
# Once begun it runs to its end once: every signal is ignored from its first line on (so a second
# signal, or a HUP with the terminal's end, neither stops nor restarts it, and what it runs, a
# rename say, is not ended by one either), and a failed write to a terminal that is gone (EIO, or
# EPIPE) only loses that message.
finish()
{
  local status="$1" p
  trap '' INT TERM HUP QUIT PIPE
  if [ -n "$finishing" ]; then return 0; fi
  finishing=1
  set +e
  # Everything started in the background (the program, socat, calivo-sim), also what was started
  # in the instant before its process id was noted; the CONT wakes one stopped by the terminal.
  for p in $(jobs -p); do kill -TERM "$p" 2>/dev/null; kill -CONT "$p" 2>/dev/null; done
  # Waited for, so that the program cannot write the settings after they are put back, and so
  # that the run's lock is free once this script has ended.
  wait 2>/dev/null
  drop_temporary
  # A temporary of the program's, when it was ended in the middle of a save.
  if [ -n "$ini_state" ]; then remove_abandoned_temporaries "$ini"; fi
  if ! put_back && [ "$status" -eq 0 ]; then status=1; fi
  if [ -n "$link_fd" ]; then
    if [ "$link_dir" -ef "/dev/fd/$link_fd" ]; then rm -rf "$link_dir"; fi
    exec {link_fd}<&-
  fi
  # A link folder made in the instant before its name was known.
  if [ -n "$link_started" ]; then remove_abandoned_link_folders; fi
  trap - EXIT
  exit "$status"
}
trap 'finish $?' EXIT
trap 'finish 130' INT
trap 'finish 143' TERM
trap 'finish 129' HUP
trap 'finish 131' QUIT
trap 'finish 141' PIPE

# One run at a time per build folder: a second one would put back the file the first has kept (as
# a killed run's), start another simulator and lose the user's file. The lock is a flock on the
# build folder itself, which a read-only folder takes too. Its descriptor goes to what this run
# starts (the build, socat, calivo-sim, the program), so it is held for as long as any of them
# runs, also when this script was killed and they were not; the program gives it to nothing it
# starts (a PDF viewer outlives the run).
mkdir -p "$build"
exec {run_lock}<"$build"
if ! flock -n "$run_lock"; then
  exec {run_lock}<&-
  # Only a program that already runs is asked to come forward: one started here, while the other
  # run still builds or starts its own, would take that run's place on the display.
  if [ -x "$bin/calivo" ] && "$bin/calivo" --raise-only >/dev/null 2>&1; then
    echo "Another run of $0 is under way on $build (or what a killed one started there still runs): this one changes nothing and only brought up the program's window." >&2
  else
    echo "Another run of $0 is under way on $build (or what a killed one started there still runs), and no program of it is up yet (it still builds or starts): this one changes nothing and starts nothing." >&2
  fi
  exit 0
fi

# What a killed run left comes first, before packages are looked at and before anything is built,
# so that the user's file is back (or the way to put it back is said) whatever the build does.
if [ -d "$bin" ]; then
  remove_abandoned_temporaries "$ini"
  remove_abandoned_temporaries "$kept"
  put_back_left_over
fi
remove_abandoned_link_folders

if [ "${CALIVO_RUN_SKIP_SETUP:-0}" != 1 ]; then
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCALIVO_TESTS=OFF -DCALIVO_BENCH=OFF
fi

if [ -z "$device" ]; then
  # Kept before anything else starts, so that a folder too full to keep it changes nothing.
  if [ -e "$ini" ] || [ -L "$ini" ]; then
    ini_state=keeping
    if ! { ln -P "$ini" "$kept" 2>/dev/null || replace_file "$kept" "$ini" cat "$ini"; }; then
      echo "Could not keep a copy of $ini beside it (is the folder full or read-only?); nothing was changed." >&2
      exit 1
    fi
    ini_state=saved
  else
    ini_state=absent
    if ! : > "$none"; then
      echo "Could not write in $bin (is the folder full or read-only?); nothing was changed." >&2
      exit 1
    fi
  fi
  link_started=1
  if ! make_link_folder; then
    echo "Could not make a folder for the simulator's links in $link_root." >&2
    exit 1
  fi
  echo "Simulated controllers at addresses 1, 5 and 9 on $link_dir/program (scan 1 to 10)."
  socat pty,raw,echo=0,link="$link_dir/controller" pty,raw,echo=0,link="$link_dir/program" &
  for _ in $(seq 1 50); do [ -e "$link_dir/program" ] && [ -e "$link_dir/controller" ] && break; sleep 0.1; done
  # One controller of each of three families; scan 1 to 10 to find them.
  "$bin/calivo-sim" --device "$link_dir/controller" --slave 1=1150 --slave 5=3715 --slave 9=150 &
  device="$link_dir/program"
  settings="$ini"
else
  # Set for good: a CommServer.ini that is a link (to settings kept elsewhere) is written where it
  # leads, and stays a link, as the program saves it. A run with the simulator replaces the link
  # for the run instead and puts it back, so that what it leads to is never changed.
  if ! settings="$(readlink -f -- "$ini")"; then
    echo "$ini is a link to a folder that does not exist ($(readlink -- "$ini")); nothing was changed." >&2
    exit 1
  fi
fi
replace_file "$settings" "" with_device "$settings" "$device"

# In the background, so that a signal reaches the traps above while the program runs.
"$bin/calivo" &
status=0
wait "$!" || status=$?
exit "$status"
