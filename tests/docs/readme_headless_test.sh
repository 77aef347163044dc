#!/usr/bin/env bash
# Runs the README's headless example (the block that runs tests/e2e/library_open.script, with the
# built app in place of ./run) from the checkout, in a home folder of its own: it must pass,
# keep its data and screenshot in the scratch folder it makes, write nothing into the checkout
# or the user's data folder, and stay off the network.
# Usage: readme_headless_test.sh REPOSITORY TERRAVO_BINARY SCRATCH_DIR
set -uo pipefail
repo=$(realpath "$1")
app=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
work=$(realpath "$work")
example=$(awk '/^```/ { if (inside) { if (block ~ /library_open\.script/ && block ~ /--headless/) print block; block = ""; }
                        inside = !inside; next }
               inside { block = block $0 "\n" }' "$repo/README.md")
if [ -z "$example" ]; then
  echo "no headless example that runs tests/e2e/library_open.script in README.md"
  exit 1
fi
problems=0
grep -q -e '--no-network' <<<"$example" || { echo "the example reaches for the network"; problems=1; }
marker=$work/started
touch "$marker"
sleep 1
output=$(cd "$repo" && env -u XDG_DATA_HOME -u TERRAVO_SERVICE HOME="$work/home" TMPDIR="$work/tmp" \
  bash -e -c "${example//.\/run /$app }" 2>&1)
status=$?
[ $status -eq 0 ] || { echo "the example ended with $status"; problems=1; }
new_in_checkout=$(find "$repo" -maxdepth 1 -newer "$marker" -type f)
[ -z "$new_in_checkout" ] || { echo "written into the checkout: $new_in_checkout"; problems=1; }
[ ! -e "$work/home/.local/share/terravo" ] || { echo "it ran on the user's data folder"; problems=1; }
[ -n "$(find "$work/tmp" -name '*.png')" ] || { echo "no screenshot in its scratch folder"; problems=1; }
if [ $problems -ne 0 ]; then
  echo "--- the example ---"
  echo "$example"
  echo "--- its output ---"
  echo "$output"
  exit 1
fi
rm -rf "$work"
