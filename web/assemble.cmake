# Completes the browser edition's app folder after the app is linked: the page, the manifest, the
# icons rendered from the app's own art, and the service worker that caches exactly this build.
#
#   cmake -DAPP=build-web/app -DNAME=terravo -DWEB=web -DART=assets/icons/app.svg -P this
cmake_minimum_required(VERSION 3.20)
get_filename_component(APP "${APP}" ABSOLUTE)

file(READ ${WEB}/index.html page)
string(REPLACE "terravo.js" "${NAME}.js" page "${page}")
file(WRITE ${APP}/index.html "${page}")
configure_file(${WEB}/manifest.webmanifest.in ${APP}/manifest.webmanifest COPYONLY)

find_program(RSVG rsvg-convert)
if(NOT RSVG)
  message(FATAL_ERROR "rsvg-convert is missing: run scripts/setup-web")
endif()
foreach(size 180 192 512)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${APP}/icon-${size}.png ${ART}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not render ${ART} at ${size} pixels")
  endif()
endforeach()

# The build's name is the hash of its files, so that any change gives a new cache.
# The app's own files only: the folder may hold the build's other outputs too.
file(GLOB app_files RELATIVE ${APP} ${APP}/${NAME}.js ${APP}/${NAME}.wasm ${APP}/${NAME}.worker.js
     ${APP}/${NAME}.data ${APP}/index.html ${APP}/manifest.webmanifest ${APP}/icon-*.png)
list(SORT app_files)
set(hashes "")
set(listed "\"./\"")
foreach(f ${app_files})
  if(IS_DIRECTORY ${APP}/${f})
    continue()
  endif()
  file(SHA256 ${APP}/${f} h)
  string(APPEND hashes "${f}=${h}\n")
  string(APPEND listed ", \"${f}\"")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 build)
file(READ ${WEB}/sw.js.in worker)
string(REPLACE "@BUILD@" "${build}" worker "${worker}")
string(REPLACE "@FILES@" "[${listed}]" worker "${worker}")
file(WRITE ${APP}/sw.js "${worker}")
file(WRITE ${APP}/build-id.txt "${build}\n")

# A gzipped copy beside each text and code file, which terravo-service (and nginx's gzip_static)
# sends to a browser that accepts it.
find_program(GZIP gzip REQUIRED)
foreach(f ${app_files} sw.js)
  if(f MATCHES "\\.png$")
    continue()
  endif()
  execute_process(COMMAND ${GZIP} -9 -n -c ${APP}/${f} OUTPUT_FILE ${APP}/${f}.gz
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not gzip ${APP}/${f}")
  endif()
endforeach()
