// app/cli/UhidReplay.h - replay --uhid: a recording as a device of the whole machine.
//
// On Linux the kernel's uhid interface creates a HID device from user space that every program sees
// (it needs write access to /dev/uhid, normally root). The device takes the recording's bus, IDs,
// name, physical path and descriptor and sends its reports with their recorded timing; it goes away
// when the replay ends or is interrupted.
#pragma once

#include <cstdio>

#include "app/cli/Recording.h"

// Returns the exit code; throws ECliError when the device cannot be made.
int RunUhidReplay(const TRecording& Recording, std::FILE* Notes);
