// winapi/kernel32/LastError.cpp - one last-error code per thread, as the system keeps it.
#include "winapi/kernel32/LastError.h"

namespace {
thread_local DWORD lastError = 0;
}

DWORD WINAPI GetLastError() { return lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }
