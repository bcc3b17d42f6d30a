// winapi/kernel32/FileApi.h - device files: opening, reading, writing, overlapped I/O, device control.
//
// Paths are claimed by the registered device providers (the simulated bus, hidraw); a path nobody
// claims does not exist (ERROR_FILE_NOT_FOUND). Overlapped I/O follows the system: a handle opened with
// FILE_FLAG_OVERLAPPED takes ReadFileEx/WriteFileEx, whose completion routine runs on the issuing
// thread inside its next alertable wait (SleepEx(ms, TRUE) then returns WAIT_IO_COMPLETION). While a
// request runs its OVERLAPPED record must stay valid; Internal holds its status and InternalHigh its
// count. Events (OVERLAPPED.hEvent) are not signalled: the field is left to the caller.
#pragma once

#include "winapi/base/WinTypes.h"

#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_OVERLAPPED 0x40000000

#define STATUS_PENDING 0x00000103L
#define HasOverlappedIoCompleted(lpOverlapped) (static_cast<DWORD>((lpOverlapped)->Internal) != STATUS_PENDING)

// Opens a device path. Returns a handle, or INVALID_HANDLE_VALUE with the last error: the claiming
// provider's error, or ERROR_FILE_NOT_FOUND when no provider knows the path. On success the last error
// is ERROR_SUCCESS. lpSecurityAttributes and hTemplateFile are ignored.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Reads up to nNumberOfBytesToRead bytes. Without an OVERLAPPED record (or on a handle opened without
// FILE_FLAG_OVERLAPPED) it waits for the device, without running APCs, and stores the count in
// *lpNumberOfBytesRead. With a record on an overlapped handle it returns TRUE when the read completed
// at once, else FALSE with ERROR_IO_PENDING; GetOverlappedResult gives the outcome later.
// ERROR_ACCESS_DENIED for a handle opened without read access.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// The same for writes; ERROR_ACCESS_DENIED without write access.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

// Starts an overlapped read owned by the calling thread. TRUE (last error ERROR_SUCCESS) when it
// started: lpCompletionRoutine(error, bytes, lpOverlapped) will run in one of this thread's alertable
// waits, even when the read completes at once. FALSE with the error when it could not start (then no
// routine runs). The handle must have been opened with FILE_FLAG_OVERLAPPED (else
// ERROR_INVALID_PARAMETER). hEvent of the record is not used.
BOOL WINAPI ReadFileEx(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                       LPOVERLAPPED lpOverlapped, LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);
// The same for writes.
BOOL WINAPI WriteFileEx(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                        LPOVERLAPPED lpOverlapped, LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);

// The outcome of an overlapped request, read from its OVERLAPPED record: TRUE and the count when it
// succeeded; FALSE with its error (and the count) when it failed; FALSE with ERROR_IO_INCOMPLETE while
// it runs, unless bWait, in which case it waits (without running APCs) for the end.
BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait);

// Cancels every pending request that the calling thread started on hFile: each ends with
// ERROR_OPERATION_ABORTED and 0 bytes, and its completion routine runs in the thread's next
// alertable wait. Requests of other threads are not touched. TRUE also when nothing was pending.
BOOL WINAPI CancelIo(HANDLE hFile);

// A device control, carried out at once. With an OVERLAPPED record its Internal/InternalHigh receive
// the outcome too.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);
