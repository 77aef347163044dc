#!/usr/bin/env bash
# Runs one end-to-end script against the built app in a fresh data folder, as a user would run
# it; the script's own `expect` lines decide whether it passes. Beside the script, NAME.ini (if
# present) is put in place as the settings store first, with {scans} in it replaced by the folder
# of the photo-like test scans ($TERRAVO_TEST_SCANS, or test-scans/ beside the app's binary, where
# the build makes them). In the script, a line "# args: ARGS"
# adds launch options, and a line "# fails: CODE TEXT" turns the test around: the app must end
# with exit code CODE and print TEXT (for scripts that test the script language itself).
#
# Screenshots (`shot`, and the picture of a failed expectation) go to e2e-out/NAME/ in the
# working folder, which is kept for looking at afterwards. After the script, an optional OUT name
# and further launch options run the same script again elsewhere (the layout scripts on each
# screen shape): run_script.sh BIN SCRIPT [OUT OPTIONS...].
set -uo pipefail
# The app never reaches past this machine in a test: without --service in the script its web
# service is a closed port here.
export TERRAVO_SERVICE="${TERRAVO_SERVICE:-http://127.0.0.1:9}"
bin=$(realpath "$1")
script=$(realpath "$2")
name=$(basename "$script" .script)
shift 2
if [ $# -gt 0 ]; then
  name="$1"
  shift
fi
shape=("$@")
out="$PWD/e2e-out/$name"
rm -rf "$out"
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
seed="${script%.script}.ini"
scans="${TERRAVO_TEST_SCANS:-$(dirname "$bin")/test-scans}"
if [ -f "$seed" ]; then
  # A replacement text in which & and \ stand for themselves.
  quoted=$(printf '%s' "$scans" | sed 's/[&\\|]/\\&/g')
  sed "s|{scans}|$quoted|g" "$seed" > "$data/game-data.ini"
fi
read -r -a extra <<< "$(sed -n 's/^# args: //p' "$script" | head -n 1)"
(cd "$out" && TERRAVO_SHOT_DIR="$out" "$bin" --headless --data-dir "$data" "${shape[@]}" "${extra[@]}" \
  --script "$script") > "$out/log" 2>&1
status=$?

show_run() {
  echo "--- output ---"
  cat "$out/log"
  local shots
  shots=$(find "$out" -maxdepth 1 -name '*.png' | sort)
  if [ -n "$shots" ]; then
    echo "--- screenshots ---"
    echo "$shots"
  fi
}

fails=$(sed -n 's/^# fails: //p' "$script" | head -n 1)
if [ -n "$fails" ]; then
  want_status=${fails%% *}
  want_text=${fails#* }
  if [ "$status" -ne "$want_status" ] || ! grep -qF -- "$want_text" "$out/log"; then
    echo "expected exit $want_status with: $want_text"
    echo "got exit $status"
    show_run
    exit 1
  fi
  exit 0
fi
if [ $status -ne 0 ]; then
  echo "app exited with $status"
  show_run
  exit 1
fi
exit 0
