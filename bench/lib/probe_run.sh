# Shell functions that run the desktop probe (bench/desktop/desktop_probe.cpp) for the bench
# scripts and measure its whole process tree. Source it; it runs nothing by itself.
. bench/lib/process_tree.sh

# on_test_desktop SCRIPT: with the probe built, runs SCRIPT again, once, on a virtual X server
# with a private session bus and a fresh HOME (tests/desktop/run-desktop-test), with PROBE set
# to the probe's absolute path; without it, says so and ends the script successfully.
on_test_desktop() {
  local probe=${PROBE:-build/bench/desktop/tandlet-desktop-probe}
  if [ ! -x "$probe" ]; then
    echo "$(basename "$1"): $probe is not built; skipped" >&2
    exit 0
  fi
  [ -n "${TANDLET_BENCH_INNER:-}" ] && return 0
  exec env TANDLET_BENCH_INNER=1 PROBE="$(realpath "$probe")" tests/desktop/run-desktop-test \
    "${TMPDIR:-/tmp}/tandlet-bench" "$1"
}

# measure_running_probe SECONDS [STDERR_FILE]: starts "$PROBE --start-timer", waits until its
# pages are ready and 10 s more, then measures its process tree for SECONDS and ends it. Sets
# TREE_CPU_PCT (of one core) and TREE_SWITCHES (context switches per second, summed thread by
# thread). A caller's `probe_note` function, when defined, runs just before the probe ends;
# what it prints is kept in PROBE_NOTE.
measure_running_probe() {
  local seconds=$1 err=${2:-/dev/null} out pid c0 c1 sw
  out=$(mktemp)
  "$PROBE" --start-timer >"$out" 2>"$err" &
  pid=$!
  for _ in $(seq 1 600); do grep -q '^ready ' "$out" && break; sleep 0.05; done
  sleep 10
  c0=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s0"
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  thread_switches "$pid" >"$out.s1"
  sw=$(switches_between "$out.s0" "$out.s1")
  PROBE_NOTE=$(if declare -F probe_note >/dev/null; then probe_note; fi)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out" "$out.s0" "$out.s1"
  read -r TREE_CPU_PCT TREE_SWITCHES < <(awk -v d=$((c1 - c0)) -v sw="$sw" \
    -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN {printf "%.3f %.2f\n", 100 * d / hz / s, sw / s}')
}
