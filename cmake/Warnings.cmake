# Warnings are errors in our own code. marvik_target_defaults() applies the project's compile settings.
function(marvik_target_defaults target)
  target_include_directories(${target} PUBLIC ${MARVIK_SOURCE_ROOT})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 at -O3 reports -Wrestrict inside libstdc++ for plain std::u16string concatenations
    # (a false positive fixed in GCC 13).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(WIN32)
    # Unicode Win32 names and no min/max macros from <windows.h>.
    target_compile_definitions(${target} PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
      _WIN32_WINNT=0x0601)
  endif()
endfunction()

# A library of the project: marvik_library(name SOURCES ... [LIBS ...])
function(marvik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  marvik_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()
