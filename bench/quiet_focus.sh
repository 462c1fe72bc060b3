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
. bench/lib/probe_run.sh
on_test_desktop "$0"

seconds=${BENCH_IDLE_SECONDS:-60}
rounds=${BENCH_ROUNDS:-2}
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

probe_note() { dunstctl is-paused; }

measure() { # LABEL EXTRA_KEYS
  write_settings "$2"
  measure_running_probe "$seconds"
  echo "$1, $seconds s: CPU ${TREE_CPU_PCT}% of one core, $TREE_SWITCHES context switches/s" \
    "(dunst paused: $PROBE_NOTE; load average $(cut -d' ' -f1 /proc/loadavg))"
}

for _ in $(seq 1 "$rounds"); do
  measure "focus running, today's settings" ""
  measure "focus running, quietFocus + pauseMusic + playSounds" \
    '"quietFocus": true, "pauseMusic": true, "playSounds": true,'
done
