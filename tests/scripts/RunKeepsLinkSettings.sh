#!/usr/bin/env bash
# run.sh with the simulator puts its pseudo-terminal into CommServer.ini only while the run lasts:
# a file there before is there after byte for byte (with its permissions and times), an absent one
# is absent after, whether the program ends or run.sh gets INT, TERM or HUP, and also when the
# folder has filled up meanwhile. A run killed outright leaves the user's file beside it, and the
# next run puts it back first, before any build, unless the file in place was changed since.
# --device sets the Device key of [Modbus_RS232] for good and keeps every other line byte for byte,
# adding a missing file, section or key; either way the file is replaced whole, never written in
# place, through a temporary held while it exists, and one left unheld goes. A start whose folder
# is still read-only cannot put a killed run's leftovers back and says how to, and a start without
# a display that answers and lets it in stops before it installs or builds anything. One run at a
# time per build folder: beside a run under way another one changes nothing and only brings up its
# window.
# Runs run.sh on stand-in build folders (CALIVO_RUN_SKIP_SETUP): a program that records the
# settings it finds and then ends, waits or signals run.sh, and a simulator that only waits. One of
# the folders is a small tmpfs that the program can fill up (mounting it needs root, as CI runs).
# Usage: RunKeepsLinkSettings.sh PATH/TO/run.sh
set -uo pipefail
run_sh="${1:?run.sh}"
work="$(mktemp -d)"
full="$work/full"
trap 'umount "$full/bin" 2>/dev/null; rm -rf "$work"' EXIT
# Background jobs get their own process group and keep SIGINT, as a run started from a terminal.
set -m

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The stand-in program: records the settings file it finds, then (as the environment asks) fills
# its folder, makes it read-only, and ends or sends run.sh a signal.
make_stubs() {
  mkdir -p "$1"
  cat > "$1/calivo" <<'STUB'
#!/bin/sh
here="$(dirname "$0")"
# A start while one runs asks that one to raise its window, and ends, as the program does.
if [ -e "$here/running" ]; then : > "$here/raised"; exit 0; fi
# Asked only to raise a running one, it starts nothing when none runs.
[ "${1:-}" = --raise-only ] && exit 1
cp "$here/CommServer.ini" "$here/seen.ini" 2>/dev/null || : > "$here/seen.ini"
echo $$ > "$here/program.pid"
# Its link settings window saves a device: replacing the file, as the program does, or in place.
case "${STUB_SAVE:-}" in
  rename) printf '[Modbus_RS232]\r\nDevice=/dev/ttyUSB0\r\n' > "$here/saving" && mv -f "$here/saving" "$here/CommServer.ini" ;;
  in-place) printf '[Modbus_RS232]\r\nDevice=/dev/ttyUSB0\r\n' > "$here/CommServer.ini" ;;
esac
if [ -n "${STUB_FILL:-}" ]; then
  cat /dev/zero > "$here/filler" 2>/dev/null
  printf x 2>/dev/null > "$here/filled" && echo "the folder did not fill up" >&2
fi
[ -n "${STUB_READ_ONLY:-}" ] && mount -o remount,ro "$here"
# STUB_UNTIL: its window stays open until that file is there (or a TERM closes it).
if [ -n "${STUB_UNTIL:-}" ]; then
  trap 'rm -f "$here/running"; exit 143' TERM
  : > "$here/running"
fi
[ -n "${STUB_SIGNAL:-}" ] && kill "-$STUB_SIGNAL" "$PPID"
if [ -n "${STUB_UNTIL:-}" ]; then
  while [ ! -e "$STUB_UNTIL" ]; do sleep 0.1; done
  rm -f "$here/running"
  exit 0
