#!/usr/bin/env bash
# Runs one end-to-end script against the built app in a fresh data folder.
# Beside the script, NAME.ini (if present) is put in place as the settings store first. In the
# script, a line "# run-with: ARGS" adds launch options, and every "# expect-log: TEXT" line
# must appear in the app's log.
set -euo pipefail
bin=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir -p "$dir/data"
seed="${script%.script}.ini"
if [ -f "$seed" ]; then cp "$seed" "$dir/data/game-data.ini"; fi
read -r -a extra <<< "$(sed -n 's/^# run-with: //p' "$script" | head -n 1)"
"$bin" --headless --data-dir "$dir/data" "${extra[@]}" --script "$script" 2> "$dir/log"
while IFS= read -r want; do
  if ! grep -qF -- "$want" "$dir/log"; then
    echo "not in the log: $want"
    cat "$dir/log"
    exit 1
  fi
done < <(sed -n 's/^# expect-log: //p' "$script")
