// platform/LastErrorCauseLinux.cpp - the cause our Win32 subset keeps with the last error.
#include "platform/LastErrorCause.h"

#include "winapi/kernel32/LastError.h"

namespace platform {

std::string LastErrorCause() { return winapi::LastErrorCause(); }

}  // namespace platform
