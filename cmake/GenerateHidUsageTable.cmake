# Generates the C++ table of the HID Usage Tables that both builds carry (app/cli/HidUsageTable.h).
#
#   cmake -DHUT_JSON=data/hut/ParsedHidUsageTable.json -DOUTPUT=hid_usage_table.cpp -P GenerateHidUsageTable.cmake
#
# The input is the tables parsed into JSON (data/hut/README.md): an object with "UsageTableVersion",
# "UsageTableRevision" and "UsagePages", each page {"Kind", "Id", "Name", "UsageIds": [{"Id", "Name",
# "Kinds"}], "UsageIdGenerator"}. A page of Kind "Generated" names its usages by number instead of by
# list: {"NamePrefix", "StartUsageId", "EndUsageId"} ("Button" 1..65535: usage n is "Button n").
# Rows: 'P' a page (Page, its name), 'U' a usage (Page, First = the usage), 'G' a generated range
# (Page, First..Last, the name prefix). They are sorted by page, then kind, then usage, so that the
# program can search them.
if(NOT EXISTS "${HUT_JSON}")
  message(FATAL_ERROR "The HID Usage Tables ${HUT_JSON} are missing")
endif()

file(READ "${HUT_JSON}" json)
string(JSON major ERROR_VARIABLE error GET "${json}" UsageTableVersion)
if(error)
  message(FATAL_ERROR "${HUT_JSON} is not the HID Usage Tables in JSON: ${error}")
endif()
string(JSON minor GET "${json}" UsageTableRevision)
string(JSON pages GET "${json}" UsagePages)
string(JSON page_count LENGTH "${pages}")
if(page_count EQUAL 0)
  message(FATAL_ERROR "${HUT_JSON} lists no usage pages")
endif()

# A name as a C++ string literal's contents (the names are UTF-8; some hold a non-ASCII hyphen).
function(cxx_literal name out)
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  # "??)" would read as a trigraph.
  string(REPLACE "?" "\\?" name "${name}")
  string(STRIP "${name}" name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Each row with a sort key in front ("pppp k uuuu|row"), the key dropped after sorting.
function(hex4 value out)
  math(EXPR text "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${text}" 2 -1 digits)
  string(LENGTH "${digits}" length)
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  string(TOUPPER "${digits}" digits)
  set(${out} "${digits}" PARENT_SCOPE)
endfunction()

function(check_id value what)
  if(NOT value MATCHES "^[0-9]+$" OR value GREATER 65535)
    message(FATAL_ERROR "${HUT_JSON}: ${what} has the ID '${value}', not a number 0..65535")
  endif()
endfunction()

set(rows "")
set(usage_count 0)
set(range_count 0)
math(EXPR last_page "${page_count} - 1")
foreach(p RANGE ${last_page})
  string(JSON page GET "${pages}" ${p})
  string(JSON page_id GET "${page}" Id)
  string(JSON page_name GET "${page}" Name)
  string(JSON page_kind GET "${page}" Kind)
  check_id("${page_id}" "page ${page_name}")
  hex4(${page_id} page_hex)
  cxx_literal("${page_name}" literal)
  list(APPEND rows "${page_hex} 0 0000|{'P', 0x${page_hex}, 0, 0, \"${literal}\"}")
  if(page_kind STREQUAL "Generated")
    string(JSON generator GET "${page}" UsageIdGenerator)
    string(JSON prefix GET "${generator}" NamePrefix)
    string(JSON first GET "${generator}" StartUsageId)
    string(JSON last GET "${generator}" EndUsageId)
    check_id("${first}" "the generator of page ${page_name}")
    check_id("${last}" "the generator of page ${page_name}")
    hex4(${first} first_hex)
    hex4(${last} last_hex)
    cxx_literal("${prefix}" literal)
    list(APPEND rows "${page_hex} 2 ${first_hex}|{'G', 0x${page_hex}, 0x${first_hex}, 0x${last_hex}, \"${literal}\"}")
    math(EXPR range_count "${range_count} + 1")
  endif()
  string(JSON usages GET "${page}" UsageIds)
  string(JSON usage_total LENGTH "${usages}")
  if(usage_total EQUAL 0)
    continue()
  endif()
  math(EXPR last_usage "${usage_total} - 1")
  foreach(u RANGE ${last_usage})
    string(JSON usage_id GET "${usages}" ${u} Id)
    string(JSON usage_name GET "${usages}" ${u} Name)
    check_id("${usage_id}" "a usage of page ${page_name}")
    hex4(${usage_id} usage_hex)
    cxx_literal("${usage_name}" literal)
    list(APPEND rows "${page_hex} 1 ${usage_hex}|{'U', 0x${page_hex}, 0x${usage_hex}, 0x${usage_hex}, \"${literal}\"}")
    math(EXPR usage_count "${usage_count} + 1")
  endforeach()
endforeach()

list(SORT rows)
list(LENGTH rows row_count)
set(body "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^[^|]*\\|" "" row "${row}")
  string(APPEND body "  ${row},\n")
endforeach()

get_filename_component(source_name "${HUT_JSON}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${source_name} (HID Usage Tables ${major}.${minor}) by cmake/GenerateHidUsageTable.cmake;\n"
  "// do not edit. ${page_count} pages, ${usage_count} usages listed by name, ${range_count} ranges named by number.\n"
  "#include \"app/cli/HidUsageTable.h\"\n\n"
  "const THidUsageRow HidUsageRows[] = {\n${body}};\n\n"
  "const std::size_t HidUsageRowCount = ${row_count};\n"
  "const char* const HidUsageTablesVersion = \"${major}.${minor}\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
