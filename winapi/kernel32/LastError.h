// winapi/kernel32/LastError.h - the calling thread's last-error code, and the cause behind it.
//
// Beside the code, each thread keeps the cause of its last error where a device provider knew one:
// the host call that failed and the host's own text for it, "HIDIOCGFEATURE(9): Broken pipe (EPIPE)".
// The system has no such thing (its drivers keep theirs to themselves); it is ours, for diagnostics,
// and GetLastError is the same with or without it.
//
// How a cause reaches the last error: the provider notes it with the code it returns
// (NoteErrorCause), and the service that fails with that code sets the last error as always. Every
// SetLastError takes the noted cause when the code is the one noted, and otherwise clears the
// cause, so a cause never outlives the error it explains.
#pragma once

#include <string>
#include <string_view>

#include "winapi/base/WinTypes.h"

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);

namespace winapi {

// The longest cause kept, in bytes; a longer one is cut.
inline constexpr size_t kMaxErrorCause = 255;

// The cause of the calling thread's last error; empty when none was noted for it.
std::string LastErrorCause();

// Notes `cause` for the `error` the calling thread's request is about to fail with, and returns
// `error`: the next SetLastError(error) on this thread makes it the last error's cause; any
// SetLastError drops the note. ERROR_SUCCESS notes nothing.
DWORD NoteErrorCause(DWORD error, std::string_view cause);

// The cause noted and not yet taken by SetLastError (for tracing the request that is failing).
std::string_view NotedErrorCause();

}  // namespace winapi
