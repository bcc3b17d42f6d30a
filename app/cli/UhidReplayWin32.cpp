// app/cli/UhidReplayWin32.cpp - replay --uhid in the Windows build, which has no uhid devices.
#include "app/cli/CliSession.h"
#include "app/cli/UhidReplay.h"

int RunUhidReplay(const TCliCommand&, std::FILE*) {
  throw ECliError("replay --uhid needs the Linux kernel's uhid devices, which this build does not support", 2);
}
