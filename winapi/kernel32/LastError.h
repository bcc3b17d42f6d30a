// winapi/kernel32/LastError.h - the calling thread's last-error code.
#pragma once

#include "winapi/base/WinTypes.h"

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);
