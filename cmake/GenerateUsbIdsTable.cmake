# Generates the C++ table of the USB ID database that the Windows build carries (app/cli/UsbIdsTable.h).
#
#   cmake -DUSB_IDS=/usr/share/misc/usb.ids -DOUTPUT=usb_ids_table.cpp -P GenerateUsbIdsTable.cmake
#
# It takes the lines that app/cli/UsbIds.cpp reads from the file on Linux: vendors ("vvvv  name"),
# their products ("<TAB>pppp  name"), HID usage pages ("HUT pp  name") and their usages
# ("<TAB>uuu  name"), in the file's order, so both builds answer the same names.
if(NOT EXISTS "${USB_IDS}")
  message(FATAL_ERROR "The USB ID database ${USB_IDS} is missing: install Debian's package usb.ids (scripts/setup)")
endif()

file(READ "${USB_IDS}" text)
# One list element per line: the list separator and brackets in names must not split or group them.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "[" "@OPEN@" text "${text}")
string(REPLACE "]" "@CLOSE@" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# A name as a C++ string literal's contents.
function(cxx_literal name out)
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  # "??)" would read as a trigraph.
  string(REPLACE "?" "\\?" name "${name}")
  string(REPLACE "@SEMICOLON@" ";" name "${name}")
  string(REPLACE "@OPEN@" "[" name "${name}")
  string(REPLACE "@CLOSE@" "]" name "${name}")
  string(STRIP "${name}" name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

set(rows "")
set(section none)
set(current "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^\t([0-9a-fA-F]+)  (.+)$")
    set(id "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(LENGTH "${id}" digits)
    if(section STREQUAL "vendor" AND digits EQUAL 4)
      cxx_literal("${name}" name)
      string(APPEND rows "  {'P', 0x${current}, 0x${id}, \"${name}\"},\n")
      math(EXPR count "${count} + 1")
    elseif(section STREQUAL "page" AND digits EQUAL 3)
      cxx_literal("${name}" name)
      string(APPEND rows "  {'U', 0x${current}, 0x${id}, \"${name}\"},\n")
      math(EXPR count "${count} + 1")
    endif()
  elseif(line MATCHES "^([0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F])  (.+)$")
    set(section vendor)
    set(current "${CMAKE_MATCH_1}")
    cxx_literal("${CMAKE_MATCH_2}" name)
    string(APPEND rows "  {'V', 0x${current}, 0, \"${name}\"},\n")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "^HUT ([0-9a-fA-F][0-9a-fA-F])  (.+)$")
    set(section page)
    set(current "${CMAKE_MATCH_1}")
    cxx_literal("${CMAKE_MATCH_2}" name)
    string(APPEND rows "  {'H', 0x${current}, 0, \"${name}\"},\n")
    math(EXPR count "${count} + 1")
  elseif(NOT line MATCHES "^\t" AND NOT line STREQUAL "" AND NOT line MATCHES "^#")
    set(section none)
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "${USB_IDS} holds no vendors or usage pages")
endif()

file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${USB_IDS} by cmake/GenerateUsbIdsTable.cmake; do not edit.\n"
  "#include \"app/cli/UsbIdsTable.h\"\n\n"
  "const TUsbIdsRow UsbIdsRows[] = {\n${rows}};\n\n"
  "const std::size_t UsbIdsRowCount = ${count};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
