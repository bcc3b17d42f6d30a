// winapi/loader/OsVersion.cpp - GetVersionExW, answering with the version a test chose or Windows 10.
#include "winapi/loader/OsVersion.h"

#include <mutex>

#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/loader/LoaderSwitches.h"

namespace {

// Keeps one process-wide version record and answers GetVersionExW from it. The writer and the
// reader both copy the whole record under the lock, so a query that runs alongside a change gets
// the old version or the new one, not a mix.
std::mutex versionLock;
winapi::OsVersion reported;

winapi::OsVersion Reported() {
  std::lock_guard lock(versionLock);
  return reported;
}

}  // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  // The caller's size field tells which record it passed: 276 bytes for the plain one, 284 with
  // the service-pack, suite and product fields. A size left at 0 is refused before anything is
  // written.
  const bool extended = size == sizeof(OSVERSIONINFOEXW);
  if (size != sizeof(OSVERSIONINFOW) && !extended) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const winapi::OsVersion version = Reported();
  lpVersionInformation->dwMajorVersion = version.Major;
  lpVersionInformation->dwMinorVersion = version.Minor;
  lpVersionInformation->dwBuildNumber = version.Build;
  lpVersionInformation->dwPlatformId = version.PlatformId;
  lpVersionInformation->szCSDVersion[0] = 0;  // no service pack
  if (extended) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

namespace winapi {

void SetOsVersion(const OsVersion& version) {
  std::lock_guard lock(versionLock);
  reported = version;
}

}  // namespace winapi
