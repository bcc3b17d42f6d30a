// tests/winapi/user32/WindowTest.cpp - window classes, the order of creation and destruction
// messages, and a window's values.
#include "tests/winapi/user32/TestWindows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

using namespace user32test;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Checks window classes, the messages sent while windows are created and destroyed, and the values
// stored with a window. Most tests make windows with a Recorder and then compare its record with
// an expected sequence. The helper here reduces that record to the four creation and destruction
// messages, paired with their windows, so that the order across parent and child can be compared
// in one step. Where a return value of 0 could also mean success, a test clears the last error
// first and reads it afterwards.
std::vector<std::pair<HWND, UINT>> Lifecycle(const Recorder& recorder) {
  std::vector<std::pair<HWND, UINT>> lifecycle;
  for (const Received& r : recorder.Messages())
    if (r.message == WM_NCCREATE || r.message == WM_CREATE || r.message == WM_DESTROY ||
        r.message == WM_NCDESTROY)
      lifecycle.emplace_back(r.hwnd, r.message);
  return lifecycle;
}

TEST(WindowClass, NamesAreCaseInsensitiveAndUnique) {
  const std::u16string name = u"MarvikUser32TestCase";
  const std::u16string otherCase = u"MARVIKuser32testCASE";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.lpszClassName = winapi::WStr(name);
  // The class is registered in one spelling and used below in another, so that lookup, duplicate
  // detection and removal each have to ignore case.
  ASSERT_NE(RegisterClassW(&windowClass), 0);

  windowClass.lpszClassName = winapi::WStr(otherCase);
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&windowClass), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  Recorder recorder;
  // The class uses RecordingProc, which expects a Recorder in lpCreateParams.
  const HWND hwnd = CreateWindowExW(0, winapi::WStr(otherCase), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, nullptr, &recorder);
  ASSERT_NE(hwnd, nullptr);
  WCHAR buffer[64] = {};
  // The count leaves out the terminating null, and the name comes back as it was registered, not
  // as it was spelled for the creation.
  EXPECT_EQ(GetClassNameW(hwnd, buffer, 64), static_cast<int>(name.size()));
  EXPECT_EQ(winapi::FromWStr(buffer), name);

  SetLastError(0);
  // A class can't be removed while one of its windows exists, so the same call has to wait until
  // after DestroyWindow.
  EXPECT_FALSE(UnregisterClassW(winapi::WStr(name), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));

  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(winapi::WStr(otherCase), nullptr));
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(winapi::WStr(name), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(WindowClass, UnknownClassCreatesNoWindow) {
  const std::u16string name = u"MarvikUser32TestNeverRegistered";
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, winapi::WStr(name), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                            nullptr),
            nullptr);
  // Wine reports ERROR_CLASS_DOES_NOT_EXIST here.
  EXPECT_THAT(GetLastError(), AnyOf(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS),
                                    static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST)));
}

