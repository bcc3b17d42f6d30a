// winapi/kernel32/ThreadApi.cpp - Sleep, SleepEx, APCs and thread identities.
#include "winapi/kernel32/ThreadApi.h"

#include <unistd.h>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/HandleTable.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/ThreadContext.h"

namespace {

// The object behind a handle from OpenThread: the thread's context and the access granted.
class ThreadObject : public winapi::KernelObject {
public:
  ThreadObject(std::shared_ptr<winapi::ThreadContext> context, DWORD access)
      : context_(std::move(context)), access_(access) {}

  winapi::ThreadContext& Context() const { return *context_; }
  bool Grants(DWORD access) const {
    return (access_ & access) == access || (access_ & THREAD_ALL_ACCESS) == THREAD_ALL_ACCESS;
  }

private:
  std::shared_ptr<winapi::ThreadContext> context_;
  DWORD access_;
};

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

}  // namespace

void WINAPI Sleep(DWORD dwMilliseconds) {
  winapi::ThreadContext::Current()->Wait(dwMilliseconds, false);
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  return winapi::ThreadContext::Current()->Wait(dwMilliseconds, bAlertable != FALSE);
}

DWORD WINAPI QueueUserAPC(PAPCFUNC pfnAPC, HANDLE hThread, ULONG_PTR dwData) {
  if (!pfnAPC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<winapi::ThreadContext> context;
  if (hThread == kCurrentThread) {
    context = winapi::ThreadContext::Current();
  } else {
    auto thread = winapi::LookupHandle<ThreadObject>(hThread);
    if (!thread) return 0;
    if (!thread->Grants(THREAD_SET_CONTEXT)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    context = thread->Context().shared_from_this();
  }
  if (!context->QueueApc(pfnAPC, dwData)) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  return 1;
}

HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }

DWORD WINAPI GetCurrentThreadId() {
  // Making the context here registers the thread, so that OpenThread finds every id handed out.
  return winapi::ThreadContext::Current()->ThreadId();
}

HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL, DWORD dwThreadId) {
  auto context = winapi::ThreadContext::Find(dwThreadId);
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return winapi::InsertHandle(std::make_shared<ThreadObject>(std::move(context), dwDesiredAccess));
}

HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
