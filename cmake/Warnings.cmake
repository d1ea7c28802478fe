# SPDX-License-Identifier: MIT
# Warning flags for every target of the project; errors in CI.
function(morvax_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion)
  if(MORVAX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A GoogleTest executable registered with CTest; LABEL groups the core tests that
# the sanitizer build runs. FILTER (a --gtest_filter expression) limits the tests registered,
# for tests that the caller registers in another way.
function(morvax_test name)
  cmake_parse_arguments(T "" "LABEL;FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  morvax_warnings(${name})
  if(NOT T_LABEL)
    set(T_LABEL core)
  endif()
  if(NOT T_FILTER)
    set(T_FILTER "*")
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} DISCOVERY_TIMEOUT 60
                       TEST_FILTER "${T_FILTER}")
endfunction()
