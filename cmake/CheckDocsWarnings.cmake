# cmake -DLOG=<warnings.log> -P CheckDocsWarnings.cmake: fails, showing them, when Doxygen warned.
file(READ ${LOG} warnings)
string(STRIP "${warnings}" warnings)
if(warnings)
  message(FATAL_ERROR "Doxygen warned:\n${warnings}")
endif()
