// tests/vm/TesterProcess.cpp - starting the program, reading its output, its end.
#include "tests/vm/TesterProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vm_test {

TTesterProcess::TTesterProcess(const std::vector<std::string>& Argv) {
  int Out[2], Err[2];
  if (pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<char*> Args;
  for (const std::string& Arg : Argv) Args.push_back(const_cast<char*>(Arg.c_str()));
  Args.push_back(nullptr);
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork");
  if (FPid == 0) {
    dup2(Out[1], STDOUT_FILENO);
    dup2(Err[1], STDERR_FILENO);
    execv(Args[0], Args.data());
    _exit(127);
  }
  close(Out[1]);
  close(Err[1]);
  FReader = std::thread([this, Out0 = Out[0], Err0 = Err[0]] { ReadOutput(Out0, Err0); });
}

TTesterProcess::~TTesterProcess() {
  if (!FReaped) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  FReader.join();
}

void TTesterProcess::ReadOutput(int Out, int Err) {
  pollfd Fds[2] = {{Out, POLLIN, 0}, {Err, POLLIN, 0}};
  int Open = 2;
  char Buffer[65536];
  while (Open > 0) {
    if (poll(Fds, 2, -1) < 0) continue;
    for (pollfd& Fd : Fds) {
      if (Fd.fd < 0 || !Fd.revents) continue;
      const ssize_t Read = read(Fd.fd, Buffer, sizeof Buffer);
      if (Read <= 0) {
        close(Fd.fd);
        Fd.fd = -1;
        --Open;
        continue;
      }
      std::lock_guard Lock(FLock);
      if (Fd.fd == Err) {
        FErrors.append(Buffer, static_cast<size_t>(Read));
        continue;
      }
      FPartial.append(Buffer, static_cast<size_t>(Read));
      size_t Start = 0, End = 0;
      while ((End = FPartial.find('\n', Start)) != std::string::npos) {
        FLines.push_back(FPartial.substr(Start, End - Start));
        Start = End + 1;
      }
      FPartial.erase(0, Start);
      FChanged.notify_all();
    }
    // The program under test shares the guest's one processor: reading its output in batches keeps
    // this thread from waking at every line it writes, and the pipe holds far more than this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard Lock(FLock);
  if (!FPartial.empty()) FLines.push_back(FPartial);
  FOutputEnded = true;
  FChanged.notify_all();
}

int TTesterProcess::WaitForLine(const std::function<bool(const std::string&)>& Match, size_t From,
                                std::chrono::milliseconds Timeout) {
  std::unique_lock Lock(FLock);
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (size_t Next = From;;) {
    for (; Next < FLines.size(); ++Next)
      if (Match(FLines[Next])) return static_cast<int>(Next);
    if (FOutputEnded || FChanged.wait_until(Lock, Deadline) == std::cv_status::timeout) {
      for (; Next < FLines.size(); ++Next)
        if (Match(FLines[Next])) return static_cast<int>(Next);
      return -1;
    }
  }
}

std::vector<std::string> TTesterProcess::Lines() const {
  std::lock_guard Lock(FLock);
  return FLines;
}

std::string TTesterProcess::Errors() const {
  std::lock_guard Lock(FLock);
  return FErrors;
}

void TTesterProcess::Interrupt() const { kill(FPid, SIGINT); }

std::optional<int> TTesterProcess::WaitExit(std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!FReaped) {
    int Status = 0;
    const pid_t Done = waitpid(FPid, &Status, WNOHANG);
    if (Done == FPid) {
      FReaped = true;
      if (WIFEXITED(Status)) FExitCode = WEXITSTATUS(Status);
      break;
    }
    if (std::chrono::steady_clock::now() > Deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The output is complete once the program has ended.
  std::unique_lock Lock(FLock);
  FChanged.wait_for(Lock, std::chrono::seconds(5), [this] { return FOutputEnded; });
  return FExitCode;
}

}  // namespace vm_test
