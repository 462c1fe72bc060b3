#!/usr/bin/env bash
# The real program on the test display: its four start windows exist, hidden, with their
# titles and sizes, the timer shows as a window (there is no tray host), and it keeps
# running. Run through run-desktop-test.
#   program_test.sh PATH_TO_TANDLET
set -euo pipefail
program=$1
log=$(mktemp)
# The usual umask: what the program makes must still be private.
umask 022
"$program" 2>"$log" &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

. "$(dirname "$0")/checks.sh"

# Wait (bounded) until the last start window exists.
for _ in $(seq 1 200); do
  if xdotool search --name '^Tandlet Activity$' >/dev/null 2>&1; then break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done

for row in "Tandlet Pet:120x120" "Tandlet Notch:240x64" "Tandlet Settings:440x660" \
           "Tandlet Activity:680x850"; do
  title=${row%%:*}
  size=${row##*:}
  ids=$(xdotool search --name "^${title}\$" 2>/dev/null || true)
  check "$title exists once" 1 "$(printf '%s\n' $ids | grep -c .)"
  id=$(printf '%s\n' $ids | head -n1)
  [ -n "$id" ] || continue
  info=$(xwininfo -id "$id")
  check "$title hidden" IsUnMapped "$(awk '/Map State:/ {print $3}' <<<"$info")"
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  check "$title size" "$size" "${w}x${h}"
done
check "no window Tandlet Update" "" "$(xdotool search --name '^Tandlet Update$' 2>/dev/null || true)"
# No tray host on the test display and bus: the timer opens as a window instead.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name '^Tandlet Timer$' >/dev/null 2>&1 && break
  sleep 0.1
done
check "Tandlet Timer shown as a window" 1 \
  "$(xdotool search --onlyvisible --name '^Tandlet Timer$' 2>/dev/null | grep -c .)"

# The pages' storage is the user's alone.
for dir in "$XDG_DATA_HOME/app.tandlet.Tandlet" "$XDG_DATA_HOME/app.tandlet.Tandlet/webkit" \
           "$XDG_CACHE_HOME/app.tandlet.Tandlet/webkit"; do
  check "$dir private" 700 "$(stat -c %a "$dir" 2>/dev/null || echo missing)"
done

check "still running" yes "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
if ! kill -0 "$pid" 2>/dev/null; then
  # Say how it ended and what it said, so that a failure here can be understood afterwards.
  status=0
  wait "$pid" || status=$?
  echo "the program ended with status $status; it wrote:"
  cat "$log"
fi
if grep -q "fatal" "$log"; then
  echo "FAIL: fatal start-up error:"
  cat "$log"
  failures=$((failures + 1))
fi
exit "$failures"
