// hid/ReadThread.cpp - THidDeviceReadThread: one device's input reports, read on a thread of its own.
//
// The thread keeps one overlapped read pending and waits for it in alertable slices of the device's
// ThreadSleepTime, so that it notices a stop request within one slice. Each report goes to the main
// thread by Synchronize; the thread stays blocked until OnData has returned, so the handler sees a
// stable buffer and no lock is needed. The device's timing is read at every wait.
#include "hid/HidControllerClass.h"

#include <algorithm>
#include <vector>

namespace {

// The device copies its timing from the controller as it stands, and the controller takes any value.
// The waits use it within the device's own ranges: a slice of 0 would make the thread spin, and a
// negative one would be INFINITE and the thread would never see a stop request.
DWORD SleepSlice(int32_t ThreadSleepTime) {
  return static_cast<DWORD>(std::clamp<int32_t>(ThreadSleepTime, 10, 10000));
}
DWORD PollingPause(int32_t PollingDelayTime) {
  return static_cast<DWORD>(std::clamp<int32_t>(PollingDelayTime, 0, 10000));
}

}  // namespace

THidDeviceReadThread::THidDeviceReadThread(bool CreateSuspended)
    : TNamedThread(CreateSuspended, u"THidDeviceReadThread") {
  throw EControllerError(SDirectReadThreadCreation);
}

// The capabilities are read here, on the main thread, which also caches the device's preparsed data
// before the thread runs. The buffer keeps this length for the thread's whole life.
THidDeviceReadThread::THidDeviceReadThread(THidDevice* Dev)
    : TNamedThread(false, u"THidDeviceReadThread"), FDevice(Dev) {
  FReport.resize(Dev->Caps().InputReportByteLength);
  Start();
}

// Execute uses this object's members: the thread must end before they go.
THidDeviceReadThread::~THidDeviceReadThread() {
  if (!Started()) return;
  Terminate();
  WaitFor();
}

void THidDeviceReadThread::Execute() {
  NameThread();
  DWORD SleepRet = WAIT_IO_COMPLETION;  // WAIT_IO_COMPLETION: no read pending
  try {
    while (!Terminated()) {
      SleepRet = WAIT_IO_COMPLETION;
      // The length comes from the buffer, sized from the capabilities at construction: the
      // capabilities of a device do not change, and the buffer must never be overrun.
      std::fill(FReport.begin(), FReport.end(), uint8_t{0});
      if (FDevice->ReadFileEx(FReport.data(), static_cast<DWORD>(FReport.size()),
                              &DummyReadCompletion)) {
        do {
          SleepRet = SleepEx(SleepSlice(FDevice->ThreadSleepTime()), TRUE);
        } while (!Terminated() && SleepRet != WAIT_IO_COMPLETION);
        if (Terminated()) break;
        FNumBytesRead = FDevice->HidOverlappedReadResult();
        if (FNumBytesRead > 0) {
          Synchronize(TThreadMethod::Bind<&THidDeviceReadThread::DoData>(this));
          // A handler that stopped the thread may have freed the device: nothing of it is touched.
          if (Terminated()) break;
        }
        const DWORD Pause = PollingPause(FDevice->PollingDelayTime());
        if (Pause > 0) SleepEx(Pause, TRUE);
      } else {
        FErr = GetLastError();
        Synchronize(TThreadMethod::Bind<&THidDeviceReadThread::DoDataError>(this));
        if (Terminated()) break;
        SleepEx(SleepSlice(FDevice->ThreadSleepTime()), TRUE);
      }
    }
  } catch (...) {
    CancelPendingRead(SleepRet);
    throw;
  }
  CancelPendingRead(SleepRet);
}

// The system may go on writing into the buffer and the device's OVERLAPPED record until the
// cancelled read has completed, which it does in this thread's next alertable wait.
void THidDeviceReadThread::CancelPendingRead(DWORD SleepRet) {
  if (SleepRet == WAIT_IO_COMPLETION) return;
  FDevice->CancelIO(omhRead);
  SleepEx(SleepSlice(FDevice->ThreadSleepTime()), TRUE);
}

// The first byte is the report ID and is not counted in Size. Data points into the thread's buffer,
// which the next read reuses only after the handler has returned.
void THidDeviceReadThread::DoData() {
  const THidDataEvent OnData = FDevice->OnData();
  if (!OnData.Assigned() || FReport.empty()) return;
  const THandlerRunning Running(FInHandler);
  OnData(FDevice, FReport[0], FReport.data() + 1, static_cast<uint16_t>(FNumBytesRead - 1));
}

void THidDeviceReadThread::DoDataError() {
  const THidDataErrorEvent OnDataError = FDevice->OnDataError();
  if (!OnDataError.Assigned()) return;
  const THandlerRunning Running(FInHandler);
  OnDataError(FDevice, FErr);
}

// ---- threads stopped from their own handlers ----

namespace {
// Main thread only, as every stop is.
std::vector<THidDeviceReadThread*>& RetiredThreads() {
  static std::vector<THidDeviceReadThread*> Retired;
  return Retired;
}
}  // namespace

void THidDeviceReadThread::Retire(THidDeviceReadThread* Thread) {
  Thread->Terminate();
  RetiredThreads().push_back(Thread);
}

void THidDeviceReadThread::FreeRetired(bool Wait) {
  std::vector<THidDeviceReadThread*>& Retired = RetiredThreads();
  std::erase_if(Retired, [Wait](THidDeviceReadThread* Thread) {
    // One still in its handler waits for the call this thread is making: it cannot be waited for.
    if (Thread->FInHandler || (!Wait && !Thread->Finished())) return false;
    delete Thread;
    return true;
  });
}

void WINAPI THidDeviceReadThread::DummyReadCompletion(DWORD /*ErrorCode*/, DWORD /*Count*/,
                                                      LPOVERLAPPED /*Ovl*/) {}
