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
probe=${PROBE:-build/bench/desktop/tandlet-desktop-probe}
if [ ! -x "$probe" ]; then
  echo "away_watch.sh: $probe is not built; skipped" >&2
  exit 0
fi
if [ -z "${TANDLET_BENCH_INNER:-}" ]; then
  exec env TANDLET_BENCH_INNER=1 PROBE="$(realpath "$probe")" tests/desktop/run-desktop-test \
    "${TMPDIR:-/tmp}/tandlet-bench" "$0"
fi
. bench/lib/process_tree.sh

seconds=${BENCH_IDLE_SECONDS:-60}
rounds=${BENCH_ROUNDS:-2}
ticks=$(getconf CLK_TCK)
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
  local out
  out=$(mktemp)
  "$PROBE" --start-timer >"$out" 2>"$out.err" &
  local pid=$!
  for _ in $(seq 1 600); do
    grep -q '^ready ' "$out" && break
    sleep 0.05
  done
  sleep 10
  local c0 c1 sw
  c0=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s0"
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s1"
  sw=$(switches_between "$out.s0" "$out.s1")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v d=$((c1 - c0)) -v sw="$sw" -v hz="$ticks" -v s="$seconds" -v label="$1" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN {printf "%s, %d s: CPU %.2f s (%.3f%% of one core), %.2f context switches/s; load average %s\n",
            label, s, d / hz, 100 * d / hz / s, sw / s, load}'
  grep -i 'away' "$out.err" | sed 's/^/  said: /' || true
  rm -f "$out" "$out.err" "$out.s0" "$out.s1"
}

for round in $(seq 1 "$rounds"); do
  measure "round $round, timer running, pause when away off" false
  measure "round $round, timer running, pause when away on " true
done
