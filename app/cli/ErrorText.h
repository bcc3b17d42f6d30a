// app/cli/ErrorText.h - the system's words for an error code, as the subcommands print them.
#pragma once

#include <string>

#include "winapi/Windows.h"

// The system's message for Error, without the line break it ends with.
std::string ErrorText(DWORD Error);

// ErrorText with the cause the system keeps beside an error, when there is one
// (platform/LastErrorCause.h): "A device attached to the system is not functioning.
// (HIDIOCGFEATURE(9): Input/output error (EIO))".
std::string ErrorText(DWORD Error, const std::string& Cause);

// The calling thread's last error, with its cause.
std::string LastErrorText();
