// platform/LastErrorCause.h - what the system knows of the calling thread's last error beyond its code.
//
// Our Win32 subset keeps, beside each thread's last error, the cause a device provider gave for it:
// the host call that failed and the host's own text, "HIDIOCGFEATURE(9): Input/output error (EIO)"
// (winapi/kernel32/LastError.h). Windows keeps no such thing, so there the cause is always empty.
// Front ends show it beside the system's message for GetLastError() when it is not empty; it belongs
// to the error GetLastError() returns now, and is gone with the next error the thread sets.
#pragma once

#include <string>

namespace platform {

// The cause of the calling thread's last error, UTF-8; empty when there is none.
std::string LastErrorCause();

}  // namespace platform
