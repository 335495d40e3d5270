#!/usr/bin/env bash
# The README's try-out of the Ethernet plug-in, pasted as a user pastes it: against the simulator
# it prints the 8 data bytes and ends; with its port held by another program it gives up within
# a few seconds and names the port, never waiting for ever.
# Usage: EthlinkTryOut.sh PATH/TO/README.md BIN_DIR
set -uo pipefail
readme="${1:?README.md}"
bin="$(cd "${2:?bin folder}" && pwd)"
work="$(mktemp -d)"
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
# The block names the test build's folder, as the README's test command leaves it.
mkdir -p "$work/build/test"
ln -s "$bin" "$work/build/test/bin"
awk '/^or a read against the simulator/ { inside = 1; next }
     inside && /^    / { sub(/^    /, ""); print; next }
     inside && NF { exit }' "$readme" > "$work/block.sh"
grep -q "calivo-sim --tcp 1502" "$work/block.sh" || { echo "FAIL: no try-out block in $readme"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the block in the work folder (at most 30 s); its output in $work/out.
paste_block() {
  (cd "$work" && timeout 30 bash block.sh > out 2>&1)
  local rc=$?
  [ "$rc" -eq 124 ] && fail "$1: the block did not end within 30 s"
}

paste_block "a free port"
grep -qE '^[0-9A-F]{16}$' "$work/out" || fail "a free port: no 8 data bytes in hex: $(cat "$work/out")"
grep -q "not listening" "$work/out" && fail "a free port: the block gave up: $(cat "$work/out")"

# Another program holds the port: a simulator of its own, which answers the block's read.
"$bin/calivo-sim" --tcp 1502 --slave 1=1150 > "$work/holder.out" 2>&1 &
holder=$!
for _ in $(seq 1 50); do grep -qs ready "$work/holder.out" && break; sleep 0.1; done
grep -qs ready "$work/holder.out" || { echo "FAIL: port 1502 is in use here already"; exit 1; }
start=$(date +%s)
paste_block "a port in use"
[ $(( $(date +%s) - start )) -le 15 ] || fail "a port in use: the block took more than 15 s"
grep -q "port 1502" "$work/out" || fail "a port in use: no message names the port: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "ok"
exit "$failures"
