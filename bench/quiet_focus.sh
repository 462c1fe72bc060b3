#!/usr/bin/env bash
# The cost of a quiet focus period: the whole process tree's CPU and context switches per
# second with a focus period running in menu bar mode, today's settings against the same
# settings with Do Not Disturb, music pausing and the chime on. dunst serves notifications
# (so the switch is real and turned on) and a private dconf is not needed. Runs alternate,
# each in a freshly started program (bench/desktop_app.sh's probe), on a virtual X server
# with a private session bus and a fresh HOME (tests/desktop/run-desktop-test).
#   bench/quiet_focus.sh          (BENCH_IDLE_SECONDS per run, default 60; BENCH_ROUNDS, 2)
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PROBE:-build/bench/desktop/tandlet-desktop-probe}
if [ ! -x "$probe" ]; then
  echo "quiet_focus.sh: $probe is not built; skipped" >&2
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

write_settings() { # "" or the extra keys
  mkdir -p "$settings_dir"
  cat >"$settings_dir/settings.json" <<JSON
{
  "autoCheckUpdates": false,
  "displayMode": "menuBar",
  "focusMinutes": 25,
  "longBreakInterval": 4,
  "longBreakMinutes": 15,
  "notificationsEnabled": true,
  "petOpacity": 100,
  "petSpeed": 50,
  $1
  "shortBreakMinutes": 5
}
JSON
}

dunst >/dev/null 2>&1 &
dunst_pid=$!
trap 'kill $dunst_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ "$(dunstctl is-paused 2>/dev/null)" = false ] && break
  sleep 0.1
done

measure() { # LABEL EXTRA_KEYS
  write_settings "$2"
  local out pid
  out=$(mktemp)
  "$PROBE" --start-timer >"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 600); do grep -q '^ready ' "$out" && break; sleep 0.05; done
  sleep 10
  local c0 c1 sw
  c0=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s0"
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s1"
  sw=$(switches_between "$out.s0" "$out.s1")
  rm -f "$out.s0" "$out.s1"
  awk -v d=$((c1 - c0)) -v sw="$sw" -v hz="$ticks" -v s="$seconds" -v label="$1" \
    -v dnd="$(dunstctl is-paused)" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN {printf "%s, %d s: CPU %.3f%% of one core, %.1f context switches/s (dunst paused: %s; load average %s)\n",
            label, s, 100 * d / hz / s, sw / s, dnd, load}'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
}

for _ in $(seq 1 "$rounds"); do
  measure "focus running, today's settings" ""
  measure "focus running, quietFocus + pauseMusic + playSounds" \
    '"quietFocus": true, "pauseMusic": true, "playSounds": true,'
done
