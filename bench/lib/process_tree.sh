# Shell functions that measure a process and all its descendants, for the bench scripts.
# Source it; it runs nothing by itself.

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
cpu_ticks() { # user + system time of every process of the tree
  local t=0
  for p in $(tree "$1"); do
    local v
    v=$(awk '{print $14 + $15}' /proc/"$p"/stat 2>/dev/null || echo 0)
    t=$((t + ${v:-0}))
  done
  echo "$t"
}
thread_switches() { # "tid count" for every thread of the tree: voluntary and involuntary switches
  for p in $(tree "$1"); do
    for task in /proc/"$p"/task/*; do
      awk -v tid="${task##*/}" '/ctxt_switches/ {s += $2} END {if (NR) print tid, s}' \
        "$task"/status 2>/dev/null || true
    done
  done | LC_ALL=C sort
}
switches_between() { # FILE0 FILE1: switches made in between by the threads alive at the end
  # (a thread that ended in between takes its count with it; a new one counts whole)
  LC_ALL=C join -a 2 -o 0,1.2,2.2 -e 0 "$1" "$2" | awk '{s += $3 - $2} END {print s + 0}'
}
