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

# The test executable of orvel_add_test and orvel_add_test_per_function.
function(orvel_test_executable name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvel_common Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${ORVEL_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE
    ORVEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ORVEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endfunction()

# Widget tests run on the offscreen platform so that no display is needed.
function(orvel_test_properties timeout)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT ${timeout})
endfunction()

# orvel_add_test(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT seconds])
# One test executable per unit, registered with ctest.
function(orvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  orvel_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  orvel_test_properties("${T_TIMEOUT}" ${name})
endfunction()

# orvel_add_test_per_function(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT seconds])
# For tests that spend their time waiting on timers and the simulated unit:
# the same executable, registered as one ctest entry per test function
# (name.function, running "name function"), so that ctest runs the functions
# side by side. TIMEOUT applies to each function.
#
# The functions are read from the "private slots:" sections of the .cpp
# sources when the build is configured, and again whenever a source changes,
# so that a new test function gets its entry without a hand-kept list.
# Data functions (_data) and Qt Test's initTestCase, cleanupTestCase, init
# and cleanup are not entries of their own: Qt Test runs them around the
# function it is asked for.
function(orvel_add_test_per_function name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  orvel_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})

  set(functions "")
  foreach(source IN LISTS T_SOURCES)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    # Only the lines that open or close a section, or declare a function.
    file(STRINGS ${source} lines
      REGEX "^[ \t]*(public|protected|private|signals|Q_SIGNALS|Q_SLOTS|slots|}|void[ \t])")
    set(in_slots FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*private[ \t]+(slots|Q_SLOTS)[ \t]*:")
        set(in_slots TRUE)
      elseif(line MATCHES "^[ \t]*((public|protected|private)([ \t]+(slots|Q_SLOTS))?|signals|Q_SIGNALS)[ \t]*:"
             OR line MATCHES "^[ \t]*}")
        set(in_slots FALSE)
      elseif(in_slots AND line MATCHES "^[ \t]*void[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
        set(function ${CMAKE_MATCH_1})
        if(NOT function MATCHES "_data$" AND NOT function MATCHES "^(initTestCase|cleanupTestCase|init|cleanup)$")
          list(APPEND functions ${function})
        endif()
      endif()
    endforeach()
  endforeach()
  if(NOT functions)
    message(FATAL_ERROR "${name}: no test functions found in the private slots of ${T_SOURCES}")
  endif()

  set(tests "")
  foreach(function IN LISTS functions)
    add_test(NAME ${name}.${function} COMMAND ${name} ${function})
    list(APPEND tests ${name}.${function})
  endforeach()
  orvel_test_properties("${T_TIMEOUT}" ${tests})
endfunction()
