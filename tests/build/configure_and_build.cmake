# Configures the project in SOURCE into a fresh BINARY folder with GENERATOR, passing TERRAVO_CMAKE_DIR
# and ARGS (a list of -D options), and builds it. EXPECT is "built" (the build must succeed) or a
# text the failed build must print.
#
#   cmake -DSOURCE=dir -DBINARY=dir "-DGENERATOR=Unix Makefiles" -DTERRAVO_CMAKE_DIR=cmake
#         -DARGS=... -DEXPECT=built -P this
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
          "-DTERRAVO_CMAKE_DIR=${TERRAVO_CMAKE_DIR}" ${ARGS}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring with ${GENERATOR} failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY}"
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "built")
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "building with ${GENERATOR} failed:\n${out}")
  endif()
elseif(built EQUAL 0)
  message(FATAL_ERROR "building with ${GENERATOR} succeeded; it should have said \"${EXPECT}\":\n${out}")
elseif(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "building with ${GENERATOR} failed without saying \"${EXPECT}\":\n${out}")
endif()
file(REMOVE_RECURSE "${BINARY}")
