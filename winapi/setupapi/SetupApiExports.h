// winapi/setupapi/SetupApiExports.h - the exports of SetupApi.dll we use, one line each: the list
// everything else is made of.
//
// Each line gives a device-setup service's result, name, parameters, how platform/'s run-time binding
// treats it and what implements it in our built-in SetupApi.dll. From these lines come the entry-point
// types TSetupDi... (SetupApiTypes.h), the declarations of our services (SetupApi.h), the export
// table of the built-in module (SetupApi.cpp) and the binding's slots and slot table
// (platform/SetupApi.{h,cpp}).
//
//   SETUPAPI_EXPORT(Result, Name, Charset, (Parameters), Binding, Implementation[, StubResult])
//
//   Name         the width-neutral name: the entry-point type is T followed by it, and so is the slot
//   Charset      W for a service with "A" and "W" forms: the "W" one (Name followed by W) is the export,
//                our implementation and the slot's entry point, and the binding also offers the slot
//                under that name; empty for a service with one form
//   Binding      Bound       a slot, looked up on every system; missing, it fails the binding (after
//                            every other name was looked up)
//   Implementation
//                SetupApi    ours, in namespace winapi::setupapi (SetupApi.cpp)
//                Stub, R     exported but not implemented: every call fails with
//                            ERROR_CALL_NOT_IMPLEMENTED and returns R
//
// The lines are sorted by exported name, as the module's export directory is (the export table
// asserts it); the binding looks the names up in this order too. Included once per use with
// SETUPAPI_EXPORT defined, which it undefines at its end. BOOL results are non-zero on success, else
// the reason is in GetLastError (ERROR_NO_MORE_ITEMS past the last interface, ERROR_INSUFFICIENT_BUFFER
// with the required size when a buffer is too small). Sizes are in bytes.

#ifndef SETUPAPI_EXPORT
#error "define SETUPAPI_EXPORT(Result, Name, Charset, Parameters, Binding, Implementation, ...) first"
#endif

SETUPAPI_EXPORT(BOOL, SetupDiDestroyDeviceInfoList, , (HDEVINFO DeviceInfoSet), Bound, SetupApi)
SETUPAPI_EXPORT(BOOL, SetupDiEnumDeviceInterfaces, ,
                (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData),
                Bound, SetupApi)
SETUPAPI_EXPORT(HDEVINFO, SetupDiGetClassDevs, W,
                (const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags), Bound,
                SetupApi)
SETUPAPI_EXPORT(BOOL, SetupDiGetDeviceInterfaceDetail, W,
                (HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                 PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                 DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                 PSP_DEVINFO_DATA DeviceInfoData),
                Bound, SetupApi)
SETUPAPI_EXPORT(BOOL, SetupDiGetDeviceRegistryProperty, W,
                (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                 PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                 PDWORD RequiredSize),
                Bound, SetupApi)

#undef SETUPAPI_EXPORT
