// tests/packaging/ConsoleCompanionTest.cpp - marvik-hid-tester.com as a shell or a script starts it:
// its standard output and error reach the caller in order, and so does the program's exit code.
//
// Runs from the program's directory, where marvik-hid-tester.com and marvik-hid-tester.exe are.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace {

struct TRun {
  DWORD ExitCode = 0;
  std::string Out, Err;
};

// Drains a pipe's read end until the writers are gone.
void Drain(HANDLE Pipe, std::string& Into) {
  char Buffer[4096];
  DWORD Read = 0;
  while (ReadFile(Pipe, Buffer, sizeof Buffer, &Read, nullptr) && Read > 0) Into.append(Buffer, Read);
}

std::string WithoutCarriageReturns(std::string Text) {
  std::erase(Text, '\r');
  return Text;
}

// Starts CommandLine with pipes for standard output and error, waits for it and collects both.
TRun RunCaptured(std::wstring CommandLine) {
  SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
  HANDLE OutRead, OutWrite, ErrRead, ErrWrite;
  EXPECT_TRUE(CreatePipe(&OutRead, &OutWrite, &Inherit, 0));
  EXPECT_TRUE(CreatePipe(&ErrRead, &ErrWrite, &Inherit, 0));
  SetHandleInformation(OutRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(ErrRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = OutWrite;
  Startup.hStdError = ErrWrite;
  PROCESS_INFORMATION Process{};
  TRun Result;
  const BOOL Started = CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &Startup, &Process);
  CloseHandle(OutWrite);
  CloseHandle(ErrWrite);
  if (!Started) {
    ADD_FAILURE() << "cannot start the command, error " << GetLastError();
    CloseHandle(OutRead);
    CloseHandle(ErrRead);
    return Result;
  }
  std::thread ErrReader([&] { Drain(ErrRead, Result.Err); });
  Drain(OutRead, Result.Out);
  ErrReader.join();
  EXPECT_EQ(WaitForSingleObject(Process.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(Process.hProcess, &Result.ExitCode);
  CloseHandle(Process.hProcess);
  CloseHandle(Process.hThread);
  CloseHandle(OutRead);
  CloseHandle(ErrRead);
  Result.Out = WithoutCarriageReturns(Result.Out);
  Result.Err = WithoutCarriageReturns(Result.Err);
  return Result;
}

const std::string VersionLine = "marvik-hid-tester " MARVIK_VERSION "\n";

// Every case runs in the program's directory (this test's own), as a user in a shell there would:
// ctest starts it elsewhere.
class ConsoleCompanion : public testing::Test {
protected:
  void SetUp() override {
    wchar_t Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    ASSERT_GT(Length, 0u);
    std::wstring Directory(Path, Length);
    Directory.resize(Directory.find_last_of(L"\\/"));
    ASSERT_TRUE(SetCurrentDirectoryW(Directory.c_str()));
  }
};

TEST_F(ConsoleCompanion, PassesTheProgramsOutputAndExitCode) {
  const TRun Version = RunCaptured(L"marvik-hid-tester.com --version");
  EXPECT_EQ(Version.ExitCode, 0u);
  EXPECT_EQ(Version.Out, VersionLine);
  EXPECT_EQ(Version.Err, "");

  // An argument the program cannot use: its message on standard error, exit code 2.
  const TRun Bad = RunCaptured(L"marvik-hid-tester.com --no-such-option");
  EXPECT_EQ(Bad.ExitCode, 2u);
  EXPECT_EQ(Bad.Out, "");
  EXPECT_NE(Bad.Err.find("--no-such-option"), std::string::npos) << Bad.Err;

  // The arguments arrive as given, quoted ones included: --simulate is refused by the Windows build
  // with exit code 2, after everything else was taken.
  const TRun Quoted = RunCaptured(L"marvik-hid-tester.com descriptor --file \"no such file.txt\"");
  EXPECT_NE(Quoted.ExitCode, 0u);
  EXPECT_NE(Quoted.Err.find("no such file.txt"), std::string::npos) << Quoted.Err;
}

TEST_F(ConsoleCompanion, CmdRunsTheCompanionAndWaitsForIt) {
  // cmd.exe finds NAME.com before NAME.exe; the next command runs only after the program ended, so
  // its output follows the program's.
  const TRun Shell = RunCaptured(L"cmd.exe /c \"marvik-hid-tester --version & echo after\"");
  EXPECT_EQ(Shell.ExitCode, 0u);
  EXPECT_EQ(Shell.Out, VersionLine + "after\n");

  const TRun Failing = RunCaptured(L"cmd.exe /c marvik-hid-tester --no-such-option");
  EXPECT_EQ(Failing.ExitCode, 2u);
  EXPECT_NE(Failing.Err.find("--no-such-option"), std::string::npos) << Failing.Err;
}

TEST_F(ConsoleCompanion, SaysWhenTheProgramIsMissing) {
  // A copy of the companion under another name has no program beside it.
  ASSERT_TRUE(CopyFileW(L"marvik-hid-tester.com", L"companion-without-program.com", FALSE));
  const TRun Alone = RunCaptured(L"companion-without-program.com --version");
  DeleteFileW(L"companion-without-program.com");
  EXPECT_EQ(Alone.ExitCode, 1u);
  EXPECT_EQ(Alone.Out, "");
  EXPECT_NE(Alone.Err.find("cannot start"), std::string::npos) << Alone.Err;
  EXPECT_NE(Alone.Err.find("companion-without-program.exe"), std::string::npos) << Alone.Err;
}

}  // namespace
