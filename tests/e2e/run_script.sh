#!/usr/bin/env bash
# Runs one end-to-end script against the built app in a fresh data folder, as a user would run
# it. Beside the script, NAME.ini (if present) is put in place as the settings store first. In
# the script, a line "# args: ARGS" adds launch options, and every "# expect-log: TEXT" line
# must appear in the app's log.
set -uo pipefail
bin=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data"
seed="${script%.script}.ini"
if [ -f "$seed" ]; then cp "$seed" "$dir/data/game-data.ini"; fi
read -r -a extra <<< "$(sed -n 's/^# args: //p' "$script" | head -n 1)"
(cd "$dir" && "$bin" --headless --data-dir "$dir/data" "${extra[@]}" --script "$script") \
  2> "$dir/log"
status=$?
if [ $status -ne 0 ]; then
  echo "app exited with $status"; cat "$dir/log"; exit 1
fi
failed=0
while IFS= read -r want; do
  if ! grep -qF -- "$want" "$dir/log"; then
    echo "not in the log: $want"; failed=1
  fi
done < <(sed -n 's/^# expect-log: //p' "$script")
[ $failed -eq 0 ] || { echo "--- log ---"; cat "$dir/log"; }
exit $failed
