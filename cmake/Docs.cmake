# The target "docs": the reference of the controller's programming interface, made by Doxygen from
# the comments of the public headers (cmake/InstallLibrary.cmake) and the pages of docs/api, into
# <build>/docs/html. Doxygen's warnings go to <build>/docs/warnings.log; the target fails when there
# are any, so the reference stays whole.
find_program(DOXYGEN_EXECUTABLE doxygen)
find_package(Python3 COMPONENTS Interpreter)
if(NOT DOXYGEN_EXECUTABLE OR NOT Python3_Interpreter_FOUND OR NOT MARVIK_INSTALLED_HEADERS)
  message(STATUS "No doxygen or python3: the target docs is not made")
  return()
endif()

set(DOCS_SOURCE_DIR ${MARVIK_SOURCE_ROOT}/docs/api)
set(DOCS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/docs)
set(docs_inputs ${DOCS_SOURCE_DIR}/mainpage.md ${DOCS_SOURCE_DIR}/threading.md)
foreach(header IN LISTS MARVIK_INSTALLED_HEADERS)
  list(APPEND docs_inputs ${MARVIK_SOURCE_ROOT}/${header})
endforeach()
list(JOIN docs_inputs " \\\n    " DOCS_INPUT)
configure_file(${DOCS_SOURCE_DIR}/Doxyfile.in ${DOCS_OUTPUT_DIR}/Doxyfile @ONLY)

add_custom_command(
  OUTPUT ${DOCS_OUTPUT_DIR}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DOCS_OUTPUT_DIR}/html
  COMMAND ${DOXYGEN_EXECUTABLE} ${DOCS_OUTPUT_DIR}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -DLOG=${DOCS_OUTPUT_DIR}/warnings.log -P ${MARVIK_SOURCE_ROOT}/cmake/CheckDocsWarnings.cmake
  DEPENDS ${docs_inputs} ${DOCS_SOURCE_DIR}/Doxyfile.in ${DOCS_SOURCE_DIR}/comment-filter.py
  WORKING_DIRECTORY ${DOCS_OUTPUT_DIR}
  COMMENT "Generating the interface reference with Doxygen"
  VERBATIM)
add_custom_target(docs DEPENDS ${DOCS_OUTPUT_DIR}/html/index.html)
