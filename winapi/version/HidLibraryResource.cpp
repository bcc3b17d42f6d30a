// winapi/version/HidLibraryResource.cpp - the version resource of our HID class library.
//
// It has the shape the library's resource has on current systems: the file and product version
// 10.0.19041.1 in the fixed part, a single US-English string table for the Unicode code page
// ("040904B0") and the matching translation. Code that expects another block, such as the older
// "040904E4" (code page 1252), does not find it here, just as it does not there.
#include "winapi/version/VersionSwitches.h"

namespace winapi {

VersionResource DefaultHidVersionResource() {
  VersionResource resource;
  VS_FIXEDFILEINFO& fixed = resource.FixedInfo;
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwFileVersionMS = (10 << 16) | 0;  // 10.0
  fixed.dwFileVersionLS = (19041 << 16) | 1;  // .19041.1
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  fixed.dwFileOS = VOS_NT_WINDOWS32;
  fixed.dwFileType = VFT_DLL;
  fixed.dwFileSubtype = VFT2_UNKNOWN;

  resource.StringTables = {{u"040904B0",
                            {{u"CompanyName", u"Marvik Win32 subset"},
                             {u"FileDescription", u"Hid User Library"},
                             {u"FileVersion", u"10.0.19041.1 (WinBuild.160101.0800)"},
                             {u"InternalName", u"hid.dll"},
                             {u"LegalCopyright", u"Marvik Win32 subset"},
                             {u"OriginalFilename", u"HID.DLL"},
                             {u"ProductName", u"Marvik Win32 subset"},
                             {u"ProductVersion", u"10.0.19041.1"}}}};
  resource.Translations = {{0x0409, 0x04B0}};
  return resource;
}

}  // namespace winapi
