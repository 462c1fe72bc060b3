#!/usr/bin/env bash
# The cost of watching for the user's absence: the desktop application with a focus period
# running in menu bar mode, pausing while away on (the default: the X server's idle alarms and
# the lock and sleep signals are watched) against off (no watch at all, the program as it was
# before it knew of absence). Whole process tree: CPU from its own CPU time, and context
# switches per second summed thread by thread (the wakeups). Each case runs in a freshly
# started program on a virtual X server with a private session bus
# (tests/desktop/run-desktop-test), alternating, BENCH_ROUNDS times (default 2) for
# BENCH_IDLE_SECONDS each (default 60).
#   bench/away_watch.sh          (PROBE=path/to/tandlet-desktop-probe to measure another build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/probe_run.sh
on_test_desktop "$0"

seconds=${BENCH_IDLE_SECONDS:-60}
rounds=${BENCH_ROUNDS:-2}
settings_dir=$XDG_CONFIG_HOME/app.tandlet.Tandlet

write_settings() { # pauseWhenAway
  mkdir -p "$settings_dir"
  cat >"$settings_dir/settings.json" <<JSON
{
  "autoCheckUpdates": false,
  "awayMinutes": 3,
  "displayMode": "menuBar",
  "focusMinutes": 25,
  "longBreakInterval": 4,
  "longBreakMinutes": 15,
  "notificationsEnabled": true,
  "pauseWhenAway": $1,
  "petOpacity": 100,
  "petSpeed": 50,
  "shortBreakMinutes": 5
}
JSON
}

measure() { # LABEL PAUSE_WHEN_AWAY
  write_settings "$2"
  local err
  err=$(mktemp)
  measure_running_probe "$seconds" "$err"
  echo "$1, $seconds s: CPU ${TREE_CPU_PCT}% of one core, $TREE_SWITCHES context switches/s;" \
    "load average $(cut -d' ' -f1 /proc/loadavg)"
  grep -i 'away' "$err" | sed 's/^/  said: /' || true
  rm -f "$err"
}

for round in $(seq 1 "$rounds"); do
  measure "round $round, timer running, pause when away off" false
  measure "round $round, timer running, pause when away on " true
done
