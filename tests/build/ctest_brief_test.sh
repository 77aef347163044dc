#!/usr/bin/env bash
# scripts/ctest-brief on a project of three tests (one passes, one fails, one runs out of time):
# the failures' whole output and ctest's summary are printed, the progress lines and the passing
# test's output are not, and it exits as ctest does.
# Usage: ctest_brief_test.sh REPOSITORY SCRATCH_DIR
set -uo pipefail
repo=$1
scratch=$2
rm -rf "$scratch"
cmake -S "$repo/tests/build/ctest_project" -B "$scratch" >/dev/null || exit 1
out=$("$repo/scripts/ctest-brief" "$scratch" -j 3)
status=$?
problems=0
must() {
  grep -q -F -- "$1" <<<"$out" || { echo "missing: $1"; problems=1; }
}
must_not() {
  if grep -q -E -- "$1" <<<"$out"; then echo "should not be there: $1"; problems=1; fi
}
[ $status -ne 0 ] || { echo "exit status 0 with failed tests"; problems=1; }
must "first line of the failure"
must "last line of the failure"
must "waiting for nothing"
must "33% tests passed, 2 tests failed out of 3"
must "The following tests FAILED:"
must_not "output of the passing test"
must_not "Start +[0-9]+: "
must_not "Test +#[0-9]+: passes "
[ -s "$scratch/test-logs/ctest.log" ] || { echo "no full log kept"; problems=1; }
if [ $problems -ne 0 ]; then
  echo "--- what ctest-brief printed ---"
  echo "$out"
  exit 1
fi
rm -rf "$scratch"
