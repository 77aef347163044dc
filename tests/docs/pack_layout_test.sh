#!/usr/bin/env bash
# The README, docs/packs.md and terravo-pack's help show one layout of a pack on disk: every
# `-o DIR/NAME` of a build writes into a folder packs/, the one that `terravo-service --root`
# serves where the same text starts the service; verify and inspect read what a build wrote; a
# link to a pack names a pack that a build wrote, under /packs/.
# Usage: pack_layout_test.sh REPOSITORY TERRAVO_PACK_BINARY
set -uo pipefail
repo=$1
pack=$2
problems=0
say() {
  echo "$1"
  problems=1
}

# Values that follow OPTION in TEXT, placeholders (upper-case words) left out.
values_of() {
  grep -oE -- "$1 [^ \`\"')]+" <<<"$2" | sed "s/^$1 //" | grep -v -E '^[A-Z_/]+(\.[a-z]+)?$' || true
}

check() {
  local source=$1 text=$2 out dir root file link found
  mapfile -t outs < <(values_of "-o" "$text" | grep /)
  mapfile -t roots < <(values_of "--root" "$text")
  [ ${#outs[@]} -gt 0 ] || say "$source: no build with -o DIR/NAME"
  for out in "${outs[@]}"; do
    dir=${out%/*}
    [ "${dir##*/}" = packs ] || say "$source: -o $out writes outside a folder packs/"
    for root in "${roots[@]}"; do
      [ "$dir" = "$root/packs" ] || say "$source: -o $out, but --root $root serves $root/packs/"
    done
  done
  for command in verify inspect; do
    while read -r file; do
      [ -n "$file" ] || continue
      found=0
      for out in "${outs[@]}"; do [ "$file" = "$out.trvo" ] && found=1; done
      [ $found = 1 ] || say "$source: $command $file reads no pack that a build writes"
    done < <(values_of "$command" "$text")
  done
  while read -r link; do
    [ -n "$link" ] || continue
    found=0
    for out in "${outs[@]}"; do [ "${link##*/packs/}" = "${out##*/}.trvo" ] && found=1; done
    [ $found = 1 ] || say "$source: the link $link is to no pack that a build writes"
  done < <(grep -oE 'https?://[^ `"]*/packs/[^ `"]+\.trvo' <<<"$text" | sort -u)
}

check README.md "$(cat "$repo/README.md")"
check docs/packs.md "$(cat "$repo/docs/packs.md")"
check "terravo-pack --help" "$("$pack" --help)"
check "terravo-pack build --help" "$("$pack" build --help)"
exit $problems
