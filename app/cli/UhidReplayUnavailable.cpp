// app/cli/UhidReplayUnavailable.cpp - replay --uhid where the build has no uhid support.
#include "app/cli/CliSession.h"
#include "app/cli/UhidReplay.h"

int RunUhidReplay(const TCliCommand&, std::FILE*) {
  throw ECliError("replay --uhid needs the Linux kernel's uhid devices, which this build does not support", 2);
}