fi
[ -z "${STUB_SIGNAL:-}" ] && exit 0
exec sleep 30
STUB
  printf '#!/bin/sh\nexec sleep 30\n' > "$1/calivo-sim"
  chmod +x "$1/calivo" "$1/calivo-sim"
}
make_stubs "$work/build/bin"
full_ok=0
if [ "$(id -u)" -ne 0 ]; then
  echo "NOTE: not root, so the runs on a full folder are left out (they mount a tmpfs)"
elif mkdir -p "$full/bin" && mount -t tmpfs -o size=64k tmpfs "$full/bin"; then
  make_stubs "$full/bin"
  full_ok=1
else
  fail "could not mount a small tmpfs for the runs on a full folder"
fi

# Starts run.sh on the build folder $build in the background (its process id in $pid), printing to
# $out ($work/out unless set).
build="$work/build"
start() {
  rm -f "$build/bin/seen.ini" "$build/bin/program.pid" "$build/bin/filler"
  # Its link folders go into $work, so that those a KILL leaves go with it.
  TMPDIR="$work" CALIVO_BUILD="$build" CALIVO_RUN_SKIP_SETUP=1 QT_QPA_PLATFORM=offscreen "$run_sh" "$@" > "${out:-$work/out}" 2>&1 &
  pid=$!
}
# Waits for the run.sh $pid to end (at most 20 s); its exit status goes to $status.
ended() {
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "run.sh $* did not end"; fi
  wait "$pid" 2>/dev/null
  status=$?
}
# Ends what the run.sh PID started and left running (after a KILL), by its process group, and waits
# until it has: until then it holds the run's lock on the build folder.
end_left_running() {
  kill -TERM -- "-$1" 2>/dev/null
  flock -w 20 "$build" true || fail "what run.sh $1 started did not end"
  rm -f "$build/bin/filler" "$build/bin/filled"
}
# Starts run.sh on $build and waits for it and what it started to end; its exit status goes to
# $status, what it printed to $work/out.
run() {
  start "$@"
  ended "$@"
  end_left_running "$pid"
}
# The user's own settings: CRLF lines, a comment, a key the program does not know.
original=$'; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyUSB3\r\nExtra = kept \r\n'
# Sets the user's file in $bin: absent, or the original with permissions and times of its own.
users_file() {
  rm -f "$bin/CommServer.ini"
  [ "$1" = absent ] && return
  printf '%s' "$original" > "$bin/CommServer.ini"
  chmod 640 "$bin/CommServer.ini"
  touch -d '2001-02-03 04:05:06' "$bin/CommServer.ini"
}
# Checks that the user's file in $bin is as users_file left it.
users_file_kept() {
  if [ "$2" = absent ]; then
    [ ! -e "$bin/CommServer.ini" ] || fail "$1: CommServer.ini left behind: $(cat -v "$bin/CommServer.ini")"
    return
  fi
  cmp -s "$bin/CommServer.ini" <(printf '%s' "$original") ||
    fail "$1: CommServer.ini is not the user's: $(cat -v "$bin/CommServer.ini" 2>&1)"
  [ "$(stat -c '%a %Y' "$bin/CommServer.ini" 2>&1)" = "640 $(date -d '2001-02-03 04:05:06' +%s)" ] ||
    fail "$1: CommServer.ini lost its permissions or times: $(stat -c '%a %y' "$bin/CommServer.ini" 2>&1)"
}

