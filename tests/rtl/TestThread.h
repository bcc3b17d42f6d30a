// tests/rtl/TestThread.h - a TThread whose body is a function, for the thread tests.
#pragma once

#include <functional>
#include <utility>

#include "rtl/Thread.h"

// Starts itself at the end of its constructor unless created suspended; stops itself in its own
// destructor because Execute uses its member FBody.
class TLambdaThread final : public TThread {
public:
  using TBody = std::function<void(TLambdaThread&)>;

  explicit TLambdaThread(TBody Body, bool CreateSuspended = false)
      : TThread(CreateSuspended), FBody(std::move(Body)) {
    if (!CreateSuspended) Start();
  }
  ~TLambdaThread() override {
    Terminate();
    if (Started()) WaitFor();
  }

  using TThread::SetReturnValue;
  using TThread::Synchronize;

protected:
  void Execute() override { FBody(*this); }

private:
  TBody FBody;
};
