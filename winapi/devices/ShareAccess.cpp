// winapi/devices/ShareAccess.cpp - recording opens and checking a new one against them.
#include "winapi/devices/ShareAccess.h"

#include "winapi/base/WinError.h"
#include "winapi/kernel32/FileApi.h"

namespace winapi::devices {
namespace {

// Reduces each open to six flags and keeps counts over the recorded opens, so a new open is
// checked without a list of the earlier ones. Check records nothing: a successful open must be
// followed by Add, and its end by Remove with the same flags, or the unsigned counts no longer
// balance.
constexpr DWORD kDelete = 0x00010000;  // DELETE

// GENERIC_ALL counts as reading, writing and, in FromParameters, deleting.
constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA;

}  // namespace

ShareAccess::Open ShareAccess::FromParameters(DWORD desiredAccess, DWORD shareMode) {
  Open open;
  open.read = (desiredAccess & kReadAccess) != 0;
  open.write = (desiredAccess & kWriteAccess) != 0;
  open.del = (desiredAccess & (kDelete | GENERIC_ALL)) != 0;
  open.sharesRead = (shareMode & FILE_SHARE_READ) != 0;
  open.sharesWrite = (shareMode & FILE_SHARE_WRITE) != 0;
  open.sharesDelete = (shareMode & FILE_SHARE_DELETE) != 0;
  return open;
}

// A share count below `opens_` means that at least one open refuses that access: with two opens of
// which one shares reading, `sharedRead_` is 1, and a new reader fails.
DWORD ShareAccess::Check(const Open& open) const {
  if (!open.Participates() || opens_ == 0) return ERROR_SUCCESS;
  // The access asked for must be shared by every earlier open...
  if (open.read && sharedRead_ < opens_) return ERROR_SHARING_VIOLATION;
  if (open.write && sharedWrite_ < opens_) return ERROR_SHARING_VIOLATION;
  if (open.del && sharedDelete_ < opens_) return ERROR_SHARING_VIOLATION;
  // ...and the new open must share the access the earlier ones hold.
  if (readers_ && !open.sharesRead) return ERROR_SHARING_VIOLATION;
  if (writers_ && !open.sharesWrite) return ERROR_SHARING_VIOLATION;
  if (deleters_ && !open.sharesDelete) return ERROR_SHARING_VIOLATION;
  return ERROR_SUCCESS;
}

void ShareAccess::Add(const Open& open) {
  if (!open.Participates()) return;
  ++opens_;
  // Each flag adds 0 or 1.
  readers_ += open.read;
  writers_ += open.write;
  deleters_ += open.del;
  sharedRead_ += open.sharesRead;
  sharedWrite_ += open.sharesWrite;
  sharedDelete_ += open.sharesDelete;
}

void ShareAccess::Remove(const Open& open) {
  if (!open.Participates()) return;
  --opens_;
  readers_ -= open.read;
  writers_ -= open.write;
  deleters_ -= open.del;
  sharedRead_ -= open.sharesRead;
  sharedWrite_ -= open.sharesWrite;
  sharedDelete_ -= open.sharesDelete;
}

}  // namespace winapi::devices

DWORD winapi::devices::CheckDeviceDisposition(DWORD disposition) {
  // The dispositions are consecutive, 1 to 5, so the two comparisons refuse 0 and 6 alike.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return ERROR_INVALID_PARAMETER;
  if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;  // the device exists already
  return ERROR_SUCCESS;
}
