// winapi/kernel32/ThreadApi.cpp - Sleep, SleepEx, APCs and thread identities.
#include "winapi/kernel32/ThreadApi.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/HandleTable.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/PosixErrors.h"
#include "winapi/kernel32/ThreadContext.h"

namespace {

// The object behind a handle from OpenThread: the thread's context and the access granted.
class ThreadObject : public winapi::KernelObject {
public:
  ThreadObject(std::shared_ptr<winapi::ThreadContext> context, DWORD access)
      : context_(std::move(context)), access_(access) {}

  winapi::ThreadContext& Context() const { return *context_; }
  // Every requested bit must have been granted, not just one of them: a handle opened with 0x0040
  // doesn't grant 0x0060.
  bool Grants(DWORD access) const {
    return (access_ & access) == access || (access_ & THREAD_ALL_ACCESS) == THREAD_ALL_ACCESS;
  }

private:
  // Shared ownership keeps the context valid for as long as the handle's object lives, even after
  // the thread itself has ended.
  std::shared_ptr<winapi::ThreadContext> context_;
  DWORD access_;
};

// Not constexpr, because a constant expression cannot contain reinterpret_cast.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Pairs a priority level with the nice value that stands for it. The two run in opposite
// directions: a higher priority has a lower nice value.
struct PriorityLevel {
  int priority;
  int nice;
};
constexpr PriorityLevel kPriorityLevels[] = {
    {THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},  {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},       {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};

// The host's id of the thread behind hThread, if the handle grants `access`; 0 and the last error
// otherwise.
DWORD HostThreadId(HANDLE hThread, DWORD access) {
  // The pseudo-handle has no entry to look up and no access mask, so a thread may always act on
  // itself.
  if (hThread == kCurrentThread) return winapi::ThreadContext::Current()->ThreadId();
  auto thread = winapi::LookupHandle<ThreadObject>(hThread);
  if (!thread) return 0;
  if (!thread->Grants(access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return thread->Context().ThreadId();
}

}  // namespace

void WINAPI Sleep(DWORD dwMilliseconds) {
  winapi::ThreadContext::Current()->Wait(dwMilliseconds, false);
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  // Any non-zero BOOL counts as alertable, not just TRUE.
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
    // Takes a reference of its own, since the handle's object may go once this block ends.
    context = thread->Context().shared_from_this();
  }
  // Refused when the thread has ended, which can happen even after the handle was found valid.
  if (!context->QueueApc(pfnAPC, dwData)) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  return 1;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  // Only the exact levels in the table are accepted: 3 is rejected, not rounded to a neighbour.
  // This check precedes the handle's, so a bad level is reported first when both are wrong.
  const auto level = std::find_if(std::begin(kPriorityLevels), std::end(kPriorityLevels),
                                  [nPriority](const PriorityLevel& known) { return known.priority == nPriority; });
  if (level == std::end(kPriorityLevels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD id = HostThreadId(hThread, THREAD_SET_INFORMATION);
  if (id == 0) return FALSE;
  // On Linux, PRIO_PROCESS with a thread id changes that one thread and not the whole process.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(id), level->nice) != 0) {
    // Saved at once, because building the message below could overwrite errno.
    const int error = errno;
    SetLastError(winapi::NoteErrnoCause(error == ESRCH ? DWORD{ERROR_INVALID_HANDLE} : DWORD{ERROR_ACCESS_DENIED},
                                        "setpriority(" + std::to_string(level->nice) + ")", error));
    return FALSE;
  }
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  const DWORD id = HostThreadId(hThread, THREAD_QUERY_INFORMATION);
  if (id == 0) return THREAD_PRIORITY_ERROR_RETURN;
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells it from a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
  if (nice == -1 && errno != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  // The host may hold a nice value that is not in the table: 7 is 2 away from 5 and 3 away from
  // 10, so it reads as BELOW_NORMAL. In a tie the earlier entry wins, so -15 reads as HIGHEST.
  const auto nearest = std::min_element(std::begin(kPriorityLevels), std::end(kPriorityLevels),
                                        [nice](const PriorityLevel& a, const PriorityLevel& b) {
                                          return std::abs(a.nice - nice) < std::abs(b.nice - nice);
                                        });
  return nearest->priority;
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
  // The requested access is stored as given and tested later, when the handle is used.
  return winapi::InsertHandle(std::make_shared<ThreadObject>(std::move(context), dwDesiredAccess));
}

HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
