// rtl/NamedThread.cpp - TNamedThread.
#include "rtl/NamedThread.h"

namespace {

thread_local std::u16string CurrentName;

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

std::u16string TNamedThread::CurrentThreadName() { return CurrentName; }

std::u16string TNamedThread::GetThreadName() const {
  std::u16string Name = ThreadName();
  return Name.empty() ? FClassName : Name;
}

void TNamedThread::NameThread() { CurrentName = GetThreadName(); }
