#!/usr/bin/env bash
# Runs one end-to-end script of the download screen against the real terravo-service, started
# here on a free port of 127.0.0.1 and nowhere else, as a user would meet it: the packs the
# script names are made with terravo-pack (broken ones are written as they are) into the
# service's packs folder, and the app runs headless with --service pointing at the service. The
# script's own `expect` lines decide, as in run_script.sh; the service's request log is checked
# afterwards when the script names requests.
#
#   run_online.sh TERRAVO TERRAVO_PACK TERRAVO_SERVICE MAKE_TEST_ZIP ASSETS_DIR SCRIPT
#                 [OUT OPTIONS...]
#
# With OUT the run's folder is e2e-out/OUT/ and OPTIONS are given to the app after the script's
# own (the layout scripts on each screen shape).
#
# Lines read from the script:
#   # args: OPTIONS                  more launch options for the app
#   # pack: NAME OPTIONS             terravo-pack build {scans} OPTIONS -o packs/NAME, where
#                                    {scans} holds three photo-like town maps
#   # zip: NAME ENTRY=FILE ...       packs/NAME with exactly these entries (make_test_zip)
#   # file: NAME TEXT                packs/NAME holding TEXT
#   # seed: PATH                     a town map put at PATH in the app's data folder first
#   # config: JSON                   the service's config file
#   # service: OPTIONS               more options for terravo-service
#   # hold: PATH                     before the app starts, a connection that requests PATH and
#                                    never reads the answer (with --threads 1 the service then
#                                    answers nothing else)
#   # absent: TEXT                   TEXT never appears in the app's log
#   # scan: NAME FROM                {scans}/NAME, a copy of {scans}/FROM (before the packs)
#   # next-pack: NAME OPTIONS        a next edition, built like a pack but held back ...
#   # next-zip: NAME ENTRY=FILE ...  ... and a held-back archive, both served in place of the
#                                    packs of their names once the log holds the text of
#   # serve-next-when: TEXT          then the runner puts the file "next-served" in the app's
#                                    data folder, for the script to wait for
#   # next-service: OPTIONS          the service's options from then on (restarted on its port)
#   # request: REGEX                 the request log holds exactly these requests, in this
#                                    order; each REGEX (extended) must match the whole of
#                                    "METHOD TARGET STATUS" of its line, followed by " cut"
#                                    when the service cut the body short (the version
#                                    check's request at start-up is left out)
# In the script and in these lines {service} is the service's base address, {scans} the scans
# folder, {here} the script's folder and {data} the app's data folder as the app writes it
# ("\" separated, ending in one).
#
# Screenshots and the run's output stay in e2e-out/online-NAME/ of the working folder.
set -uo pipefail
bin=$(realpath "$1")
pack=$(realpath "$2")
service=$(realpath "$3")
make_zip=$(realpath "$4")
assets=$(realpath "$5")
script=$(realpath "$6")
here=$(dirname "$script")
name=$(basename "$script" .script)
out="$PWD/e2e-out/online-$name"
shift 6
if [ $# -gt 0 ]; then
  out="$PWD/e2e-out/$1"
  shift
fi
shape=("$@")
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
service_pid=
app_pid=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null
    wait "$service_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

root="$work/root"
scans="$work/scans"
data="$work/data"
mkdir -p "$root/packs" "$scans" "$data"
data_app="${data//\//\\}\\"
cp "$assets/town-1.jpg" "$assets/town-2.jpg" "$assets/town-3.jpg" "$scans/"

directive() { sed -n "s/^# $1: //p" "$script"; }
expand() {
  local s=$1
  s=${s//\{scans\}/$scans}
  s=${s//\{here\}/$here}
  s=${s//\{service\}/$base}
  s=${s//\{data\}/$data_app}
  printf '%s' "$s"
}
base=""

while IFS= read -r line; do
  read -r -a words <<< "$line"
  cp "$scans/${words[1]}" "$scans/${words[0]}"
done < <(directive scan)

# Packs and files first: the service lists its packs folder when a request comes.
while IFS= read -r line; do
  read -r -a words <<< "$(expand "$line")"
  "$pack" build "$scans" -o "$root/packs/${words[0]}" "${words[@]:1}" > "$out/pack.log" 2>&1 ||
    { echo "terravo-pack failed:"; cat "$out/pack.log"; exit 1; }
done < <(directive pack)
while IFS= read -r line; do
  read -r -a words <<< "$(expand "$line")"
  "$make_zip" "$root/packs/${words[0]}" "${words[@]:1}" || exit 1
done < <(directive zip)
while IFS= read -r line; do
  printf '%s' "${line#* }" > "$root/packs/${line%% *}"
done < <(directive file)
while IFS= read -r path; do
  mkdir -p "$(dirname "$data/$path")"
  cp "$scans/town-1.jpg" "$data/$path"
done < <(directive seed)

# The next edition waits beside the packs folder until the script's trigger.
next="$work/next"
mkdir -p "$next"
while IFS= read -r line; do
  read -r -a words <<< "$(expand "$line")"
  "$pack" build "$scans" -o "$next/${words[0]}" "${words[@]:1}" > "$out/pack.log" 2>&1 ||
    { echo "terravo-pack failed:"; cat "$out/pack.log"; exit 1; }
done < <(directive next-pack)
while IFS= read -r line; do
  read -r -a words <<< "$(expand "$line")"
  "$make_zip" "$next/${words[0]}" "${words[@]:1}" || exit 1
done < <(directive next-zip)
trigger=$(directive serve-next-when | head -n 1)
read -r -a next_service <<< "$(directive next-service | head -n 1)"

read -r -a extra_service <<< "$(directive service | head -n 1)"
mkfifo "$work/listening"
# Starts the service on PORT (0: a free one) with the options given, and sets base.
start_service() {
  "$service" --root "$root" --port "$1" --log "$root/requests.log" "${@:2}" \
    "${extra_service[@]}" > "$work/listening" 2> "$out/service.err" &
  service_pid=$!
  read -r -t 10 first < "$work/listening"
  base=${first#listening on }
  if [[ "$base" != http://127.0.0.1:* ]]; then
    echo "terravo-service did not start: $first"
    cat "$out/service.err"
    exit 1
  fi
}
stop_service() {
  kill "$service_pid"
  wait "$service_pid" 2>/dev/null
  service_pid=
}
config=$(directive config)
if [ -z "$config" ]; then
  start_service 0
else
  # A config that names the service's own address needs its port first: the service is started
  # once to be given a free port, and again on that port with the config.
  if [[ "$config" == *"{service}"* ]]; then
    start_service 0
    stop_service
    rm -f "$root/requests.log"
  fi
  expand "$config" > "$work/config.json"
  port=${base##*:}
  start_service "${port:-0}" --config "$work/config.json"
fi

hold=$(directive hold | head -n 1)
if [ -n "$hold" ]; then
  port=${base##*:}
  exec 3<> "/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' "$hold" >&3
  sleep 0.2
fi

# The next edition goes in place of the packs of its names (renamed, so that a request sees the
# old file or the new one), the service takes its next options, and the script is told.
serve_next() {
  if [ ${#next_service[@]} -gt 0 ]; then
    local port=${base##*:}
    stop_service
    extra_service=("${next_service[@]}")
    start_service "$port"
  fi
  for f in "$next"/*; do
    [ -e "$f" ] && mv -f "$f" "$root/packs/"
  done
  touch "$data/next-served"
}

expand "$(cat "$script")" > "$work/$name.script"
read -r -a extra <<< "$(expand "$(directive args | head -n 1)")"
(cd "$out" && TERRAVO_SHOT_DIR="$out" exec "$bin" --headless --data-dir "$data" --service "$base" \
  "${extra[@]}" "${shape[@]}" --script "$work/$name.script") > "$out/log" 2>&1 &
app_pid=$!
if [ -n "$trigger" ]; then
  while kill -0 "$app_pid" 2>/dev/null && ! grep -qF -- "$trigger" "$out/log"; do
    sleep 0.05
  done
  grep -qF -- "$trigger" "$out/log" && serve_next
fi
wait "$app_pid"
status=$?
exec 3>&- 2>/dev/null
cp "$root/requests.log" "$out/requests.log" 2>/dev/null

show_run() {
  echo "--- output ---"
  cat "$out/log"
  echo "--- requests ---"
  cat "$out/requests.log" 2>/dev/null
}

if [ $status -ne 0 ]; then
  echo "app exited with $status"
  show_run
  exit 1
fi

while IFS= read -r text; do
  if grep -qF -- "$(expand "$text")" "$out/log"; then
    echo "the log holds what it must not: $text"
    show_run
    exit 1
  fi
done < <(directive absent)

mapfile -t wanted < <(directive request)
if [ ${#wanted[@]} -gt 0 ]; then
  # The service writes a line once its answer is out; give the last one a moment.
  for _ in $(seq 1 20); do
    [ "$(grep -vc trInfoV3 "$root/requests.log")" -ge ${#wanted[@]} ] && break
    sleep 0.1
  done
  # The version check's request at start-up is not the screen's.
  mapfile -t seen < <(awk '$4 != "/0/assets/trInfoV3.json" { print $3, $4, $5 ($8 == "cut" ? " cut" : "") }' "$root/requests.log")
  failed=0
  if [ ${#seen[@]} -ne ${#wanted[@]} ]; then
    echo "expected ${#wanted[@]} requests, the service saw ${#seen[@]}"
    failed=1
  fi
  for i in "${!wanted[@]}"; do
    if ! [[ "${seen[$i]:-}" =~ ^${wanted[$i]}$ ]]; then
      echo "request $((i + 1)): expected /${wanted[$i]}/, saw '${seen[$i]:-nothing}'"
      failed=1
    fi
  done
  if [ $failed -ne 0 ]; then
    show_run
    exit 1
  fi
fi
exit 0