# Each folder: the plain one, then the small tmpfs that the program fills up before it ends.
folders=("$work/build")
[ "$full_ok" = 1 ] && folders+=("$full")
for build in "${folders[@]}"; do
  bin="$build/bin"
  fill=""
  [ "$build" = "$full" ] && fill=1
  for signal in "" INT TERM HUP; do
    case "$signal" in "") expected=0 ;; INT) expected=130 ;; TERM) expected=143 ;; HUP) expected=129 ;; esac
    for before in present absent; do
      what="${signal:-the program ending}${fill:+, the folder full}, $before before"
      users_file "$before"
      STUB_SIGNAL="$signal" STUB_FILL="$fill" run
      # The program saw the user's file with the simulator's device in it, nothing else changed.
      if [ "$before" = present ]; then
        [ "$(sed 's|^Device=.*/program\r$|Device=PTY\r|' "$bin/seen.ini" | cat -v)" = \
          "$(printf '; mine\r\n[Modbus_RS232]\r\nDevice=PTY\r\nExtra = kept \r\n' | cat -v)" ] ||
          fail "$what: the program did not find the simulator's device in the user's file: $(cat -v "$bin/seen.ini")"
      else
        grep -q "/program" "$bin/seen.ini" || fail "$what: the program did not find the simulator's device"
      fi
      ! grep -q "did not fill up" "$work/out" || fail "$what: the program could not fill the folder"
      users_file_kept "$what" "$before"
      [ "$status" = "$expected" ] || fail "$what: run.sh ended with $status, not $expected: $(cat "$work/out")"
      if [ -s "$bin/program.pid" ] && kill -0 "$(cat "$bin/program.pid")" 2>/dev/null; then
        fail "$what: the program was left running"
        kill "$(cat "$bin/program.pid")"
      fi
      leftovers="$(find "$bin" -name '*CommServer.ini.*')"
      [ -z "$leftovers" ] || fail "$what: files left behind: $leftovers"
    done
  done
done

# What the program saves in the file during a run with the simulator goes with the run.
build="$work/build" bin="$work/build/bin"
for save in rename in-place; do
  for signal in "" TERM; do
    what="the program saving by $save${signal:+, then TERM}"
    users_file present
    STUB_SAVE="$save" STUB_SIGNAL="$signal" run
    users_file_kept "$what" present
  done
done

# A folder where nothing can be renamed any more when the run ends: the user's file stays where it
# was kept, and run.sh names it and fails (with the signal's status when a signal ended it).
if [ "$full_ok" = 1 ]; then
  build="$full" bin="$full/bin"
  for signal in "" TERM; do
    what="a folder made read-only during the run${signal:+, then TERM}"
    users_file present
    STUB_READ_ONLY=1 STUB_SIGNAL="$signal" run
    mount -o remount,rw "$bin"
    kept="$(find "$bin" -name '.CommServer.ini.*')"
    expected=1
    [ "$signal" = TERM ] && expected=143
    [ "$status" = "$expected" ] || fail "$what: run.sh ended with $status, not $expected"
    if [ "$(printf '%s' "$kept" | grep -c .)" != 1 ]; then
      fail "$what: not one kept copy of the user's file beside it, but: $kept"
    else
      grep -qF "$kept" "$work/out" || fail "$what: run.sh did not name where the user's file is: $(cat "$work/out")"
      cmp -s "$kept" <(printf '%s' "$original") || fail "$what: the kept copy is not the user's file"
      rm -f "$kept"
    fi
  done
fi

