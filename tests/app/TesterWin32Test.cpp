// tests/app/TesterWin32Test.cpp - the Windows program driven from outside, as a user would.
//
// Starts marvik-hid-tester.exe from this test's directory, finds its window, reads its child windows
// through the system, and ends it with "Close" (BM_CLICK) or the Esc key.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TChild {
  std::wstring Class;
  std::wstring Text;
  RECT Bounds;  // in the parent's client area
  HWND Handle;
};

std::wstring TesterPath() {
  wchar_t Path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, Path, MAX_PATH);
  std::wstring Result(Path);
  Result.resize(Result.find_last_of(L"\\/") + 1);
  return Result + L"marvik-hid-tester.exe";
}

std::wstring WindowText(HWND Window) {
  wchar_t Text[256] = {};
  GetWindowTextW(Window, Text, 256);
  return Text;
}

// One running tester; killed if a test leaves it running.
class TTester {
public:
  TTester() {
    std::wstring CommandLine = L"\"" + TesterPath() + L"\"";
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &FProcess))
      return;
    WaitForInputIdle(FProcess.hProcess, 30000);
    for (int Try = 0; Try < 300 && !FWindow; ++Try) {
      EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(this));
      if (!FWindow) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~TTester() {
    if (!FProcess.hProcess) return;
    if (WaitForSingleObject(FProcess.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(FProcess.hProcess, 99);
    CloseHandle(FProcess.hThread);
    CloseHandle(FProcess.hProcess);
  }
  TTester(const TTester&) = delete;
  TTester& operator=(const TTester&) = delete;

  [[nodiscard]] HWND Window() const { return FWindow; }

  [[nodiscard]] std::vector<TChild> Children() const {
    std::vector<TChild> Result;
    EnumChildWindows(FWindow, &CollectChild, reinterpret_cast<LPARAM>(&Result));
    return Result;
  }

  [[nodiscard]] HWND Child(const std::wstring& Text) const {
    for (const TChild& C : Children())
      if (C.Text == Text) return C.Handle;
    return nullptr;
  }

  // The exit code once the program has ended, or STILL_ACTIVE after 30 s.
  [[nodiscard]] DWORD ExitCode() const {
    WaitForSingleObject(FProcess.hProcess, 30000);
    DWORD Code = STILL_ACTIVE;
    GetExitCodeProcess(FProcess.hProcess, &Code);
    return Code;
  }

private:
  static BOOL CALLBACK FindWindowOfProcess(HWND Window, LPARAM Param) {
    auto* Self = reinterpret_cast<TTester*>(Param);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    if (Process != Self->FProcess.dwProcessId || !IsWindowVisible(Window)) return TRUE;
    if (WindowText(Window) != L"Marvik HID Tester") return TRUE;
    Self->FWindow = Window;
    return FALSE;
  }

  static BOOL CALLBACK CollectChild(HWND Window, LPARAM Param) {
    auto* Result = reinterpret_cast<std::vector<TChild>*>(Param);
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    RECT Bounds{};
    GetWindowRect(Window, &Bounds);
    MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&Bounds), 2);
    Result->push_back({Class, WindowText(Window), Bounds, Window});
    return TRUE;
  }

  PROCESS_INFORMATION FProcess{};
  HWND FWindow = nullptr;
};

bool SameText(const std::wstring& A, const std::wstring& B) { return lstrcmpiW(A.c_str(), B.c_str()) == 0; }

