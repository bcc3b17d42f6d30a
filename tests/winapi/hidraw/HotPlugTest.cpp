// tests/winapi/hidraw/HotPlugTest.cpp - nodes appearing and vanishing in the device directory reach
// top-level windows as one device-change broadcast per plug or unplug.
#include <chrono>

#include "tests/winapi/hidraw/HidrawFixture.h"

namespace hidrawtest {
namespace {

int deviceChanges = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE && wParam == DBT_DEVNODES_CHANGED && lParam == 0) ++deviceChanges;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
  static const std::u16string kClass = u"MarvikHidrawTestWindow";
  static const ATOM atom = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.lpszClassName = winapi::WStr(kClass);
    return RegisterClassW(&windowClass);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, winapi::WStr(kClass), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                         nullptr);
}

// Dispatches messages for `milliseconds`.
void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
}

class HotPlugTest : public HidrawTest {};

TEST_F(HotPlugTest, PlugAndUnplugBroadcastOnceEach) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  Pump(0);
  deviceChanges = 0;

  FakeHid hid;
  tree.Add(hid);
  // udev's touches after the kernel made the node: one burst, one broadcast.
  ASSERT_EQ(chmod(tree.Node(0).c_str(), 0660), 0);
  Pump(1000);
  EXPECT_EQ(deviceChanges, 1);
  EXPECT_EQ(Enumerate().size(), 1u);

  tree.Remove(0);
  Pump(1000);
  EXPECT_EQ(deviceChanges, 2);
  EXPECT_TRUE(Enumerate().empty());

  // Other names in the directory are not device changes.
  FakeTree::Write(tree.Dev() / "tty0", "");
  Pump(400);
  EXPECT_EQ(deviceChanges, 2);

  // What is present when the provider starts is no change.
  provider.Deactivate();
  tree.Add(hid);
  provider.Activate();
  EXPECT_EQ(Enumerate().size(), 1u);
  Pump(300);
  EXPECT_EQ(deviceChanges, 2);
  DestroyWindow(window);
}

}  // namespace
}  // namespace hidrawtest