TEST(WindowLifecycle, DestructionReachesChildrenInOrder) {
  Recorder recorder;
  const HWND parent = MakeWindow(recorder, nullptr);
  ASSERT_NE(parent, nullptr);
  // Shares the parent's Recorder, so that the messages of both windows fall into a single ordered
  // list.
  const HWND child = MakeWindow(recorder, parent, WS_CHILD);
  ASSERT_NE(child, nullptr);
  EXPECT_THAT(Lifecycle(recorder), ElementsAre(Pair(parent, WM_NCCREATE), Pair(parent, WM_CREATE),
                                               Pair(child, WM_NCCREATE), Pair(child, WM_CREATE)));
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(parent));

  Recorder destruction;
  // RecordingProc looks up its Recorder in the user data for each message, so swapping the pointer
  // sends the later messages to a fresh record that holds nothing from creation.
  SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&destruction));
  SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&destruction));
  // Only the parent is destroyed by the test; the child has to go with it.
  ASSERT_TRUE(DestroyWindow(parent));
  // WM_DESTROY goes to the parent first, WM_NCDESTROY to it last, once its children are gone.
  EXPECT_THAT(Lifecycle(destruction), ElementsAre(Pair(parent, WM_DESTROY), Pair(child, WM_DESTROY),
                                                  Pair(child, WM_NCDESTROY), Pair(parent, WM_NCDESTROY)));
  // The handle must stay valid while each message is handled, even WM_NCDESTROY, the last one; it
  // becomes invalid once DestroyWindow has finished.
  for (const Received& r : destruction.Messages()) EXPECT_TRUE(r.isWindow) << r.message;
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST(WindowLifecycle, CreateStructCarriesTheArguments) {
  struct Seen {
    LPVOID params = nullptr;
    HWND parent = nullptr;
    LONG style = 0;
    int creates = 0;
  } seen;
  Recorder recorder;
  recorder.SetAnswer([&seen](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The new value is built in full before it is assigned, so seen.creates + 1 still reads the
      // old count.
      seen = {create->lpCreateParams, create->hwndParent, create->style, seen.creates + 1};
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  const HWND parent = MakeWindow(recorder, nullptr);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(seen.params, &recorder);
  EXPECT_EQ(seen.parent, nullptr);

  const HWND child = MakeWindow(recorder, parent, WS_CHILD);
  ASSERT_NE(child, nullptr);
  // One creation for the parent and one for the child; this shows that the values below come from
  // the child's WM_CREATE and are not left over from the parent's.
  EXPECT_EQ(seen.creates, 2);
  EXPECT_EQ(seen.params, &recorder);
  EXPECT_EQ(seen.parent, parent);
  // Only the WS_CHILD bit is compared, as the system may add other style bits.
  EXPECT_EQ(seen.style & WS_CHILD, static_cast<LONG>(WS_CHILD));
  DestroyWindow(parent);
}

// The two messages refuse in different ways: WM_NCCREATE with FALSE and WM_CREATE with -1. A 0
// from WM_CREATE would let the creation go on.
TEST(WindowLifecycle, RefusedCreationGivesNoWindow) {
  struct Case {
    UINT refusedAt;
    LRESULT refusal;
  };
  for (const Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}}) {
    Recorder recorder;
    recorder.SetAnswer([c](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == c.refusedAt) return c.refusal;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    EXPECT_EQ(MakeWindow(recorder), nullptr) << c.refusedAt;
    const auto messages = recorder.Messages();
    ASSERT_FALSE(messages.empty());
    // The caller gets no handle, so the one the procedure saw is taken from the first record to
    // show that it is no longer valid.
    EXPECT_FALSE(IsWindow(messages.front().hwnd)) << c.refusedAt;
  }
}

TEST(WindowLifecycle, CloseDestroysThroughDefWindowProc) {
  Recorder recorder;
  const HWND hwnd = MakeWindow(recorder);
  ASSERT_NE(hwnd, nullptr);
  // No answer is set, so the Recorder passes WM_CLOSE to DefWindowProcW, which destroys the window
  // before the send returns.
  EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_THAT(recorder.Numbers(), ElementsAre(WM_NCCREATE, WM_CREATE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY));
}

TEST(WindowLifecycle, DestroyedHandleIsRefused) {
  Recorder recorder;
  const HWND hwnd = MakeWindow(recorder);
  ASSERT_TRUE(DestroyWindow(hwnd));
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(hwnd));
  // Wine reports ERROR_ACCESS_DENIED here.
  EXPECT_THAT(GetLastError(), AnyOf(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE),
                                    static_cast<DWORD>(ERROR_ACCESS_DENIED)));
  SetLastError(0);
  // 0 is also a legitimate stored value, so only the last error, cleared just before, tells a
  // failure from an empty slot.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Answers WM_APP with a value that the Recorder's answer never gives, so a result shows which
// procedure ran. It does not touch the user data.
LRESULT CALLBACK ReplacementProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) return 1234;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(WindowValues, ProcedureUserDataAndExtraBytes) {
  Recorder recorder;
  const HWND hwnd = MakeWindow(recorder);
  ASSERT_NE(hwnd, nullptr);

  // User data: Set returns the previous value.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 77), reinterpret_cast<LONG_PTR>(&recorder));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 77);
  // RecordingProc treats the user data as a Recorder pointer, so the real pointer must be back
  // before the next message arrives.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&recorder));

  // A new procedure takes the window's messages from then on.
  recorder.SetAnswer([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 1);
  // The old procedure is returned and kept, so that it can be put back below and the window's last
  // messages reach the Recorder again.
  const LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReplacementProc));
  EXPECT_EQ(previous, reinterpret_cast<LONG_PTR>(RecordingProc));
  EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 1234);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ReplacementProc));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous);

  // Extra bytes: the class asked for two LONG_PTRs; both start at 0.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, sizeof(LONG_PTR)), 0);
  // The index is an offset in bytes, so sizeof(LONG_PTR) addresses the second slot; the first must
  // still read 0 afterwards.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, sizeof(LONG_PTR), 0x5A5A), 0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, sizeof(LONG_PTR)), 0x5A5A);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 0), 0);
  // The narrower read returns the same number because 0x5A5A fits in the low 32 bits.
  EXPECT_EQ(GetWindowLongW(hwnd, sizeof(LONG_PTR)), 0x5A5A);

  // With an 8-byte LONG_PTR the class has 16 extra bytes. Offset 16 starts past the end, and
  // offset 9 would need bytes 9 to 16, one too many.
  for (const int beyond : {static_cast<int>(2 * sizeof(LONG_PTR)), static_cast<int>(sizeof(LONG_PTR)) + 1}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, beyond), 0) << beyond;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << beyond;
  }
  DestroyWindow(hwnd);
}

}  // namespace
