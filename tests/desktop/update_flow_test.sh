#!/usr/bin/env bash
# Runs the update flow test through RESTART NOW: the test program replaces itself with a
# fresh image of its own file, which starts the application again and writes the mark.
#   update_flow_test.sh PATH_TO_DESKTOP_UPDATE_TESTS
set -uo pipefail
mark=$(mktemp)
trap 'rm -f "$mark"' EXIT
rm -f "$mark"
UPDATE_FLOW_RESTART_MARK=$mark "$1"
status=$?
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if [ "$(cat "$mark" 2>/dev/null)" != "restarted" ]; then
  echo "FAIL: the program did not come back after RESTART NOW: $(cat "$mark" 2>/dev/null || echo 'no mark')"
  exit 1
fi
echo "ok: restarted after RESTART NOW"
