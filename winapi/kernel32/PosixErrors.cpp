// winapi/kernel32/PosixErrors.cpp - errno values and their nearest system error codes.
#include "winapi/kernel32/PosixErrors.h"

#include <cerrno>
#include <cstring>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"

namespace winapi {

// Translates failures of host calls into system error codes and readable causes. A provider maps
// its errno with the switch, then passes the code on with the call's name, and the errno text is
// recorded as the cause behind that code. The mapping is many to one (EACCES and EPERM both give
// ERROR_ACCESS_DENIED), so the noted cause is what still tells such cases apart.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case EIO: return ERROR_IO_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_BUFFER_OVERFLOW;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case ENOTTY:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case EFAULT: return ERROR_NOACCESS;
    case EOVERFLOW: return ERROR_MORE_DATA;
    case ECANCELED: return ERROR_OPERATION_ABORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

std::string ErrnoText(int error) {
  // The GNU library's own table: thread-safe, and in English whatever the locale.
  const char* description = strerrordesc_np(error);
  const char* name = strerrorname_np(error);
  // An errno value the library doesn't know has no description: 9999 gives "error 9999".
  if (!description) return "error " + std::to_string(error);
  std::string text = description;
  if (name) text += std::string(" (") + name + ")";
  return text;
}

DWORD NoteErrnoCause(DWORD error, std::string_view call, int errnoValue) {
  // Success has no cause, so nothing is noted, whatever errnoValue holds.
  if (error == ERROR_SUCCESS) return error;
  return NoteErrorCause(error, std::string(call) + ": " + ErrnoText(errnoValue));
}

}  // namespace winapi
