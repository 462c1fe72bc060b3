#!/usr/bin/env bash
# Without any display the program says so, points to xvfb-run, and ends non-zero.
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: exit status 0 without a display"
  exit 1
fi
if ! grep -q "no display" <<<"$out" || ! grep -q "xvfb-run" <<<"$out"; then
  echo "FAIL: unexpected message: $out"
  exit 1
fi
echo "ok: status $status, message: $out"
