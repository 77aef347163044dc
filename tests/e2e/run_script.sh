#!/usr/bin/env bash
# Runs one end-to-end script against the built app in a fresh data folder, as a user would run
# it. A script states what the log must show in comment lines "# expect-log: TEXT"; options for
# the app go in a line "# args: ...".
set -uo pipefail
bin=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
args=$(sed -n 's/^# args: //p' "$script")
# shellcheck disable=SC2086
(cd "$dir" && "$bin" --headless --data-dir "$dir/data" $args --script "$script") 2> "$dir/log"
status=$?
if [ $status -ne 0 ]; then
  echo "app exited with $status"; cat "$dir/log"; exit 1
fi
failed=0
while IFS= read -r want; do
  if ! grep -qF -- "$want" "$dir/log"; then
    echo "log lacks: $want"; failed=1
  fi
done < <(sed -n 's/^# expect-log: //p' "$script")
[ $failed -eq 0 ] || { echo "--- log ---"; cat "$dir/log"; }
exit $failed
