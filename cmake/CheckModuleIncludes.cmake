# Checks that the sources of one winapi/ module include only what the module declares it uses.
#
#   cmake -DROOT=<tree> -DMODULE=<name> -DPUBLIC_DEPS=<a,b> -DPRIVATE_DEPS=<c> -DOUTSIDE=<hidparse>
#         [-DSTAMP=<file>] -P CheckModuleIncludes.cmake
#
# ROOT is the top of the tree (the include root); the module's files are ROOT/winapi/MODULE/*.h and
# *.cpp. An include that names a file of another winapi/ module (#include "winapi/user32/User32.h",
# or a relative path that leads there) is allowed when that module is one of PUBLIC_DEPS, or one of
# PRIVATE_DEPS in a .cpp file: a header that includes a private dependency would hand it on to every
# includer. winapi/WideString.h counts as base's. winapi/Windows.h gathers every module and is the
# header of the code above winapi/, so no module includes it. An include of another folder of the
# tree (hidparse/, rtl/, hid/, ...) is allowed when the folder is one of OUTSIDE. Every offending line
# is reported as file:line; then the script fails, which fails the build. On success it touches STAMP.
cmake_minimum_required(VERSION 3.25)

foreach(required ROOT MODULE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckModuleIncludes: -D${required}=... is required")
  endif()
endforeach()

# The lists may come with commas in place of semicolons (as a build command passes them best).
foreach(list_var PUBLIC_DEPS PRIVATE_DEPS OUTSIDE)
  string(REPLACE "," ";" ${list_var} "${${list_var}}")
endforeach()

set(module_dir ${ROOT}/winapi/${MODULE})
if(NOT IS_DIRECTORY ${module_dir})
  message(FATAL_ERROR "CheckModuleIncludes: no module folder ${module_dir}")
endif()

# The folders of the tree an include can name by its first part: every top-level folder but winapi/.
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(tree_folders "")
foreach(entry IN LISTS top_entries)
  if(IS_DIRECTORY ${ROOT}/${entry} AND NOT entry STREQUAL "winapi" AND NOT entry MATCHES "^\\.")
    list(APPEND tree_folders ${entry})
  endif()
endforeach()

# The module an include names ("" for none of the tree's, "!aggregate" for winapi/Windows.h), in the
# variable named by out_var; the folder of the tree outside winapi/ in outside_var.
function(classify path_in_tree out_var outside_var)
  set(module "")
  set(outside "")
  if(path_in_tree MATCHES "^winapi/([^/]+)/")
    set(module ${CMAKE_MATCH_1})
  elseif(path_in_tree STREQUAL "winapi/WideString.h")
    set(module base)
  elseif(path_in_tree STREQUAL "winapi/Windows.h")
    set(module "!aggregate")
  elseif(path_in_tree MATCHES "^([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST tree_folders)
      set(outside ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out_var} "${module}" PARENT_SCOPE)
  set(${outside_var} "${outside}" PARENT_SCOPE)
endfunction()

# The lists as text for the messages.
string(REPLACE ";" " " public_text "${PUBLIC_DEPS}")
string(STRIP "${public_text} ${PRIVATE_DEPS}" declared_text)
string(REPLACE ";" " " declared_text "${declared_text}")
string(REPLACE ";" " " outside_text "${OUTSIDE}")

file(GLOB_RECURSE sources LIST_DIRECTORIES false ${module_dir}/*.h ${module_dir}/*.cpp)
list(SORT sources)
set(errors "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH source_in_tree ${ROOT} ${source})
  get_filename_component(source_dir ${source} DIRECTORY)
  set(is_header FALSE)
  if(source MATCHES "\\.h$")
    set(is_header TRUE)
  endif()
  # One list element per line: the characters a list treats specially are taken out first.
  file(READ ${source} content)
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    # A quoted include is looked up beside the including file first, then from the include root.
    set(path_in_tree "${included}")
    if(delimiter STREQUAL "\"" AND EXISTS ${source_dir}/${included})
      get_filename_component(resolved ${source_dir}/${included} ABSOLUTE)
      file(RELATIVE_PATH path_in_tree ${ROOT} ${resolved})
    endif()
    classify("${path_in_tree}" target outside)
    set(closing "\"")
    if(delimiter STREQUAL "<")
      set(closing ">")
    endif()
    set(where "${source_in_tree}:${line_number}: error: #include ${delimiter}${included}${closing}")
    if(target STREQUAL "!aggregate")
      list(APPEND errors "${where}: winapi/Windows.h gathers every module and is for the code above winapi/, a module includes the headers of the modules it declares")
    elseif(target STREQUAL "" OR target STREQUAL MODULE)
      if(NOT outside STREQUAL "" AND NOT outside IN_LIST OUTSIDE)
        list(APPEND errors "${where}: ${outside}/ is not among the folders module ${MODULE} declares outside winapi/ (${outside_text})")
      endif()
    elseif(target IN_LIST PUBLIC_DEPS)
      # allowed everywhere
    elseif(target IN_LIST PRIVATE_DEPS)
      if(is_header)
        list(APPEND errors "${where}: ${target} is a private dependency of ${MODULE}, and a header may include only its public ones (${public_text})")
      endif()
    else()
      list(APPEND errors "${where}: module ${MODULE} does not depend on ${target} (it declares: ${declared_text})")
    endif()
  endforeach()
endforeach()

if(errors)
  foreach(error IN LISTS errors)
    message(NOTICE "${error}")
  endforeach()
  list(LENGTH errors count)
  message(FATAL_ERROR "winapi/${MODULE}: ${count} include(s) against the layering (winapi/CMakeLists.txt)")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
