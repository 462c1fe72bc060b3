#!/usr/bin/env bash
# Measures the desktop pet on a virtual X server (tests/desktop/run-desktop-test): the
# program in desktop mode at pet speed 0 with the timer stopped, and at speeds 50 and 100
# with the timer running and the countdown shown, each in a freshly started program, and
# first the program without the desktop pet (its share is the difference); and,
# in the same run, bench/desktop/shaped-copy-baseline at each speed's frame interval: a tiny
# Xlib program that copies a kept 120 x 120 shaped pixmap per frame, the least any desktop
# pet does. For each: CPU of the program's own process (its web processes idle and are
# left out) from its CPU time, and wakeups per second (voluntary context switches, summed
# over its threads, those that began or ended meanwhile counted while they ran). A published figure for an X11 desktop pet that animates all the time
# is 0.14-0.16 % of a core with 18 wakeups/s.
#   bench/desktop_pet.sh      (PROBE=path/to/tandlet-desktop-probe to measure another build;
#                              BENCH_PET_SECONDS, default 60, per case)
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PROBE:-build/bench/desktop/tandlet-desktop-probe}
baseline=${BASELINE:-build/bench/desktop/shaped-copy-baseline}
if [ ! -x "$probe" ] || [ ! -x "$baseline" ]; then
  echo "desktop_pet.sh: $probe or $baseline is not built; skipped" >&2
  exit 0
fi
if [ -z "${TANDLET_BENCH_INNER:-}" ]; then
  exec env TANDLET_BENCH_INNER=1 PROBE="$(realpath "$probe")" BASELINE="$(realpath "$baseline")" \
    tests/desktop/run-desktop-test "${TMPDIR:-/tmp}/tandlet-bench" "$0"
fi

seconds=${BENCH_PET_SECONDS:-60}
ticks=$(getconf CLK_TCK)
settings_dir=$XDG_CONFIG_HOME/app.tandlet.Tandlet

cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
threads() { # "thread-id voluntary-context-switches" for every thread of the process
  for status in /proc/"$1"/task/*/status; do
    awk '/^Pid:/ {p = $2} /^voluntary_ctxt_switches/ {print p, $2}' "$status" 2>/dev/null
  done | sort
}
wakeups_since() { # PID FILE: wakeups of every thread since the threads in FILE were read; a
  # thread that began since counts from zero, one that ended since is left out
  threads "$1" | join -a 1 - "$2" | awk '{s += $2 - ($3 == "" ? 0 : $3)} END {print s + 0}'
}

write_settings() { # PET_SPEED [DISPLAY_MODE]
  mkdir -p "$settings_dir"
  cat >"$settings_dir/settings.json" <<JSON
{
  "autoCheckUpdates": false,
  "displayMode": "${2:-desktop}",
  "focusMinutes": 25,
  "longBreakInterval": 4,
  "longBreakMinutes": 15,
  "notificationsEnabled": true,
  "petOpacity": 100,
  "petSpeed": $1,
  "shortBreakMinutes": 5,
  "showDesktopPetCountdown": true
}
JSON
}

# measure LABEL PID: prints and sets CPU_PCT and WAKEUPS over the interval
measure() {
  local c0 c1 w before
  before=$(mktemp)
  c0=$(cpu_ticks "$2")
  threads "$2" >"$before"
  sleep "$seconds"
  c1=$(cpu_ticks "$2")
  w=$(wakeups_since "$2" "$before")
  rm -f "$before"
  CPU_PCT=$(awk -v d=$((c1 - c0)) -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.3f", 100 * d / hz / s}')
  WAKEUPS=$(awk -v d="$w" -v s="$seconds" 'BEGIN {printf "%.1f", d / s}')
  echo "$1, $seconds s: CPU ${CPU_PCT}% of one core, ${WAKEUPS} wakeups/s (load average $(cut -d' ' -f1 /proc/loadavg))"
}

run_probe() { # SPEED [--start-timer] LABEL [DISPLAY_MODE]
  write_settings "$1" "${4:-}"
  local out
  out=$(mktemp)
  "$PROBE" ${2:-} >"$out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 600); do
    grep -q '^ready ' "$out" && break
    sleep 0.05
  done
  sleep 10
  measure "$3" "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
}

run_baseline() { # INTERVAL_MS LABEL
  "$BASELINE" "$1" &
  local pid=$!
  sleep 2
  measure "$2" "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

ratio() { # PET_CPU PET_WAKEUPS BASE_CPU BASE_WAKEUPS LABEL
  awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" -v l="$5" 'BEGIN {
    printf "%s: CPU %.1fx the baseline, %.1fx 0.15 %%; wakeups %.1fx the baseline, %.1fx 18/s\n",
      l, (c > 0 ? a / c : 0), a / 0.15, (d > 0 ? b / d : 0), b / 18 }'
}

# What the program costs without the desktop pet (the pet in the tray), for the pet's share.
run_probe 0 "" "no desktop pet (tray only), timer stopped" menuBar

for speed in 0 50 100; do
  interval=$((260 - 9 * speed / 5))
  if [ "$speed" = 0 ]; then
    run_probe 0 "" "desktop pet, speed 0, timer stopped"
  else
    run_probe "$speed" --start-timer "desktop pet, speed $speed, timer running, countdown shown"
  fi
  pet_cpu=$CPU_PCT pet_wakeups=$WAKEUPS
  run_baseline "$interval" "baseline: shaped pixmap copy every $interval ms"
  ratio "$pet_cpu" "$pet_wakeups" "$CPU_PCT" "$WAKEUPS" "speed $speed"
done
