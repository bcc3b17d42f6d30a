// app/ConsoleCompanionWin32.cpp - marvik-hid-tester.com, the console companion of the window program.
//
// The tester is a GUI program (no console window of its own), so a shell does not wait for it and
// prints its prompt while the program still writes. Shells look for NAME.com before NAME.exe, so
// "marvik-hid-tester list" in cmd.exe or PowerShell starts this console program instead: it starts
// marvik-hid-tester.exe from its own directory with the same command line and its own standard
// handles, waits for it and ends with its exit code. The window still opens without a console when
// the .exe is started from the desktop.
//
// Ctrl-C and Ctrl-Break reach every process of the console, the program too, which ends its session
// itself; the companion only keeps waiting for it.
#include <windows.h>

#include <string>

namespace {

BOOL WINAPI IgnoreConsoleControl(DWORD) { return TRUE; }

// A line on standard error: to the console as UTF-16, to a file or pipe as UTF-8.
void Complain(const std::wstring& What, DWORD Error) {
  const std::wstring Text = L"marvik-hid-tester: " + What + L" (error " + std::to_wstring(Error) + L")\r\n";
  const HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
  if (!Err || Err == INVALID_HANDLE_VALUE) return;
  DWORD Written = 0;
  if (WriteConsoleW(Err, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr)) return;
  const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string Narrow(static_cast<std::size_t>(Bytes > 0 ? Bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Narrow.data(), Bytes, nullptr, nullptr);
  WriteFile(Err, Narrow.data(), static_cast<DWORD>(Narrow.size()), &Written, nullptr);
}

// This program's path with .exe in place of its extension.
std::wstring ProgramPath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) return {};
    if (Length < Path.size()) {
      Path.resize(Length);
      break;
    }
    Path.resize(Path.size() * 2);
  }
  const std::size_t Slash = Path.find_last_of(L"\\/");
  const std::size_t Dot = Path.find_last_of(L'.');
  if (Dot != std::wstring::npos && (Slash == std::wstring::npos || Dot > Slash)) Path.resize(Dot);
  return Path + L".exe";
}

}  // namespace

int main() {
  const std::wstring Program = ProgramPath();
  if (Program.empty()) {
    Complain(L"cannot find its own path", GetLastError());
    return 1;
  }
  SetConsoleCtrlHandler(IgnoreConsoleControl, TRUE);  // handlers are not inherited, unlike ignoring

  // The command line as given: the program parses its arguments from it the same way.
  std::wstring CommandLine = GetCommandLineW();
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    const DWORD Error = GetLastError();
    Complain(L"cannot start " + Program, Error);
    return 1;
  }
  CloseHandle(Process.hThread);
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD ExitCode = 1;
  if (!GetExitCodeProcess(Process.hProcess, &ExitCode)) ExitCode = 1;
  CloseHandle(Process.hProcess);
  return static_cast<int>(ExitCode);
}
