# The HID device controller as a component for other programs: one static library, its public headers,
# a CMake package and a pkg-config file.
#
#   LIBDIR/libmarvik-hid.a                     the controller, the HID class and device-setup
#                                              bindings, the run-time library, the HID parser and,
#                                              on Linux, the Win32 subset with the hidraw provider
#                                              and the simulated bus
#   include/marvik/...                         the public headers (below)
#   LIBDIR/cmake/MarvikHid/                    find_package(MarvikHid CONFIG): MarvikHid::MarvikHid
#   LIBDIR/pkgconfig/marvik-hid.pc             pkg-config --cflags --libs marvik-hid
#
# LIBDIR is lib, or on a multiarch system (Debian and its kin) lib/<triplet> (lib/x86_64-linux-gnu):
# the library is built for one architecture, and there pkg-config and find_package look for it,
# cross builds too.
#
# Public are the headers a program includes, listed in marvik_public_headers below, and every
# project header they include (found by the compiler's own dependency scan, for this platform):
# they are installed under include/marvik with the paths they have in this tree, so that their own
# includes ("rtl/Component.h") resolve there. A program puts include/marvik on its include path
# (the imported target and the .pc file do) and includes them the same way:
# #include "hid/HidControllerClass.h". Everything not installed is internal.
#
# All of it is the "development" install component; the program is "program" (cmake/Packaging.cmake).
# (LIBDIR is chosen in the top CMakeLists.txt, before any folder includes GNUInstallDirs.)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(NOT TARGET marvik_hid)
  return()
endif()

# The headers a program includes.
#   hid/HidControllerClass.h    the controller, its devices, the events and the HID operations
#   rtl/MainThread.h            the main thread's queue of synchronized calls (the program's loop)
#   rtl/Utf16.h                 UTF-16 and UTF-8 conversions for the controller's strings
#   hidparse/HidParse.h         the report-descriptor parser and the HidP services over its data
# Linux, where the Win32 subset is ours:
#   winapi/hidraw/Hidraw.h      the machine's devices (the hidraw provider), to activate first
#   winapi/sim/SimBus.h         the simulated HID bus, for a program's own tests and demos
#   winapi/sim/SampleDevices.h, winapi/sim/SampleDescriptors.h   ready-made simulated devices
#   winapi/user32/QueueWakeFd.h the message queue's descriptor, for a program with its own poll loop
set(marvik_public_headers
  hid/HidControllerClass.h
  rtl/MainThread.h
  rtl/Utf16.h
  hidparse/HidParse.h)
if(NOT WIN32)
  list(APPEND marvik_public_headers
    winapi/hidraw/Hidraw.h
    winapi/sim/SimBus.h
    winapi/sim/SampleDevices.h
    winapi/sim/SampleDescriptors.h
    winapi/user32/QueueWakeFd.h)
endif()

# The compiler lists every header the entry headers include, as it would for a program of this
# platform; those in this tree are the installed set.
set(scan_dir ${CMAKE_BINARY_DIR}/public-headers)
file(MAKE_DIRECTORY ${scan_dir})
set(scan_source "")
foreach(header IN LISTS marvik_public_headers)
  string(APPEND scan_source "#include \"${header}\"\n")
endforeach()
file(WRITE ${scan_dir}/all.cpp.in "${scan_source}")
configure_file(${scan_dir}/all.cpp.in ${scan_dir}/all.cpp COPYONLY)
set(scan_defines)
if(WIN32)
  set(scan_defines -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0601)
endif()
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 ${scan_defines} -I${MARVIK_SOURCE_ROOT} -MM -MF ${scan_dir}/all.d
          ${scan_dir}/all.cpp -o ${scan_dir}/all.o
  RESULT_VARIABLE scan_result ERROR_VARIABLE scan_error)
if(NOT scan_result EQUAL 0)
  message(FATAL_ERROR "The public headers do not compile on their own:\n${scan_error}")
endif()
file(READ ${scan_dir}/all.d scan_deps)
string(REPLACE "\\\n" " " scan_deps "${scan_deps}")
string(REGEX REPLACE "^[^:]*:" "" scan_deps "${scan_deps}")
string(REGEX REPLACE "[ \t\r\n]+" ";" scan_deps "${scan_deps}")
# Empty, not unset: an unset variable would read the cache entry of the last configure, and a header
# no longer included would stay in the installed set.
set(MARVIK_INSTALLED_HEADERS "")
foreach(dep IN LISTS scan_deps)
  if(dep STREQUAL "")
    continue()
  endif()
  get_filename_component(dep ${dep} ABSOLUTE BASE_DIR ${scan_dir})
  file(RELATIVE_PATH rel ${MARVIK_SOURCE_ROOT} ${dep})
  if(rel MATCHES "^\\.\\." OR NOT rel MATCHES "\\.h$")
    continue()
  endif()
  list(APPEND MARVIK_INSTALLED_HEADERS ${rel})
  # A header that starts including another one changes the set.
  set_property(DIRECTORY ${MARVIK_SOURCE_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dep})
