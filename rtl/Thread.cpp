// rtl/Thread.cpp - TThread.
#include "rtl/Thread.h"

#include "rtl/SyncQueue.h"

namespace {

void InvokeThreadMethod(const void* Target) { (*static_cast<const TThreadMethod*>(Target))(); }

void InvokeFunction(const void* Target) { (*static_cast<const std::function<void()>*>(Target))(); }

}  // namespace

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  if (FStarted && !FFinished) {
    Terminate();
    WaitFor();
  }
  if (FThread.joinable()) FThread.join();
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw EThread(u"Cannot call Start on a thread that was started before");
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    FStarted = false;
    throw;
  }
}

void TThread::Terminate() {
  FTerminated = true;
  TerminatedSet();
}

int TThread::WaitFor() {
  if (!FStarted) throw EThread(u"Cannot wait for a thread that was not started");
  if (std::this_thread::get_id() == FThreadID.load()) throw EThread(u"A thread cannot wait for itself");
  rtl::detail::WaitUntilFinished(FFinished);
  return FReturnValue;
}

void TThread::DoTerminate() {
  if (FOnTerminate.Assigned()) Synchronize([this] { FOnTerminate(this); });
}

void TThread::Synchronize(TThread* /*AThread*/, const TThreadMethod& Method) {
  rtl::detail::RunOnMainThread(&InvokeThreadMethod, &Method);
}

void TThread::Synchronize(TThread* /*AThread*/, const std::function<void()>& Proc) {
  rtl::detail::RunOnMainThread(&InvokeFunction, &Proc);
}

// No exception may leave a thread's entry (it would end the program): they are kept instead.
void TThread::Run() noexcept {
  FThreadID = std::this_thread::get_id();
  if (!FTerminated) {
    try {
      Execute();
    } catch (...) {
      FFatalException = std::current_exception();
    }
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException) FFatalException = std::current_exception();
  }
  // The last access to this object: once Finished is set, a waiter may delete it (the destructor
  // still joins the thread, which has nothing left to do but return).
  rtl::detail::SignalFinished(FFinished);
}
