# One static library per folder of src/. `terravo_layer(NAME FOLDER USES ... LIBS ... LINK ...)`
# builds the folder's sources (its *_tests.cpp aside) into terravo_NAME, links the libraries it
# LINKs privately (their headers reach this folder only), and checks before every build of it
# that its files include no folder but those it USES (cmake/layer_check.cmake). The layers are
# linked together as one group by the terravo_app target.
#
# The sources are those of ${TERRAVO_LAYER_ROOT}/FOLDER (default: src/ of the top level).
set(TERRAVO_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/layer_check.cmake)
function(terravo_layer name folder)
  cmake_parse_arguments(L "" "" "USES;LIBS;LINK" ${ARGN})
  set(root ${CMAKE_SOURCE_DIR}/src)
  if(TERRAVO_LAYER_ROOT)
    set(root ${TERRAVO_LAYER_ROOT})
  endif()
  set(dir ${root}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(FILTER sources EXCLUDE REGEX "_tests\\.cpp$|/main\\.cpp$")
  if(NOT sources)
    return()  # a folder that holds nothing to build yet
  endif()
  set_property(GLOBAL APPEND PROPERTY TERRAVO_LAYERS terravo_${name})

  set(allowed ${L_USES})
  list(FILTER allowed EXCLUDE REGEX "^platform")
  # Only Ninja makes the folders of a custom command's outputs itself.
  set(stamp_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_check)
  file(MAKE_DIRECTORY ${stamp_dir})
  set(stamp ${stamp_dir}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC=${root} -DDIR=${dir} "-DALLOWED=${allowed}"
            "-DLIBS=${L_LIBS}" -DSTAMP=${stamp} -P ${TERRAVO_LAYER_CHECK}
    DEPENDS ${sources} ${headers} ${TERRAVO_LAYER_CHECK}
    COMMENT "" VERBATIM)
  add_custom_target(terravo_${name}_layer_check DEPENDS ${stamp})

  add_library(terravo_${name} STATIC ${sources})
  add_dependencies(terravo_${name} terravo_${name}_layer_check)
  target_compile_options(terravo_${name} PRIVATE ${TERRAVO_WARNINGS})
  target_include_directories(terravo_${name} PRIVATE ${CMAKE_BINARY_DIR}/src/generated)
  if(L_LINK)
    target_link_libraries(terravo_${name} PRIVATE ${L_LINK})
  endif()
endfunction()
