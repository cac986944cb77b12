# Test helpers. Every test carries the label "unit" or "integration";
# "./test.sh -L unit" runs only the fast ones.
include(CTest)
if(PS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# ps_add_test(<name> LABEL unit|integration SOURCES ... [LIBS ...]
#             [TIMEOUT seconds] [ENVIRONMENT VAR=VALUE ...]
#             [RESOURCE_LOCK name ...])
# Tests that drive simulated phones need no lock: each fixture has its own
# adb server, phone addresses and forward ports.
# One ctest entry per test program, so fixtures (a simulator, an adb
# server) are started once per program.
function(ps_add_test name)
  if(NOT PS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PS_STAGE_TESTS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "PS_SOURCE_DIR=${CMAKE_SOURCE_DIR};PS_STAGE_DIR=${PS_STAGE_DIR};${ARG_ENVIRONMENT}")
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()
