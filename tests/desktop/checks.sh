# The shell desktop tests' one assertion: `check WHAT EXPECTED ACTUAL` prints ok or FAIL and
# counts the failures in $failures, which the test ends with. Sourced, not run.
failures=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
