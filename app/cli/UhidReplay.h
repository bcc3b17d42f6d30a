// app/cli/UhidReplay.h - replay --uhid: a recording as devices of the whole machine.
//
// On Linux the kernel's uhid interface creates a HID device from user space that every program sees
// (it needs write access to /dev/uhid, normally root). Each device of the recording (or the one
// --replay-device names) becomes such a device with its bus, IDs, name, physical path and
// descriptor, and sends its reports as recorded, on the replay's schedule (app/cli/ReplayTiming.h);
// the devices go away when the replay ends or is interrupted.
#pragma once

#include <cstdio>

#include "app/cli/CliCommand.h"

// Returns the exit code; throws ECliError when the recording cannot be read or a device cannot be made.
int RunUhidReplay(const TCliCommand& Command, std::FILE* Notes);
