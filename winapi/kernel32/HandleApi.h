// winapi/kernel32/HandleApi.h - closing handles.
#pragma once

#include "winapi/base/WinTypes.h"

// Closes an open handle. Other threads that are using the object meanwhile are not disturbed; a file
// whose last handle this was ends its pending reads and writes with ERROR_OPERATION_ABORTED. The
// current thread's pseudo-handle needs no closing: TRUE, nothing happens. Anything else that is not an
// open handle: FALSE with ERROR_INVALID_HANDLE.
BOOL WINAPI CloseHandle(HANDLE hObject);
