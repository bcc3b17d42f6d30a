// tests/platform/DecoyHid.cpp - a HID.dll that is not the system's, placed beside the test program.
//
// It answers HidD_GetHidGuid with a class GUID of its own, so a test can tell whether the binding
// loaded it instead of the system's library.
#include "winapi/Windows.h"

extern "C" __declspec(dllexport) void WINAPI HidD_GetHidGuid(LPGUID HidGuid) {
  *HidGuid = {0x0BADF00D, 0xDEAD, 0xBEEF, {0xDE, 0xC0, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x01}};
}
