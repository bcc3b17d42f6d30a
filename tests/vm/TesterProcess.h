// tests/vm/TesterProcess.h - the tester program run as a user runs it, with its output read line by
// line while it runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace vm_test {

class TTesterProcess {
public:
  // Starts Argv[0] with the arguments; standard output and error are read from pipes.
  explicit TTesterProcess(const std::vector<std::string>& Argv);
  // Kills the program if it still runs.
  ~TTesterProcess();
  TTesterProcess(const TTesterProcess&) = delete;
  TTesterProcess& operator=(const TTesterProcess&) = delete;

  // The index of the first output line from From on for which Match holds, waiting up to Timeout for
  // it; -1 when none came (or the output ended without it).
  int WaitForLine(const std::function<bool(const std::string&)>& Match, size_t From,
                  std::chrono::milliseconds Timeout);
  [[nodiscard]] std::vector<std::string> Lines() const;
  [[nodiscard]] std::string Errors() const;

  // Ctrl-C, as a user in a terminal gives it.
  void Interrupt() const;
  // The exit code once the program has ended; nullopt when it still runs after Timeout or was ended
  // by a signal.
  std::optional<int> WaitExit(std::chrono::milliseconds Timeout);

private:
  void ReadOutput(int Out, int Err);

  pid_t FPid = -1;
  bool FReaped = false;
  std::optional<int> FExitCode;
  std::thread FReader;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FLines;
  std::string FPartial;
  std::string FErrors;
  bool FOutputEnded = false;
};

}  // namespace vm_test
