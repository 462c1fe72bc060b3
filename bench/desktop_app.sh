#!/usr/bin/env bash
# Measures the desktop application on a virtual X server with a private session bus and a
# fresh HOME (tests/desktop/run-desktop-test), each case in a freshly started program:
#   - time from exec until every page loaded at start has rendered, and the whole process
#     tree's PSS (UI, web and network processes) after start;
#   - the cost at rest: CPU of the whole process tree, taken from the tree's own CPU time
#     (so other load on the machine hardly changes it), and context switches per second,
#     summed thread by thread over the interval, in menu bar mode with the timer running
#     (BENCH_IDLE_SECONDS, default 120) and stopped (60 s), and in desktop mode at pet speed
#     100 with the timer running (60 s);
#   - opens of settings.json during a minute at rest (strace -f on the program);
#   - the first open of the settings and activity windows: from the show request until the
#     page has painted its view;
#   - the PSS of the same windows built one web process per view.
# The machine is shared: the load average and the CPU used by everything else during each
# interval are printed with the figures.
#   bench/desktop_app.sh          (PROBE=path/to/tandlet-desktop-probe to measure another build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/probe_run.sh
on_test_desktop "$0"

running_seconds=${BENCH_IDLE_SECONDS:-120}
ticks=$(getconf CLK_TCK)
settings_dir=$XDG_CONFIG_HOME/app.tandlet.Tandlet

pss_mb() {
  local kb=0
  for p in $(tree "$1"); do
    local v
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    kb=$((kb + ${v:-0}))
  done
  awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}'
}
threads() {
  local n=0
  for p in $(tree "$1"); do n=$((n + $(ls /proc/"$p"/task 2>/dev/null | wc -l))); done
  echo "$n"
}
web_processes() {
  local n=0
  for p in $(tree "$1"); do
    case $(cat /proc/"$p"/comm 2>/dev/null) in WebKitWebProces*) n=$((n + 1)) ;; esac
  done
  echo "$n"
}
machine_busy() { # busy jiffies of the whole machine, all cores
  awk '/^cpu / {print $2 + $3 + $4 + $7 + $8}' /proc/stat
}

write_settings() { # display mode, pet speed
  mkdir -p "$settings_dir"
  cat >"$settings_dir/settings.json" <<EOF
{
  "autoCheckUpdates": false,
  "displayMode": "$1",
  "focusMinutes": 25,
  "longBreakInterval": 4,
  "longBreakMinutes": 15,
  "notificationsEnabled": true,
  "petOpacity": 100,
  "petSpeed": $2,
  "shortBreakMinutes": 5
}
EOF
}

# start PROBE_ARGS...: starts the probe, waits for "ready", sets PID, READY_MS, OUT
start() {
  OUT=$(mktemp)
  local t0
  t0=$(date +%s%N)
  "$PROBE" "$@" >"$OUT" 2>/dev/null &
  PID=$!
  for _ in $(seq 1 600); do
    if grep -q '^ready ' "$OUT"; then break; fi
    sleep 0.05
  done
  local t1
  t1=$(awk '/^ready / {print $2; exit}' "$OUT")
  if [ -z "$t1" ]; then
    echo "the start pages did not render within 30 s" >&2
    kill "$PID" 2>/dev/null || true
    exit 1
  fi
  READY_MS=$(((t1 - t0) / 1000000))
  START_CPU=$(awk -v t="$(cpu_ticks "$PID")" -v hz="$ticks" 'BEGIN {printf "%.2f", t / hz}')
}
stop() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  rm -f "$OUT"
}

# at_rest LABEL SECONDS: CPU and context switches of the running probe over SECONDS
at_rest() {
  local c0 m0 c1 m1 sw
  c0=$(cpu_ticks "$PID")
  thread_switches "$PID" >"$OUT.switches0"
  m0=$(machine_busy)
  sleep "$2"
  c1=$(cpu_ticks "$PID")
  thread_switches "$PID" >"$OUT.switches1"
  sw=$(switches_between "$OUT.switches0" "$OUT.switches1")
  rm -f "$OUT.switches0" "$OUT.switches1"
  m1=$(machine_busy)
  awk -v d=$((c1 - c0)) -v sw="$sw" -v other=$((m1 - m0 - (c1 - c0))) -v hz="$ticks" \
    -v s="$2" -v label="$1" -v threads="$(threads "$PID")" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    -v cores="$(nproc)" \
    'BEGIN {printf "%s, %d s: CPU %.2f s (%.3f%% of one core), %.1f context switches/s from %d threads; meanwhile the rest of the machine used %.0f%% of its %d cores, load average %s\n",
            label, s, d / hz, 100 * d / hz / s, sw / s, threads, 100 * other / hz / s / cores, cores, load}'
}

write_settings menuBar 50
start --start-timer
echo "start to every start page rendered: ${READY_MS} ms (CPU spent by then, whole tree: ${START_CPU} s; load average $(cut -d' ' -f1 /proc/loadavg))"
sleep 5
shared_pss=$(pss_mb "$PID")
echo "process-tree PSS after start, shared web process: ${shared_pss} MB ($(web_processes "$PID") web process(es))"
sleep 5
at_rest "menu bar mode, timer running" "$running_seconds"
stop

start --open settings --open activity
for _ in $(seq 1 200); do
  [ "$(grep -c '^opened ' "$OUT")" -ge 2 ] && break
  sleep 0.05
done
for label in settings activity; do
  opened=$(awk -v l="$label" '$1 == "opened" && $2 == l {print $3}' "$OUT")
  echo "first open of the $label window until its page painted: ${opened:-not measured (this probe cannot open windows)} ms"
done
stop

write_settings menuBar 50
start
sleep 10
at_rest "menu bar mode, timer stopped" 60
if command -v strace >/dev/null; then
  trace=$(mktemp)
  strace -f -qq -e trace=open,openat,openat2 -e signal=none -o "$trace" -p "$PID" &
  tracer=$!
  sleep 60
  kill "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  echo "settings.json opened during a minute at rest (strace -f): $(grep -c 'settings\.json' "$trace" || true) times"
  rm -f "$trace"
else
  echo "settings.json opens not counted: strace is not installed"
fi
stop

write_settings desktop 100
start --start-timer
sleep 10
at_rest "desktop mode at pet speed 100, timer running" 60
stop

write_settings menuBar 50
start --one-process-per-view
sleep 5
separate_pss=$(pss_mb "$PID")
echo "process-tree PSS, one web process per view: ${separate_pss} MB ($(web_processes "$PID") web process(es))"
stop
awk -v a="$shared_pss" -v b="$separate_pss" 'BEGIN {printf "shared / separate: %.2f\n", a / b}'