TEST(TesterWindow, ShowsEveryControlWithItsCaptionInItsPlace) {
  TTester Tester;
  ASSERT_NE(Tester.Window(), nullptr) << "the tester's window did not appear";
  RECT Client{};
  GetClientRect(Tester.Window(), &Client);
  EXPECT_EQ(Client.right, 1330);
  EXPECT_EQ(Client.bottom, 612);

  struct TExpected {
    const wchar_t* Class;
    const wchar_t* Text;
    RECT Bounds;  // left, top, right, bottom
  };
  const TExpected Table[] = {
      {L"Button", L"1. Create", {20, 20, 140, 45}},
      {L"Button", L"2. OnDeviceChange", {20, 51, 140, 76}},
      {L"Button", L"3. Enumerate", {20, 82, 140, 107}},
      {L"Button", L"4. ReadBuffer", {20, 113, 140, 138}},
      {L"Button", L"Handled", {20, 147, 117, 164}},
      {L"Button", L"RetryCreate", {20, 166, 117, 183}},
      {L"Button", L"Close", {1222, 579, 1322, 604}},
      {L"Edit", L"", {146, 20, 1322, 513}},
      {L"Static", L"Buffer", {20, 528, 0, 0}},
      {L"Static", L"...", {20, 550, 0, 0}},
  };
  const std::vector<TChild> Children = Tester.Children();
  EXPECT_EQ(Children.size(), std::size(Table));
  for (const TExpected& E : Table) {
    SCOPED_TRACE(testing::Message() << "control " << testing::PrintToString(std::wstring(E.Text)));
    const TChild* Found = nullptr;
    for (const TChild& C : Children)
      if (SameText(C.Class, E.Class) && C.Text == E.Text) Found = &C;
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->Bounds.left, E.Bounds.left);
    EXPECT_EQ(Found->Bounds.top, E.Bounds.top);
    if (E.Bounds.right != 0) {  // labels take the size of their text
      EXPECT_EQ(Found->Bounds.right, E.Bounds.right);
      EXPECT_EQ(Found->Bounds.bottom, E.Bounds.bottom);
    }
  }
  const HWND Handled = Tester.Child(L"Handled");
  const HWND Retry = Tester.Child(L"RetryCreate");
  EXPECT_EQ(SendMessageW(Handled, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(Retry, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST(TesterWindow, ClickingCloseEndsTheProgramWithExitCode0) {
  TTester Tester;
  ASSERT_NE(Tester.Window(), nullptr);
  const HWND Close = Tester.Child(L"Close");
  ASSERT_NE(Close, nullptr);
  PostMessageW(Close, BM_CLICK, 0, 0);
  EXPECT_EQ(Tester.ExitCode(), 0u);
}

TEST(TesterWindow, EscEndsTheProgramWithExitCode0) {
  TTester Tester;
  ASSERT_NE(Tester.Window(), nullptr);
  // Esc pressed while the memo has the focus, which would otherwise take the key.
  HWND Edit = nullptr;
  for (const TChild& C : Tester.Children())
    if (SameText(C.Class, L"Edit")) Edit = C.Handle;
  ASSERT_NE(Edit, nullptr);
  PostMessageW(Edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(Edit, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
  EXPECT_EQ(Tester.ExitCode(), 0u);
}

TEST(TesterWindow, ACheckBoxClickChangesItsState) {
  TTester Tester;
  ASSERT_NE(Tester.Window(), nullptr);
  const HWND Handled = Tester.Child(L"Handled");
  SendMessageW(Handled, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(Handled, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  HWND Edit = nullptr;
  for (const TChild& C : Tester.Children())
    if (SameText(C.Class, L"Edit")) Edit = C.Handle;
  wchar_t Text[128] = {};
  SendMessageW(Edit, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(Text));
  EXPECT_EQ(std::wstring(Text), L"I: Handled=false");
}

// The four steps on a machine without the watched device: Wine's HID services present their own
// virtual devices (a mouse and a keyboard here), which "3. Enumerate" lists. The lines are exactly the
// tester's, but for the system's text after "E: GetLastError: " (whatever the tester's last system
// call left there) and the names of the devices listed.
TEST(TesterWindow, TheFourStepsWithoutTheWatchedDeviceThenCloseWithExitCode0) {
  TTester Tester;
  ASSERT_NE(Tester.Window(), nullptr);
  for (const wchar_t* Step : {L"1. Create", L"2. OnDeviceChange", L"3. Enumerate", L"4. ReadBuffer"}) {
    const HWND Button = Tester.Child(Step);
    ASSERT_NE(Button, nullptr) << "no button";
    SendMessageW(Button, BM_CLICK, 0, 0);
  }
  HWND Edit = nullptr;
  for (const TChild& C : Tester.Children())
    if (SameText(C.Class, L"Edit")) Edit = C.Handle;
  ASSERT_NE(Edit, nullptr);
  std::vector<wchar_t> Text(8192, L'\0');
  SendMessageW(Edit, WM_GETTEXT, Text.size(), reinterpret_cast<LPARAM>(Text.data()));
  std::vector<std::wstring> Lines;
  std::wstring Rest(Text.data());
  for (std::size_t Break; (Break = Rest.find(L"\r\n")) != std::wstring::npos; Rest.erase(0, Break + 2))
    Lines.push_back(Rest.substr(0, Break));
  Lines.push_back(Rest);
  SCOPED_TRACE("log: " + testing::PrintToString(Lines));
  // A device change of the system while the steps run (Wine's own HID devices come up late on a busy
  // machine) runs the hooked handler once more, which logs another check-out: not a step's line.
  const std::wstring CheckedOut = L"I: KLVCheckOutByID: false";
  if (const auto First = std::find(Lines.begin(), Lines.end(), CheckedOut); First != Lines.end())
    Lines.erase(std::remove(First + 1, Lines.end(), CheckedOut), Lines.end());

  ASSERT_GE(Lines.size(), 7u);
  EXPECT_EQ(Lines[0], L"I: BtnCreateClick");
  EXPECT_EQ(Lines[1].rfind(L"E: GetLastError: ", 0), 0u);
  // The system's text may end with a line break: then one empty line follows it.
  std::size_t Next = Lines[2].empty() ? 3 : 2;
  const std::vector<std::wstring> Hooked = {L"I: BtnOnDeviceChangeClick. HidCtl existing=true",
                                            L"I: KLVCheckOutByID: false", L"I: EnumerateStart----"};
  ASSERT_GE(Lines.size(), Next + Hooked.size() + 2);
  EXPECT_EQ(std::vector<std::wstring>(Lines.begin() + static_cast<std::ptrdiff_t>(Next),
                                      Lines.begin() + static_cast<std::ptrdiff_t>(Next + Hooked.size())),
            Hooked);
  Next += Hooked.size();
  // Product name, product ID in decimal, vendor name; never the watched device.
  const std::wregex Listed(L"I: [^\t]*\t[0-9]+\t[^\t]*");
  for (; Next < Lines.size() - 2; ++Next) {
    EXPECT_TRUE(std::regex_match(Lines[Next], Listed)) << testing::PrintToString(Lines[Next]);
    EXPECT_EQ(Lines[Next].find(L"\t65042\t"), std::wstring::npos);
  }
  EXPECT_EQ(std::vector<std::wstring>(Lines.end() - 2, Lines.end()),
            (std::vector<std::wstring>{L"I: EnumerateFinish----", L"I: ReadBufferClick; FDevOK=false. ReadBuffer=Disabled."}));

  PostMessageW(Tester.Child(L"Close"), BM_CLICK, 0, 0);
  EXPECT_EQ(Tester.ExitCode(), 0u);
}

// The Windows build has no simulated bus: it says so and ends, without a window.
TEST(TesterProgram, SimulateIsRefusedWithANonZeroExitCode) {
  std::wstring CommandLine = L"\"" + TesterPath() + L"\" --simulate";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  ASSERT_TRUE(CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                             &Process));
  EXPECT_EQ(WaitForSingleObject(Process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD Code = STILL_ACTIVE;
  GetExitCodeProcess(Process.hProcess, &Code);
  EXPECT_EQ(Code, 2u);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
}

}  // namespace
