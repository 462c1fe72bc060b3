#!/usr/bin/env bash
# The pages' web process runs inside bubblewrap where a sandbox can start, and where it
# cannot (bwrap failing, as with user namespaces switched off or in a container that forbids
# them) the program says so once and the pages still show. Run through run-desktop-test.
#   sandbox_test.sh PATH_TO_TANDLET
set -euo pipefail
program=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# WebKit's own switch would hide what the program decides.
unset WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS

. "$(dirname "$0")/checks.sh"

# Starts the program, waits for the timer window (no tray host here: it opens
# as a window once its page has loaded) and checks that its page drew something.
run_program() { # name, with PATH as the program should see it
  "$program" 2>"$work/$1.log" &
  pid=$!
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name '^Tandlet Timer$' >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local id
  id=$(xdotool search --onlyvisible --name '^Tandlet Timer$' 2>/dev/null | head -n1 || true)
  check "$1: the timer window shows" yes "$([ -n "$id" ] && echo yes || echo no)"
  if [ -n "$id" ]; then
    # The view shows once the page has loaded; it has painted a moment later.
    colours=0
    for _ in $(seq 1 50); do
      import -window "$id" "$work/$1.png"
      colours=$(convert "$work/$1.png" -format %k info:)
      [ "$colours" -gt 8 ] && break
      sleep 0.2
    done
    check "$1: the page drew (more than 8 colours)" yes "$([ "$colours" -gt 8 ] && echo yes || echo no)"
  fi
  children=$(ps -o comm= --ppid "$pid" | sort | tr '\n' ' ')
  echo "$1: children: $children"
}

stop_program() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# Where bubblewrap works, the web process is its child and nothing is said.
if bwrap --unshare-all --die-with-parent --ro-bind / / true 2>/dev/null; then
  run_program sandboxed
  check "sandboxed: the web process runs in bubblewrap" yes \
    "$(grep -q bwrap <<<"$children" && ! grep -q WebKitWebProces <<<"$children" && echo yes || echo no)"
  check "sandboxed: nothing said about it" 0 "$(grep -c "sandbox" "$work/sandboxed.log" || true)"
  stop_program
else
  echo "skipped: bubblewrap cannot make a sandbox on this machine"
fi

# A bwrap that cannot make namespaces.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "bwrap: No permissions to create new namespace" >&2\nexit 1\n' \
  >"$work/bin/bwrap"
chmod +x "$work/bin/bwrap"
PATH=$work/bin:$PATH run_program unsandboxed
check "unsandboxed: the web process runs directly" yes \
  "$(grep -q WebKitWebProces <<<"$children" && ! grep -q bwrap <<<"$children" && echo yes || echo no)"
check "unsandboxed: said once" 1 "$(grep -c "pages run without WebKit's sandbox" "$work/unsandboxed.log" || true)"
check "unsandboxed: with bwrap's reason" 1 \
  "$(grep -c "No permissions to create new namespace" "$work/unsandboxed.log" || true)"
check "unsandboxed: still running" yes "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
stop_program
exit "$failures"
