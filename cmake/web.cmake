# The browser edition's libraries: the static builds of scripts/web-deps, one prefix each, listed
# in TERRAVO_WEB_DEPS/prefixes.txt. Each becomes the imported target the desktop edition gets from
# pkg-config, under the same name, so that src/ links them the same way. (The static SDL2_ttf and
# SDL2_image install no pkg-config file, and pkg-config knows nothing of the libraries' own
# dependencies here.)
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "TERRAVO_WEB needs emscripten's toolchain: configure with emcmake "
                      "(scripts/web-build does)")
endif()
set(TERRAVO_WEB_DEPS "$ENV{HOME}/.cache/terravo-web" CACHE PATH
    "The folder scripts/web-deps prints (its prefixes.txt names one prefix per library)")
if(NOT EXISTS "${TERRAVO_WEB_DEPS}/prefixes.txt")
  message(FATAL_ERROR "${TERRAVO_WEB_DEPS}/prefixes.txt is missing: run scripts/web-deps")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TERRAVO_WEB_DEPS}/prefixes.txt")
file(STRINGS "${TERRAVO_WEB_DEPS}/prefixes.txt" web_prefix_lines)
foreach(line ${web_prefix_lines})
  string(REGEX MATCH "^[^ ]+" web_name "${line}")
  string(REGEX REPLACE "^[^ ]+ " "" web_prefix "${line}")
  set(WEB_PREFIX_${web_name} "${web_prefix}")
endforeach()

# web_library(TARGET PREFIX_NAME INCLUDE_SUBDIR LIBS... [DEPS targets...])
function(web_library target name include_subdir)
  cmake_parse_arguments(W "" "" "LIBS;DEPS" ${ARGN})
  set(prefix "${WEB_PREFIX_${name}}")
  if(NOT prefix)
    message(FATAL_ERROR "scripts/web-deps built no ${name}")
  endif()
  set(files)
  foreach(lib ${W_LIBS})
    list(APPEND files "${prefix}/lib/lib${lib}.a")
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${prefix}/include/${include_subdir}"
    INTERFACE_LINK_LIBRARIES "${files};${W_DEPS}")
endfunction()

web_library(PkgConfig::ZLIB zlib "" LIBS z)
web_library(PkgConfig::LIBPNG libpng libpng16 LIBS png16 DEPS PkgConfig::ZLIB)
web_library(PkgConfig::LIBJPEG libjpeg "" LIBS turbojpeg jpeg)
web_library(PkgConfig::FREETYPE freetype freetype2 LIBS freetype
  DEPS PkgConfig::LIBPNG PkgConfig::ZLIB)
web_library(PkgConfig::UTF8PROC utf8proc "" LIBS utf8proc)
web_library(PkgConfig::LIBZIP libzip "" LIBS zip DEPS PkgConfig::ZLIB)
web_library(PkgConfig::SODIUM libsodium "" LIBS sodium)
web_library(PkgConfig::SDL2 sdl2 SDL2 LIBS SDL2)
web_library(PkgConfig::SDL2_TTF sdl2_ttf SDL2 LIBS SDL2_ttf
  DEPS PkgConfig::FREETYPE PkgConfig::SDL2)
web_library(PkgConfig::SDL2_IMAGE sdl2_image SDL2 LIBS SDL2_image
  DEPS PkgConfig::LIBPNG PkgConfig::LIBJPEG PkgConfig::SDL2)

# nlohmann-json and SimpleIni are headers only. A copy of each keeps the host's /usr/include,
# whose C library headers are not the browser's, off the include path.
set(web_headers "${CMAKE_BINARY_DIR}/web-include")
file(COPY /usr/include/nlohmann /usr/include/SimpleIni.h DESTINATION "${web_headers}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
add_library(terravo_simpleini_headers INTERFACE)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_headers}")
target_include_directories(terravo_simpleini_headers SYSTEM INTERFACE "${web_headers}")
# Debian's SimpleIni.h keeps its template bodies behind SI_IMPLEMENTATION (its shared library
# holds them compiled); the browser's build compiles them from the header.
target_compile_definitions(terravo_simpleini_headers INTERFACE SI_IMPLEMENTATION)
set(SIMPLEINI_LIB terravo_simpleini_headers)

# em++ loads acorn and the other JavaScript modules of its linker from Debian's node folder.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# Threads for decoding and key stretching, from a pool made when the page loads; the memory grows
# up to what a phone's browser grants a page.
set(TERRAVO_WEB_THREADS 8 CACHE STRING "Workers the page starts for the app's threads")
set(TERRAVO_WEB_MAX_MEMORY 2GB CACHE STRING "Most memory the app may grow to")
add_compile_options(-pthread)
# (Growing memory shared with the workers makes the JavaScript side's own heap accesses slower,
# which emscripten warns about; the app's work is all in the wasm.)
add_link_options(-pthread -Wno-pthreads-mem-growth -sPTHREAD_POOL_SIZE=${TERRAVO_WEB_THREADS} -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=${TERRAVO_WEB_MAX_MEMORY} -sINITIAL_MEMORY=64MB)
