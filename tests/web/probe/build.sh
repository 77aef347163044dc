#!/usr/bin/env bash
# Builds the probe page (the browser's HTTP client and data folder alone) into OUT_DIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$here/../../../src"
out="${1:?OUT_DIR}"
mkdir -p "$out"
export NODE_PATH=/usr/share/nodejs
em++ -std=c++20 -O1 -pthread -sPTHREAD_POOL_SIZE=2 -sALLOW_MEMORY_GROWTH=1 \
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sFORCE_FILESYSTEM=1 -lidbfs.js \
  --js-library "$src/platform/emscripten/web_platform.js" \
  --js-library "$src/platform/emscripten/web_keyboard.js" \
  --pre-js "$src/platform/emscripten/web_pre.js" \
  -I"$src" \
  "$here/probe.cpp" "$src/platform/emscripten/fetch_http.cpp" \
  "$src/platform/emscripten/web_storage.cpp" "$src/platform/emscripten/web_page.cpp" \
  "$src/platform/emscripten/web_keyboard.cpp" \
  "$src/platform/page_route.cpp" "$src/platform/ascii_text.cpp" "$src/platform/files.cpp" \
  -o "$out/probe.js"
cp "$here/probe.html" "$out/probe.html"
