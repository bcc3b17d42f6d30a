# Runs cmake/CheckModuleIncludes.cmake on the fixture tree under several declarations and compares
# the lines it reports (file:line) and its result with what each declaration allows.
#
#   cmake -DCHECKER=<CheckModuleIncludes.cmake> -DFIXTURE=<fixture> -P CheckModuleIncludesTest.cmake

cmake_minimum_required(VERSION 3.25)

# Each case: name | module | public | private | outside | the reported lines, comma-separated ("" passes).
set(cases
  "kernel32 over base|kernel32|base|||"
  "user32 declaring devices private|user32|base,kernel32|devices||winapi/user32/Queue.h:3,winapi/user32/Windows.cpp:4,winapi/user32/Windows.cpp:5"
  "user32 declaring devices public, hid outside|user32|base,kernel32,devices||hid|winapi/user32/Windows.cpp:4"
  "user32 without devices|user32|base,kernel32|||winapi/user32/Queue.h:3,winapi/user32/Windows.cpp:3,winapi/user32/Windows.cpp:4,winapi/user32/Windows.cpp:5"
  "user32 without kernel32|user32|base,devices||hid|winapi/user32/Queue.h:2,winapi/user32/Windows.cpp:4,winapi/user32/Windows.cpp:6"
)

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 module)
  list(GET fields 2 public)
  list(GET fields 3 private)
  list(GET fields 4 outside)
  list(GET fields 5 expected)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layering-${module}.stamp)
  file(REMOVE ${stamp})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DMODULE=${module} -DPUBLIC_DEPS=${public}
                          -DPRIVATE_DEPS=${private} -DOUTSIDE=${outside} -DSTAMP=${stamp} -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCHALL "winapi/[a-z0-9]+/[A-Za-z]+\\.(h|cpp):[0-9]+: error" reported "${output}")
  list(TRANSFORM reported REPLACE ": error$" "")
  list(JOIN reported "," reported)
  set(failed FALSE)
  if(NOT reported STREQUAL expected)
    set(failed TRUE)
  endif()
  if(expected STREQUAL "" AND (NOT result EQUAL 0 OR NOT EXISTS ${stamp}))
    set(failed TRUE)
  endif()
  if(NOT expected STREQUAL "" AND (result EQUAL 0 OR EXISTS ${stamp}))
    set(failed TRUE)
  endif()
  if(failed)
    math(EXPR failures "${failures} + 1")
    message(NOTICE "FAILED ${name}: reported [${reported}], expected [${expected}], exit ${result}\n${output}")
  else()
    message(NOTICE "ok ${name}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
