// winapi/kernel32/ThreadApi.h - threads, waits and asynchronous procedure calls.
//
// Waits are per thread: Sleep and SleepEx poll the thread's wake fd and the device fds its pending
// reads registered. An alertable wait (SleepEx(ms, TRUE)) runs the thread's queued APCs, user APCs
// from QueueUserAPC and I/O completion routines of ReadFileEx/WriteFileEx, and then returns
// WAIT_IO_COMPLETION; a non-alertable one leaves them queued.
#pragma once

#include "winapi/base/WinTypes.h"

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_FAILED 0xFFFFFFFF

#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_GET_CONTEXT 0x0008
#define THREAD_SET_CONTEXT 0x0010
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_SET_INFORMATION 0x0020
#define SYNCHRONIZE 0x00100000L
#define THREAD_ALL_ACCESS 0x001FFFFF

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Suspends the thread for at least dwMilliseconds without running APCs (INFINITE: for ever).
void WINAPI Sleep(DWORD dwMilliseconds);
// Waits dwMilliseconds. Alertable: returns WAIT_IO_COMPLETION as soon as it has run one or more APCs
// (at once when some are queued already), else 0 when the time is up.
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);

// Queues pfnAPC(dwData) to the thread behind hThread (GetCurrentThread() or a handle from OpenThread
// with THREAD_SET_CONTEXT). Non-zero on success; 0 and the last error otherwise (ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE for a thread that has ended).
DWORD WINAPI QueueUserAPC(PAPCFUNC pfnAPC, HANDLE hThread, ULONG_PTR dwData);

// The pseudo-handle (HANDLE)-2 that stands for the calling thread; it needs no closing.
HANDLE WINAPI GetCurrentThread();
DWORD WINAPI GetCurrentThreadId();
// A real handle to a live thread that used this layer (every thread that asked for its id did).
// NULL with ERROR_INVALID_PARAMETER for an unknown id. Close it with CloseHandle.
HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);

// A thread's priority within the process's class, kept as the host's nice value of that thread:
// IDLE 19, LOWEST 10, BELOW_NORMAL 5, NORMAL 0, ABOVE_NORMAL -5, HIGHEST -10, TIME_CRITICAL -20.
// hThread: GetCurrentThread() or a handle from OpenThread with THREAD_SET_INFORMATION (Set) or
// THREAD_QUERY_INFORMATION (Get). Set fails with ERROR_INVALID_PARAMETER for another level, and with
// ERROR_ACCESS_DENIED where the host refuses: without the right to, a thread's nice value only rises,
// so a lowered priority cannot be raised again. Get answers the level nearest the nice value, or
// THREAD_PRIORITY_ERROR_RETURN and the last error.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);

// The pseudo-handle (HANDLE)-1 that stands for the calling process.
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetCurrentProcessId();
