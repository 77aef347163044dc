# Checks, at build time, that the sources of one layer of src/ include only what that layer may
# use: the folders listed in ALLOWED (besides its own and platform's interfaces) and, of the
# libraries that have a backend folder, only those listed in LIBS.
#
#   cmake -DSRC=src -DDIR=src/library -DALLOWED="core;viewer" -DLIBS="" -DSTAMP=f -P this
cmake_minimum_required(VERSION 3.20)

# Headers that belong to one backend folder each.
set(backend_headers
  "sdl:^SDL"
  "curl:^curl/"
  "zip:^zip\\.h$|^zipconf\\.h$"
  "sodium:^sodium"
  "turbojpeg:^turbojpeg\\.h$|^jpeglib\\.h$|^jerror\\.h$|^jmorecfg\\.h$"
  "png:^png\\.h$|^pngconf\\.h$|^libpng"
  "beast:^boost/beast/|^boost/asio/|^boost/asio\\.hpp$"
  "simdjson:^simdjson")

file(GLOB sources "${DIR}/*.cpp" "${DIR}/*.h")
file(RELATIVE_PATH own "${SRC}" "${DIR}")
set(problems "")
foreach(src ${sources})
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      get_filename_component(target "${DIR}/${CMAKE_MATCH_1}" ABSOLUTE)
      file(RELATIVE_PATH rel "${SRC}" "${target}")
      if(rel MATCHES "^\\.\\." OR NOT rel MATCHES "/")
        continue()  # outside src/ (generated files) or a file of src/ itself
      endif()
      string(REGEX MATCH "^[a-z_]+" folder "${rel}")
      string(REGEX MATCH "^platform/[a-z_]+/" backend "${rel}")
      if(backend AND NOT backend STREQUAL "${own}/")
        list(APPEND problems "${src}: includes ${rel}: only ${backend} itself may use its files")
      elseif(NOT folder STREQUAL "platform" AND NOT rel MATCHES "^${own}/"
             AND NOT folder IN_LIST ALLOWED)
        list(APPEND problems "${src}: includes ${rel}, but ${own}/ may not use ${folder}/")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      foreach(entry ${backend_headers})
        string(REGEX MATCH "^[^:]+" lib "${entry}")
        string(REGEX REPLACE "^[^:]+:" "" pattern "${entry}")
        if(header MATCHES "${pattern}" AND NOT lib IN_LIST LIBS)
          list(APPEND problems
               "${src}: includes <${header}>, which only the platform/${lib}/ backend may use")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Layer rules broken:\n${text}")
endif()
file(TOUCH "${STAMP}")
