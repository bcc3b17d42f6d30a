// rtl/CriticalSection.h - TCriticalSection, a recursive lock, and its scoped guard.
//
// Guards data shared between the main thread and worker threads. Like the system's critical section
// it may be entered again by the thread that holds it (each Enter needs its Leave). It also meets the
// standard Lockable requirements, so std::scoped_lock works with it as well as TCriticalSectionLock.
//
//   TCriticalSectionLock Lock(FCS);   // entered here, left at the end of the scope
#pragma once

#include <mutex>

#include "rtl/Object.h"

class TCriticalSection : public TObject {
public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // Enters when no other thread holds the section; returns whether it did.
  [[nodiscard]] bool TryEnter() { return FMutex.try_lock(); }

  // Lockable.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  [[nodiscard]] bool try_lock() { return TryEnter(); }

private:
  std::recursive_mutex FMutex;
};

class TCriticalSectionLock {
public:
  explicit TCriticalSectionLock(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
  ~TCriticalSectionLock() { FSection.Leave(); }
  TCriticalSectionLock(const TCriticalSectionLock&) = delete;
  TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
  TCriticalSection& FSection;
};
