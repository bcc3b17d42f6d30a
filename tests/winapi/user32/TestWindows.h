// tests/winapi/user32/TestWindows.h - recording windows and message-loop threads for the user32 tests.
//
// The tests run against our user32 on Linux and against the system's under Wine, so they watch
// windows through their window procedure only: a Recorder, handed to the window as lpCreateParams,
// keeps the messages it is interested in (the system sends more than these) and answers them.
#pragma once

#include "winapi/Windows.h"

#include <condition_variable>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace user32test {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::thread::id thread;
  bool isWindow;  // IsWindow(hwnd) while the procedure ran
};

class Recorder {
public:
  using Answer = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

  // The procedure's result for the kept messages; DefWindowProcW when unset.
  void SetAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }

  LRESULT Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Kept(message)) return DefWindowProcW(hwnd, message, wParam, lParam);
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      received_.push_back({hwnd, message, wParam, lParam, std::this_thread::get_id(), IsWindow(hwnd) != FALSE});
      answer = answer_;
      changed_.notify_all();
    }
    return answer ? answer(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
  }

  std::vector<Received> Messages() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  std::vector<UINT> Numbers() const {
    std::vector<UINT> numbers;
    for (const Received& r : Messages()) numbers.push_back(r.message);
    return numbers;
  }

  // Waits (up to 10 s) until a message with this number has arrived; false on time-out.
  bool WaitFor(UINT message) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const Received& r : received_)
        if (r.message == message) return true;
      return false;
    });
  }

private:
  static bool Kept(UINT message) {
    switch (message) {
      case WM_NCCREATE:
      case WM_CREATE:
      case WM_DESTROY:
      case WM_NCDESTROY:
      case WM_CLOSE:
      case WM_DEVICECHANGE:
        return true;
      default:
        return message >= WM_USER;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  Answer answer_;
};

// Takes the Recorder from lpCreateParams at WM_NCCREATE and hands it every later message.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!recorder) return DefWindowProcW(hwnd, message, wParam, lParam);
  return recorder->Receive(hwnd, message, wParam, lParam);
}

inline const std::u16string kRecordingClass = u"MarvikUser32TestRecording";

// Registers the recording class once per process; classes live as long as the process.
inline void RegisterRecordingClass() {
  static const ATOM atom = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    windowClass.lpszClassName = winapi::WStr(kRecordingClass);
    return RegisterClassW(&windowClass);
  }();
  (void)atom;
}

// A window of the recording class on the calling thread: top-level with parent 0, message-only with
// HWND_MESSAGE.
inline HWND MakeWindow(Recorder& recorder, HWND parent = HWND_MESSAGE, DWORD style = 0) {
  RegisterRecordingClass();
  return CreateWindowExW(0, winapi::WStr(kRecordingClass), nullptr, style, 0, 0, 0, 0, parent, nullptr,
                         nullptr, &recorder);
}

// Runs every message of the calling thread up to WM_QUIT.
inline void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A thread that runs `setup` and then its message loop until Stop (or destruction). Its control
// window ends the loop when closed.
class LoopThread {
public:
  explicit LoopThread(std::function<void()> setup) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, setup = std::move(setup), &ready] {
      control_.SetAnswer([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
      });
      controlWindow_ = MakeWindow(control_);
      id_ = std::this_thread::get_id();
      setup();
      ready.set_value();
      RunMessageLoop();
    });
    started.wait();
  }
  ~LoopThread() { Stop(); }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  void Stop() {
    if (!thread_.joinable()) return;
    PostMessageW(controlWindow_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  std::thread::id Id() const { return id_; }
  HWND ControlWindow() const { return controlWindow_; }

private:
  Recorder control_;
  HWND controlWindow_ = nullptr;
  std::thread::id id_;
  std::thread thread_;
};

}  // namespace user32test
