#!/usr/bin/env bash
# Runs one end-to-end script against the built app in a fresh data folder.
set -euo pipefail
bin=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$bin" --headless --data-dir "$dir/data" --script "$script" 2> "$dir/log"
status=$?
exit $status