# A start on a folder that is still read-only (after a put-back that failed, or a killed run) cannot
# put the user's file back, or remove what a run wrote where there was none: it says so in its own
# words, with where the file is and the command that does it, changes nothing and fails. Once the
# folder can be written again, the next run puts the file back.
if [ "$full_ok" = 1 ]; then
  build="$full" bin="$full/bin"
  for left in kept none second-name; do
    what="a start on a read-only folder with a killed run's ${left} left"
    case "$left" in
      kept) users_file present; STUB_SIGNAL=KILL run; advice="mv -f $bin/.CommServer.ini.before-run $bin/CommServer.ini" ;;
      none) users_file absent; STUB_SIGNAL=KILL run; advice="rm -f $bin/CommServer.ini $bin/.CommServer.ini.none-before-run" ;;
      # Killed before it wrote the simulator's device: the kept name is a second name of the file.
      second-name) users_file present; ln "$bin/CommServer.ini" "$bin/.CommServer.ini.before-run"
        advice="rm $bin/.CommServer.ini.before-run" ;;
    esac
    cp -p "$bin/CommServer.ini" "$work/in-place" 2>/dev/null || rm -f "$work/in-place"
    mount -o remount,ro "$bin"
    run
    mount -o remount,rw "$bin"
    [ "$status" = 1 ] || fail "$what: run.sh ended with $status, not 1: $(cat "$work/out")"
    grep -qxF "  $advice" "$work/out" || fail "$what: run.sh did not say how to mend it ($advice): $(cat "$work/out")"
    grep -q '^mv:\|^rm:' "$work/out" && fail "$what: run.sh let a command speak for it: $(cat "$work/out")"
    cmp -s "$bin/CommServer.ini" "$work/in-place" || fail "$what: CommServer.ini was changed"
    run
    [ "$status" = 0 ] || fail "$what, then a start on the folder made writable: status $status: $(cat "$work/out")"
    if [ "$left" = none ]; then users_file_kept "$what" absent; else users_file_kept "$what" present; fi
    leftovers="$(find "$bin" -name '*CommServer.ini.*')"
    [ -z "$leftovers" ] || fail "$what: files left behind: $leftovers"
  done
fi

# Without a display that answers the program cannot start: run.sh says so before it installs or
# builds anything (here a stand-in setup.sh beside a copy of run.sh records a call and the settings
# file it finds, makes the build folder, as the real one would, and fails, as a configure that
# fails), so no build folder is made. A display named must answer: a socket nobody listens on is
# one a server left when it died. The program runs on X, so a Wayland session needs Xwayland.
mkdir -p "$work/tree/scripts"
cp "$run_sh" "$work/tree/scripts/run.sh"
printf '#!/bin/sh\necho "$@" > "%s"\ncp "$1/bin/CommServer.ini" "%s" 2>/dev/null\nmkdir -p "$1/bin"\nexit 1\n' \
  "$work/setup-ran" "$work/setup-saw" > "$work/tree/scripts/setup.sh"
chmod +x "$work/tree/scripts/setup.sh"
# A compositor's socket that a server left (bound, nobody listening), and one that answers.
perl -MSocket -e 'socket(S, PF_UNIX, SOCK_STREAM, 0); bind(S, pack_sockaddr_un($ARGV[0])) or die "$!"' "$work/left-socket"
compositor="$(perl -MSocket -e 'socket(S, PF_UNIX, SOCK_STREAM, 0); bind(S, pack_sockaddr_un($ARGV[0])) or die "$!";
  listen(S, 5); if (my $child = fork) { print "$child\n"; exit 0 } close STDOUT; sleep 300' "$work/compositor")"