endforeach()
list(REMOVE_DUPLICATES MARVIK_INSTALLED_HEADERS)
list(SORT MARVIK_INSTALLED_HEADERS)
set(MARVIK_INSTALLED_HEADERS ${MARVIK_INSTALLED_HEADERS} CACHE INTERNAL "The public headers, from the top of the tree")
set(MARVIK_PUBLIC_HEADERS ${marvik_public_headers} CACHE INTERNAL "The headers a program includes")

set(marvik_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/marvik)
foreach(header IN LISTS MARVIK_INSTALLED_HEADERS)
  get_filename_component(header_dir ${header} DIRECTORY)
  install(FILES ${MARVIK_SOURCE_ROOT}/${header} DESTINATION ${marvik_include_dir}/${header_dir}
          COMPONENT development)
endforeach()

# One archive of every layer's objects, so that a program links one library in any order.
set(layer_objects $<TARGET_OBJECTS:marvik_hid> $<TARGET_OBJECTS:marvik_platform> $<TARGET_OBJECTS:marvik_rtl>
                  $<TARGET_OBJECTS:marvik_hidparse>)
if(NOT WIN32)
  # The Win32 subset is one library per module (winapi/CMakeLists.txt): the objects of each.
  get_property(winapi_modules GLOBAL PROPERTY MARVIK_WINAPI_MODULES)
  foreach(module IN LISTS winapi_modules)
    if(TARGET marvik_winapi_${module})
      list(APPEND layer_objects $<TARGET_OBJECTS:marvik_winapi_${module}>)
    endif()
  endforeach()
endif()
add_library(marvik_hid_library STATIC ${layer_objects})
set_target_properties(marvik_hid_library PROPERTIES OUTPUT_NAME marvik-hid EXPORT_NAME MarvikHid
                      LINKER_LANGUAGE CXX)
target_compile_features(marvik_hid_library INTERFACE cxx_std_20)
target_include_directories(marvik_hid_library INTERFACE $<INSTALL_INTERFACE:${marvik_include_dir}>)
if(WIN32)
  set(marvik_windows_defines UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
  target_compile_definitions(marvik_hid_library INTERFACE ${marvik_windows_defines})
  # HID.dll and SetupApi.dll are bound at run time, from the system directory.
  target_link_libraries(marvik_hid_library INTERFACE version user32 kernel32)
  set(pc_cflags "")
  foreach(define IN LISTS marvik_windows_defines)
    string(APPEND pc_cflags " -D${define}")
  endforeach()
  set(pc_libs "-lversion -luser32 -lkernel32")
  set(config_dependencies "")
else()
  find_package(Threads REQUIRED)
  target_link_libraries(marvik_hid_library INTERFACE Threads::Threads)
  set(pc_cflags "")
  set(pc_libs "-pthread")
  set(config_dependencies "find_dependency(Threads)")
endif()

install(TARGETS marvik_hid_library EXPORT MarvikHidTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# A stripped installation (cmake --install --strip, the packages) takes the debug information out of
# the archive too, as it does for programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:marvik_hid_library>\")
  endif()" COMPONENT development)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MarvikHid)
install(EXPORT MarvikHidTargets NAMESPACE MarvikHid:: DESTINATION ${config_dir} COMPONENT development)
configure_package_config_file(${MARVIK_SOURCE_ROOT}/cmake/MarvikHidConfig.cmake.in
  ${CMAKE_BINARY_DIR}/MarvikHidConfig.cmake INSTALL_DESTINATION ${config_dir})
# A static library of one build: the same compiler and target are assumed, not checked.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/MarvikHidConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/MarvikHidConfig.cmake ${CMAKE_BINARY_DIR}/MarvikHidConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT development)

# prefix is found from the file's own place, so the file holds wherever the tree is installed or
# packaged.
file(RELATIVE_PATH pc_prefix_from_pcfiledir /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${MARVIK_SOURCE_ROOT}/cmake/marvik-hid.pc.in ${CMAKE_BINARY_DIR}/marvik-hid.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/marvik-hid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
