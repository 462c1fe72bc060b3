#!/usr/bin/env bash
# Measures the desktop application on a virtual X server: time from exec until every start
# page has rendered, whole-process-tree PSS (UI, web and network processes) with the four
# start windows loaded, CPU seconds over an idle minute with the timer running, and the PSS
# of the same windows built one web process per view.
#   bench/desktop_app.sh            (BENCH_IDLE_SECONDS=60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PROBE:-build/bench/desktop/tandlet-desktop-probe}
if [ ! -x "$probe" ]; then
  echo "desktop_app.sh: $probe is not built; skipped" >&2
  exit 0
fi
if [ -z "${TANDLET_BENCH_INNER:-}" ]; then
  exec env TANDLET_BENCH_INNER=1 PROBE="$probe" tests/desktop/run-desktop-test \
    "${TMPDIR:-/tmp}/tandlet-bench" "$0"
fi

idle=${BENCH_IDLE_SECONDS:-60}
ticks=$(getconf CLK_TCK)

tree() { # a process and all its descendants
  local all=("$1") queue=("$1")
  while [ ${#queue[@]} -gt 0 ]; do
    local p=${queue[0]}
    queue=("${queue[@]:1}")
    for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do
      all+=("$child")
      queue+=("$child")
    done
  done
  echo "${all[@]}"
}
pss_mb() {
  local kb=0
  for p in $(tree "$1"); do
    local v
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    kb=$((kb + ${v:-0}))
  done
  awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}'
}
cpu_ticks() {
  local t=0
  for p in $(tree "$1"); do
    local v
    v=$(awk '{print $14 + $15}' /proc/"$p"/stat 2>/dev/null || echo 0)
    t=$((t + ${v:-0}))
  done
  echo "$t"
}
web_processes() {
  local n=0
  for p in $(tree "$1"); do
    case $(cat /proc/"$p"/comm 2>/dev/null) in WebKitWebProces*) n=$((n + 1)) ;; esac
  done
  echo "$n"
}

# start PROBE_ARGS...: starts the probe, waits for "ready", sets PID and READY_MS
start() {
  out=$(mktemp)
  local t0
  t0=$(date +%s%N)
  "$probe" "$@" >"$out" 2>/dev/null &
  PID=$!
  for _ in $(seq 1 600); do
    if grep -q '^ready ' "$out"; then break; fi
    sleep 0.05
  done
  local t1
  t1=$(awk '/^ready / {print $2; exit}' "$out")
  rm -f "$out"
  if [ -z "$t1" ]; then
    echo "the start pages did not render within 30 s" >&2
    kill "$PID" 2>/dev/null || true
    exit 1
  fi
  READY_MS=$(( (t1 - t0) / 1000000 ))
  START_CPU=$(awk -v t="$(cpu_ticks "$PID")" -v hz="$ticks" 'BEGIN {printf "%.2f", t / hz}')
}
stop() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
}

start --start-timer
echo "start to every start page rendered: ${READY_MS} ms (CPU spent by then, whole tree: ${START_CPU} s; load average $(cut -d' ' -f1 /proc/loadavg))"
sleep 3
shared_pss=$(pss_mb "$PID")
echo "process-tree PSS, shared web process: ${shared_pss} MB ($(web_processes "$PID") web process(es))"
c0=$(cpu_ticks "$PID")
sleep "$idle"
c1=$(cpu_ticks "$PID")
awk -v d=$((c1 - c0)) -v hz="$ticks" -v s="$idle" \
  'BEGIN {printf "CPU over %d s idle, timer running: %.2f s (%.2f%% of one core)\n", s, d / hz, 100 * d / hz / s}'
stop

start --one-process-per-view
sleep 3
separate_pss=$(pss_mb "$PID")
echo "process-tree PSS, one web process per view: ${separate_pss} MB ($(web_processes "$PID") web process(es))"
stop
awk -v a="$shared_pss" -v b="$separate_pss" 'BEGIN {printf "shared / separate: %.2f\n", a / b}'
