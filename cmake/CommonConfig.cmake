# Configuration shared by every target of the project. Also included by the
# fuzz build, which is a project of its own; so paths are taken from this file's
# place in the tree, not from the including project.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH ORVEL_ROOT)

add_library(orvel_common INTERFACE)
target_compile_features(orvel_common INTERFACE cxx_std_20)
target_compile_options(orvel_common INTERFACE -Wall -Wextra -Wpedantic)
# CI builds with this on, so that a new warning fails there instead of
# scrolling by; it stays off by default so that a newer compiler with new
# warnings does not stop anyone's build.
option(ORVEL_WERROR "Treat compiler warnings as errors" OFF)
if(ORVEL_WERROR)
  target_compile_options(orvel_common INTERFACE -Werror)
endif()
target_compile_definitions(orvel_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  ORVEL_VERSION="${PROJECT_VERSION}")
# Includes name their folder from one root: #include "link/LinkChannel.h".
# Generated headers (the key-capture export header) live under the build's src/.
target_include_directories(orvel_common INTERFACE
  ${ORVEL_ROOT}/src
  ${PROJECT_BINARY_DIR}/src
  ${ORVEL_ROOT}/tools)

# orvel_add_test(name SOURCES a.cpp ... LIBS lib ...)
# One test executable per unit, registered with ctest. Widget tests run on the
# offscreen platform so that no display is needed.
function(orvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvel_common Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${ORVEL_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE
    ORVEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ORVEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT ${T_TIMEOUT})
endfunction()
