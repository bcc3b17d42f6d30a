// tests/vm/TesterCommand.h - running the tester's command line from a test in the VM.
//
// For the suites that define MARVIK_TESTER_PATH (the program's path in the build tree).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vm_test {

// Runs the tester with Args through the shell; its standard output, and its exit code in Code. Its
// standard error goes to the test's own.
inline std::string Tester(const std::string& Args, int& Code) {
  const std::string Command = std::string(MARVIK_TESTER_PATH) + " " + Args;
  std::FILE* Pipe = popen(Command.c_str(), "r");
  std::string Out;
  char Buffer[4096];
  std::size_t Read = 0;
  while ((Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Out.append(Buffer, Read);
  const int Status = pclose(Pipe);
  Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Out;
}

}  // namespace vm_test