# Each case: the session's variables, then what run.sh names.
display_cases=(
  "" "No desktop session found"
  "DISPLAY=:159" "DISPLAY=:159"
  "WAYLAND_DISPLAY=calivo-none XDG_RUNTIME_DIR=$work" "WAYLAND_DISPLAY=calivo-none"
  "WAYLAND_DISPLAY=$work/left-socket" "WAYLAND_DISPLAY=$work/left-socket"
  "WAYLAND_DISPLAY=$work/compositor" "Xwayland"
)
for ((i = 0; i < ${#display_cases[@]}; i += 2)); do
  session="${display_cases[i]}" named="${display_cases[i + 1]}"
  what="a start with ${session:-no display}"
  if [ "$named" = Xwayland ] &&
     [ "$(dpkg-query -W -f='${db:Status-Status}' qt6-wayland 2>/dev/null)" = installed ]; then
    echo "NOTE: qt6-wayland is installed, so the program can run on Wayland: $what is left out"
    continue
  fi
  rm -rf "$work/setup-ran" "$work/tree/fresh"
  # shellcheck disable=SC2086 # the case's variables, one word each
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u CALIVO_RUN_SKIP_SETUP $session \
    CALIVO_BUILD="$work/tree/fresh" timeout 20 "$work/tree/scripts/run.sh" > "$work/out" 2>&1
  status=$?
  [ "$status" = 1 ] || fail "$what: run.sh ended with $status, not 1"
  grep -qF "$named" "$work/out" || fail "$what: run.sh did not say so: $(cat "$work/out")"
  [ ! -e "$work/setup-ran" ] || fail "$what: the setup ran first ($(cat "$work/setup-ran"))"
  [ ! -e "$work/tree/fresh" ] || fail "$what: the build folder was made"
done
kill "$compositor"

# A display that answers but refuses the client (an X server that lets in only clients with its
# key, as another user's display, or one's own reached under sudo without the key) stops run.sh
# before it installs or builds anything, saying so; the key the X library would send (the first
# MIT-MAGIC-COOKIE-1 for that display in XAUTHORITY) lets it through, however the display is spelt.
# Writes an authority file: FILE, then entries of FAMILY ADDRESS NUMBER KEY (hex).
authority() {
  local file="$1"
  shift
  perl -e 'while (@ARGV) { my ($family, $address, $number, $key) = splice(@ARGV, 0, 4);
    print pack("n", $family), map { pack("n", length $_) . $_ } $address, $number, "MIT-MAGIC-COOKIE-1", pack("H*", $key) }' \
    "$@" > "$file"
}
if command -v Xvfb > /dev/null; then
  key=0123456789abcdef0123456789abcdef
  other=fedcba9876543210fedcba9876543210
  # The server's key, for any address and display (family 65535).
  authority "$work/server.auth" 65535 "" "" "$key"
  Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp 3> "$work/display-number" 2> "$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 1 100); do [ -s "$work/display-number" ] && break; sleep 0.1; done
  number="$(tr -d '\n' < "$work/display-number")"
  host="$(uname -n)"
  # Local entries (family 256) are keyed by the host name.
  authority "$work/right.auth" 256 "$host" "$((number + 1))" "$other" 256 "$host" "$number" "$key"
  authority "$work/wrong.auth" 256 "$host" "$number" "$other"
  authority "$work/elsewhere.auth" 256 "$host" "$((number + 1))" "$key"
  # Each case: the display as named, the authority file, and whether the display lets run.sh in.
  refusing_cases=(
    ":$number" right.auth in
    ":$number.0" right.auth in
    "unix:$number" right.auth in
    "unix:$number.0" right.auth in
    ":$number" wrong.auth refused
    ":$number" elsewhere.auth refused
    ":$number" none.auth refused
  )
  for ((i = 0; i < ${#refusing_cases[@]}; i += 3)); do
    display="${refusing_cases[i]}" file="${refusing_cases[i + 1]}" expected="${refusing_cases[i + 2]}"
    what="a start on DISPLAY=$display with $file"
    rm -rf "$work/setup-ran" "$work/tree/fresh"
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u CALIVO_RUN_SKIP_SETUP DISPLAY="$display" XAUTHORITY="$work/$file" TMPDIR="$work" \
      CALIVO_BUILD="$work/tree/fresh" timeout 20 "$work/tree/scripts/run.sh" > "$work/out" 2>&1
    status=$?
    [ "$status" = 1 ] || fail "$what: run.sh ended with $status, not 1: $(cat "$work/out")"
    if [ "$expected" = in ]; then
      [ -e "$work/setup-ran" ] || fail "$what: run.sh did not let it in: $(cat "$work/out")"
    else
      grep -qF "DISPLAY=$display refused" "$work/out" || fail "$what: run.sh did not say so: $(cat "$work/out")"
      [ ! -e "$work/setup-ran" ] || fail "$what: the setup ran first ($(cat "$work/setup-ran"))"
      [ ! -e "$work/tree/fresh" ] || fail "$what: the build folder was made"
    fi
  done
  kill "$xvfb"
  wait "$xvfb" 2> /dev/null
else
  echo "NOTE: Xvfb is not installed, so the runs on a display that refuses the client are left out"
fi

# A killed run's file is put back first, before packages are looked at or anything is built, so
# that a build that fails leaves the user's file in place; a folder still read-only stops the run
# there, in run.sh's own words, before any build.
for folder in writable read-only; do
  [ "$folder" = read-only ] && [ "$full_ok" != 1 ] && continue
  what="a start after a killed run, on a $folder folder, with a build that fails"
  build="$work/build" bin="$work/build/bin"
  [ "$folder" = read-only ] && build="$full" bin="$full/bin"
  users_file present
  STUB_SIGNAL=KILL run
  rm -f "$work/setup-ran" "$work/setup-saw"
  [ "$folder" = read-only ] && mount -o remount,ro "$bin"
  env -u CALIVO_RUN_SKIP_SETUP TMPDIR="$work" CALIVO_BUILD="$build" QT_QPA_PLATFORM=offscreen \
    timeout 20 "$work/tree/scripts/run.sh" > "$work/out" 2>&1
  status=$?
  [ "$folder" = read-only ] && mount -o remount,rw "$bin"
  [ "$status" != 0 ] || fail "$what: run.sh ended with 0"
  if [ "$folder" = writable ]; then
    grep -q "is put back now" "$work/out" || fail "$what: run.sh did not say so: $(cat "$work/out")"
    cmp -s "$work/setup-saw" <(printf '%s' "$original") ||
      fail "$what: the build began before the user's file was back: $(cat -v "$work/setup-saw" 2>&1)"
  else
    grep -qF "$bin/.CommServer.ini.before-run" "$work/out" ||
      fail "$what: run.sh did not name where the user's file is: $(cat "$work/out")"
    [ ! -e "$work/setup-ran" ] || fail "$what: the build began"
    run
  fi
  users_file_kept "$what" present
done

# A run killed outright cannot put the file back: it leaves the user's file beside it, and the next
# run puts it back first, whatever that run is. When the file in place was changed since the kill
# (by hand, or by the program run on its own), neither is touched and the next run names both.
build="$work/build" bin="$work/build/bin"
for next in "" --device edited; do
  for before in present absent; do
    what="a run killed, $before before, then a run ${next:-with the simulator}"
    users_file "$before"
    STUB_SIGNAL=KILL run
    grep -q '/program' "$bin/CommServer.ini" 2>/dev/null || fail "$what: the killed run did not set the device"
    case "$next" in
      "")
        run
        users_file_kept "$what" "$before" ;;
      --device)
        run --device /dev/ttyACM7
        if [ "$before" = present ]; then
          cmp -s "$bin/CommServer.ini" <(printf '; mine\r\n[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\nExtra = kept \r\n') ||
            fail "$what: CommServer.ini is $(cat -v "$bin/CommServer.ini")"
        else
          cmp -s "$bin/CommServer.ini" <(printf '[Modbus_RS232]\r\nDevice=/dev/ttyACM7\r\n') ||
            fail "$what: CommServer.ini is $(cat -v "$bin/CommServer.ini")"
        fi ;;
      edited)
        printf 'Baud=9\r\n' >> "$bin/CommServer.ini"
        cp -p "$bin/CommServer.ini" "$work/edited"
        run
        cmp -s "$bin/CommServer.ini" "$work/edited" || fail "$what: the edited file was not kept"
        if [ "$before" = present ]; then
          kept="$(find "$bin" -name '.CommServer.ini.*')"
          [ "$status" = 1 ] || fail "$what: run.sh ended with $status, not 1"
          [ -n "$kept" ] && grep -qF "$kept" "$work/out" || fail "$what: run.sh did not name the user's file: $(cat "$work/out")"
          cmp -s "$kept" <(printf '%s' "$original") || fail "$what: the kept copy is not the user's file"
          [ ! -e "$bin/seen.ini" ] || fail "$what: the program was started"
          rm -f "$kept"
        fi ;;
    esac
    leftovers="$(find "$bin" -name '*CommServer.ini.*')"
    [ -z "$leftovers" ] || fail "$what: files left behind: $leftovers"
  done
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
build="$work/build" bin="$work/build/bin"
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

# A CommServer.ini that is a link to settings kept elsewhere stays a link: --device writes the
# file it leads to, and a run with the simulator leaves that file as it was.
mkdir -p "$work/elsewhere"
for next in "" --device; do
  what="a run ${next:+with --device }on a CommServer.ini that is a link"
  printf '%s' "$original" > "$work/elsewhere/mine.ini"
  rm -f "$bin/CommServer.ini"
  ln -s ../../elsewhere/mine.ini "$bin/CommServer.ini"
  run ${next:+--device /dev/ttyACM7}
  [ "$(readlink "$bin/CommServer.ini")" = ../../elsewhere/mine.ini ] || fail "$what: the link was replaced"
  if [ -n "$next" ]; then
    cmp -s "$work/elsewhere/mine.ini" <(printf '%s' "${device_cases[1]}") ||
      fail "$what: the file it leads to is $(cat -v "$work/elsewhere/mine.ini" | tr '\n' '|')"
  else
    cmp -s "$work/elsewhere/mine.ini" <(printf '%s' "$original") || fail "$what: the file it leads to was changed"
    grep -q 'calivo-link' "$bin/seen.ini" || fail "$what: the program did not find the simulator's device"
  fi
  [ -z "$(find "$bin" "$work/elsewhere" -name '*.ini.*')" ] || fail "$what: files left beside it"
done
rm -f "$bin/CommServer.ini"

# One run at a time per build folder. Beside a run whose program is still open (or that program
# alone, its run.sh killed), another run touches no settings file and starts nothing but the
# program, which raises the running one's window; it says so in one line naming the folder, and
# ends 0, however it was started. The first run's end still puts the user's file back, and once
# all a killed run started has ended, the next run puts it back and says so.
# What the settings files are: their names, inodes, sizes, times, permissions and bytes.
settings_files() {
  find "$bin" -name '*CommServer.ini*' -printf '%f %i %s %T@ %m\n' -exec md5sum {} + | sort
}
build="$work/build" bin="$work/build/bin"
for first in running killed; do
  for second in "" --device; do
    what="a run ${second:+with --device }beside one whose program is open"
    [ "$first" = killed ] && what="$what, its run.sh killed"
    users_file present
    rm -f "$work/closed" "$bin/raised"
    signal=""
    [ "$first" = killed ] && signal=KILL
    out="$work/out-first" STUB_UNTIL="$work/closed" STUB_SIGNAL="$signal" start
    first_pid=$pid
    for _ in $(seq 1 200); do [ -e "$bin/running" ] && break; sleep 0.1; done
    [ -e "$bin/running" ] || fail "$what: the first run's program did not start: $(cat "$work/out-first")"
    if [ "$first" = killed ]; then
      ended
      grep -q "on $work/calivo-link\.[0-9A-Za-z]\{6\}/program" "$work/out-first" ||
        fail "$what: the killed run did not name its link folder as its own: $(cat "$work/out-first")"
    fi
    files="$(settings_files)"
    start ${second:+--device /dev/ttyACM7}
    ended
    [ "$status" = 0 ] || fail "$what: run.sh ended with $status, not 0: $(cat "$work/out")"
    [ "$(grep -c . "$work/out")" = 1 ] && grep -qF "$build" "$work/out" ||
      fail "$what: run.sh did not say so in one line naming the folder: $(cat "$work/out")"
    [ "$(settings_files)" = "$files" ] || fail "$what: the settings files were touched"
    [ -e "$bin/raised" ] || fail "$what: the running program was not asked to raise its window"
    touch "$work/closed"
    if [ "$first" = running ]; then
      pid=$first_pid
      ended
      [ "$status" = 0 ] || fail "$what: the first run ended with $status: $(cat "$work/out-first")"
    else
      end_left_running "$first_pid"
      run
      grep -q "is put back now" "$work/out" || fail "$what: the next run did not put the file back: $(cat "$work/out")"
    fi
    users_file_kept "$what" present
    leftovers="$(find "$bin" -name '*CommServer.ini.*')"
    [ -z "$leftovers" ] || fail "$what: files left behind: $leftovers"
  done
done

# The temporaries of CommServer.ini (.CommServer.ini.~calivo-XXXXXX beside it, as the program names
# its own) are held with a flock while they exist: one nobody holds was left by a writer that was
# killed, and a run removes it; one that is held is being written, and stays, as does anything not
# named so: a user's own .CommServer.ini.backup or .CommServer.ini.abcdef above all. run.sh holds
# its own: a stand-in sync, first in PATH, tries to take them.
# Each case: a name in the bin folder, what it is there, and whether a run leaves it.
temporary_cases=(
  .CommServer.ini.~calivo-a1B2c3 left goes
  ..CommServer.ini.before-run.~calivo-Zz9Yy8 left goes
  .CommServer.ini.~calivo-h0LD1n held stays
  .CommServer.ini.~calivo-a1B2c left stays
  .CommServer.ini.~calivo-a1B2c3d left stays
  .CommServer.ini.~calivo-a1-2c3 left stays
  .CommServer.ini.~calivo-L1nk00 link stays
  .Other.ini.~calivo-a1B2c3 left stays
  .CommServer.ini.backup left stays
  .CommServer.ini.abcdef left stays
  .CommServer.ini.a1B2c3 left stays
  ..CommServer.ini.before-run.Zz9Yy8 left stays
)
mkdir -p "$work/path"
printf '#!/bin/sh\nfor f; do case "$f" in */.CommServer.ini.~calivo-??????)\n  flock -n "$f" true && echo "unheld $f" || echo "held $f";; esac; done >> "%s"\nexec %s "$@"\n' \
  "$work/syncs" "$(command -v sync)" > "$work/path/sync"
chmod +x "$work/path/sync"
build="$work/build" bin="$work/build/bin"
users_file absent
for ((i = 0; i < ${#temporary_cases[@]}; i += 3)); do
  name="${temporary_cases[i]}" kind="${temporary_cases[i + 1]}"
  rm -f "$bin/$name"
  case "$kind" in
    link) echo x > "$work/linked"; ln -s "$work/linked" "$bin/$name" ;;
    *) echo x > "$bin/$name" ;;
  esac
  if [ "$kind" = held ]; then exec {held}<"$bin/$name"; flock "$held"; fi
done
PATH="$work/path:$PATH" run --device /dev/ttyACM7
exec {held}<&-
[ "$status" = 0 ] || fail "a run beside temporaries: run.sh ended with $status: $(cat "$work/out")"
for ((i = 0; i < ${#temporary_cases[@]}; i += 3)); do
  name="${temporary_cases[i]}" kind="${temporary_cases[i + 1]}" left="${temporary_cases[i + 2]}"
  if [ -e "$bin/$name" ] || [ -L "$bin/$name" ]; then
    [ "$left" = stays ] || fail "a run left $name (${kind})"
  else
    [ "$left" = goes ] || fail "a run removed $name (${kind})"
  fi
  rm -f "$bin/$name"
done
grep -q '^held ' "$work/syncs" 2>/dev/null && ! grep -q '^unheld ' "$work/syncs" ||
  fail "run.sh did not hold its temporary: $(cat "$work/syncs" 2>&1)"

[ "$failures" -eq 0 ] && echo "run.sh keeps the link settings" && exit 0
echo "--- last run.sh output"; cat "$work/out"
exit 1
