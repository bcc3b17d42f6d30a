// rtl/NamedThread.cpp - TNamedThread.
#include "rtl/NamedThread.h"

#include <utility>

namespace {

// The named thread object that runs on this thread. A plain pointer on purpose: where thread-local
// storage is emulated (MinGW), a thread_local with a destructor is destroyed at thread exit after its
// storage was freed, so a string kept here would hand the heap a pointer read from freed memory. The
// thread object outlives the code its thread runs, so the pointer is good wherever that code reads it.
thread_local const TNamedThread* CurrentThread = nullptr;

}  // namespace

TNamedThread::TNamedThread(bool CreateSuspended, std::u16string ClassName)
    : TThread(CreateSuspended), FClassName(std::move(ClassName)) {}

std::u16string TNamedThread::ThreadName() const {
  std::lock_guard Guard(FNameLock);
  return FThreadName;
}

void TNamedThread::SetThreadName(const std::u16string& Name) {
  std::lock_guard Guard(FNameLock);
  FThreadName = Name;
}

std::u16string TNamedThread::CurrentThreadName() {
  if (!CurrentThread) return {};
  std::lock_guard Guard(CurrentThread->FNameLock);
  return CurrentThread->FGivenName;
}

std::u16string TNamedThread::GetThreadName() const {
  std::u16string Name = ThreadName();
  return Name.empty() ? FClassName : Name;
}

void TNamedThread::NameThread() {
  std::u16string Name = GetThreadName();
  std::lock_guard Guard(FNameLock);
  FGivenName = std::move(Name);
  CurrentThread = this;
}
