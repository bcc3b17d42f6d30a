// rtl/NamedThread.h - TNamedThread, a thread with a name for debugging and logs.
//
// Several threads of the same class run at once (one read thread per device); a name tells them
// apart. The name is ThreadName when one was set, otherwise the class name that the derived class
// passes to the constructor. Execute calls NameThread() to attach the name to the running thread,
// where CurrentThreadName() reads it (log lines, diagnostics).
#pragma once

#include <mutex>
#include <string>

#include "rtl/Thread.h"

class TNamedThread : public TThread {
public:
  explicit TNamedThread(bool CreateSuspended, std::u16string ClassName = u"TNamedThread");

  // The name set by SetThreadName; empty when none was set. Safe to call from any thread.
  [[nodiscard]] std::u16string ThreadName() const;
  virtual void SetThreadName(const std::u16string& Name);

  // The name that NameThread gives the calling thread; empty on a thread that was never named.
  [[nodiscard]] static std::u16string CurrentThreadName();

protected:
  // ThreadName, or the class name when no name was set.
  [[nodiscard]] virtual std::u16string GetThreadName() const;
  // Names the calling thread (call it from Execute) after GetThreadName.
  virtual void NameThread();

private:
  const std::u16string FClassName;
  mutable std::mutex FNameLock;  // SetThreadName may run while the thread reads the name
  std::u16string FThreadName;
  std::u16string FGivenName;  // what NameThread gave the running thread
};
