#!/usr/bin/env bash
# An XEmbed tray killed outright (tint2, SIGKILL) while a period runs: the program keeps
# running with its period, and its icon docks again in the next tray that starts. Run through
# run-desktop-test.
#   vanished_tray_test.sh PATH_TO_TANDLET
set -euo pipefail
program=$1
log=$(mktemp)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

. "$(dirname "$0")/checks.sh"
# Waits (bounded, generously for a loaded machine) until the command succeeds.
wait_for() {
  for _ in $(seq 1 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}
start_tray() {
  tint2 >/dev/null 2>&1 &
  tray=$!
  pids+=("$tray")
}
# The icon sits in a tray window of tint2's.
icon_docked() {
  for w in $(xdotool search --class '^tint2$' 2>/dev/null); do
    xwininfo -tree -id "$w" | grep -q '"app.tandlet.Tandlet"' && return 0
  done
  return 1
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# tint2 makes its panel only once a window manager runs.
openbox >/dev/null 2>&1 &
pids+=("$!")
check "window manager running" yes "$(wait_for wm_ready && echo yes || echo no)"
start_tray
check "tray running" yes "$(wait_for xdotool search --class '^tint2$' && echo yes || echo no)"
"$program" 2>"$log" &
pid=$!
pids+=("$pid")
check "icon docked in the tray" yes "$(wait_for icon_docked && echo yes || echo no)"
"$program" --start >/dev/null

kill -9 "$tray"
wait "$tray" 2>/dev/null || true
# The X errors of the vanished windows arrive at once; give them a moment to end the program.
sleep 1
check "still running after the tray was killed" yes "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
status=$("$program" --status 2>/dev/null || true)
check "the period still runs" '"isRunning":true' "$(grep -o '"isRunning":true' <<<"$status" || true)"

start_tray
check "icon docked in the next tray" yes "$(wait_for icon_docked && echo yes || echo no)"
if grep -q "X Window System error" "$log"; then
  echo "FAIL: an X error reached GDK:"
  cat "$log"
  failures=$((failures + 1))
fi
exit "$failures"
