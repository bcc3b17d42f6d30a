// app/cli/ReportRequest.cpp - a GET_REPORT request on its own handle, waited for or left to end.
#include "app/cli/ReportRequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "hid/HidControllerClass.h"
#include "platform/LastErrorCause.h"

namespace {

// The HID class's report controls, as its documentation defines them:
// CTL_CODE(FILE_DEVICE_KEYBOARD, 100 or 104, METHOD_OUT_DIRECT, FILE_ANY_ACCESS).
constexpr DWORD IoctlHidGetFeature = 0x000B0192;
constexpr DWORD IoctlHidGetInputReport = 0x000B01A2;

// How long a failed request looks for the device's departure: the node of a device that leaves
// during a request goes a few milliseconds after the request failed.
constexpr auto DepartureGrace = std::chrono::milliseconds(250);
constexpr auto DepartureLook = std::chrono::milliseconds(10);

std::atomic<int> LeftRunning{0};

HANDLE OpenForRequest(const std::u16string& Path) {
  constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE File = CreateFileW(winapi::WStr(Path), GENERIC_READ | GENERIC_WRITE, Share, nullptr, OPEN_EXISTING,
                            0, nullptr);
  // A device the system holds (a keyboard, a mouse) still answers reports on a query-only handle.
  if (File == INVALID_HANDLE_VALUE)
    File = CreateFileW(winapi::WStr(Path), 0, Share, nullptr, OPEN_EXISTING, 0, nullptr);
  return File;
}

bool DeviceLeft(const std::u16string& Path) {
  const auto Until = std::chrono::steady_clock::now() + DepartureGrace;
  for (;;) {
    HANDLE File = CreateFileW(winapi::WStr(Path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
      const DWORD Error = GetLastError();
      if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_DEVICE_NOT_CONNECTED ||
          Error == ERROR_PATH_NOT_FOUND)
        return true;
    } else {
      CloseHandle(File);
    }
    if (std::chrono::steady_clock::now() >= Until) return false;
    std::this_thread::sleep_for(DepartureLook);
  }
}

// What one request shares between the command and the thread that makes it.
struct TRequest {
  std::u16string Path;
  DWORD Code = 0;
  std::mutex Lock;
  std::condition_variable Changed;
  bool Finished = false;
  TReportAnswer Answer;
};

void Run(TRequest& Request) {
  TReportAnswer Answer;
  {
    std::lock_guard Guard(Request.Lock);
    Answer.Report = Request.Answer.Report;
  }
  HANDLE File = OpenForRequest(Request.Path);
  DWORD Returned = 0;
  bool Ok = false;
  if (File != INVALID_HANDLE_VALUE) {
    Ok = DeviceIoControl(File, Request.Code, nullptr, 0, Answer.Report.data(),
                         static_cast<DWORD>(Answer.Report.size()), &Returned, nullptr) != 0;
    if (!Ok) {
      Answer.Error = GetLastError();
      Answer.Cause = platform::LastErrorCause();
    }
    CloseHandle(File);
  } else {
    Answer.Error = GetLastError();
    Answer.Cause = platform::LastErrorCause();
  }
  if (Ok) {
    Answer.Result = TReportAnswer::TResult::Done;
    Answer.Answered = std::min<std::size_t>(Returned, Answer.Report.size());
  } else if (Answer.Error == ERROR_DEVICE_NOT_CONNECTED || DeviceLeft(Request.Path)) {
    Answer.Result = TReportAnswer::TResult::Unplugged;
  }
  std::lock_guard Guard(Request.Lock);
  Request.Answer = std::move(Answer);
  Request.Finished = true;
  Request.Changed.notify_all();
}

}  // namespace

TReportAnswer RequestReport(const std::u16string& Path, bool Feature, std::vector<uint8_t> Report,
                            std::optional<int> TimeoutMs) {
  auto Request = std::make_shared<TRequest>();
  Request->Path = THidDevice::DevPathFixed(Path);
  Request->Code = Feature ? IoctlHidGetFeature : IoctlHidGetInputReport;
  Request->Answer.Report = std::move(Report);
  if (!TimeoutMs) {
    Run(*Request);
    return std::move(Request->Answer);
  }
  ++LeftRunning;
  std::thread([Request] {
    Run(*Request);
    --LeftRunning;
  }).detach();
  std::unique_lock Guard(Request->Lock);
  if (Request->Changed.wait_for(Guard, std::chrono::milliseconds(*TimeoutMs),
                                [&] { return Request->Finished; }))
    return std::move(Request->Answer);
  TReportAnswer TimedOut;
  TimedOut.Result = TReportAnswer::TResult::TimedOut;
  return TimedOut;
}

bool ReportRequestsLeftRunning() { return LeftRunning.load() > 0; }
