// winapi/devices/ShareAccess.h - the share-mode check that the system applies when a file is opened.
//
// Internal to winapi/. Every open of one device records the data access it obtained and the sharing it
// allows; a further open succeeds only if the access it asks for is shared by every open so far and
// the sharing it allows covers the access every open so far holds (ERROR_SHARING_VIOLATION
// otherwise). An open that asks for no read, write or delete access (desired access 0, a query-only
// handle) takes no part in the check, as on the system. Not thread-safe: the device's lock guards it.
#pragma once

#include <cstdint>

#include "winapi/base/WinTypes.h"

namespace winapi::devices {

// CreateFileW's creation disposition on a device that exists: ERROR_SUCCESS for OPEN_EXISTING and the
// dispositions that open an existing file, ERROR_FILE_EXISTS for CREATE_NEW, ERROR_INVALID_PARAMETER
// for a value that is none.
DWORD CheckDeviceDisposition(DWORD disposition);

class ShareAccess {
public:
  // What one open holds, from CreateFileW's desired access and share mode.
  struct Open {
    bool read = false, write = false, del = false;
    bool sharesRead = false, sharesWrite = false, sharesDelete = false;
    bool Participates() const { return read || write || del; }
  };
  static Open FromParameters(DWORD desiredAccess, DWORD shareMode);

  // ERROR_SUCCESS when `open` may join the opens recorded so far, else ERROR_SHARING_VIOLATION.
  DWORD Check(const Open& open) const;
  void Add(const Open& open);
  void Remove(const Open& open);

private:
  uint32_t opens_ = 0;
  uint32_t readers_ = 0, writers_ = 0, deleters_ = 0;
  uint32_t sharedRead_ = 0, sharedWrite_ = 0, sharedDelete_ = 0;
};

}  // namespace winapi::devices
