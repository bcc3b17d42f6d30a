// tests/winapi/loader/BuiltInModulesTest.cpp - the export tables of the built-in modules, their stubs,
// and the device provider behind the HID.dll and SetupApi.dll device services.
#include <gtest/gtest.h>

#include "hidparse/HidParse.h"
#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/loader/DeviceProvider.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace {

using winapi::WStr;

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

class BuiltInModules : public testing::Test {
protected:
  void SetUp() override {
    winapi::ResetLoader();
    hid_ = LoadLibraryW(WStr(u"HID.dll"));
    setupApi_ = LoadLibraryW(WStr(u"SetupApi.dll"));
    ASSERT_NE(hid_, nullptr);
    ASSERT_NE(setupApi_, nullptr);
  }
  void TearDown() override {
    winapi::SetDeviceProvider(nullptr);
    winapi::ResetLoader();
  }

  template <typename Fn>
  static Fn Find(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }

  HMODULE hid_ = nullptr;
  HMODULE setupApi_ = nullptr;
};

TEST_F(BuiltInModules, EveryListedExportIsFound) {
  struct Module {
    const char16_t* Name;
    std::span<const winapi::Export> Exports;
  };
  for (const Module& module : {Module{u"kernel32.dll", winapi::Kernel32Exports()},
                               Module{u"HID.dll", winapi::HidExports()},
                               Module{u"SetupApi.dll", winapi::SetupApiExports()}}) {
    HMODULE handle = GetModuleHandleW(WStr(module.Name));
    ASSERT_NE(handle, nullptr);
    for (const winapi::Export& e : module.Exports) {
      const std::string name(e.Name);
      EXPECT_NE(GetProcAddress(handle, name.c_str()), nullptr) << name;
    }
  }
}

TEST_F(BuiltInModules, AStubIsPresentButFailsAsNotImplemented) {
  auto hello = Find<THidD_Hello>(hid_, "HidD_Hello");
  ASSERT_NE(hello, nullptr);
  char buffer[64] = {};
  SetLastError(0);
  EXPECT_EQ(hello(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(BuiltInModules, WithoutAProviderTheMachineHasNoHidDevices) {
  auto getClassDevs = Find<TSetupDiGetClassDevs>(setupApi_, "SetupDiGetClassDevsW");
  auto enumInterfaces = Find<TSetupDiEnumDeviceInterfaces>(setupApi_, "SetupDiEnumDeviceInterfaces");
  auto destroy = Find<TSetupDiDestroyDeviceInfoList>(setupApi_, "SetupDiDestroyDeviceInfoList");
  auto getAttributes = Find<THidD_GetAttributes>(hid_, "HidD_GetAttributes");

  HDEVINFO set = getClassDevs(&kHidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  SetLastError(0);
  EXPECT_FALSE(enumInterfaces(set, nullptr, &kHidGuid, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_TRUE(destroy(set));

  SetLastError(0);
  EXPECT_EQ(getClassDevs(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(destroy(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  SetLastError(0);
  EXPECT_FALSE(getAttributes(reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x40)), &attributes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A provider answers what it overrides; the rest still answers as a machine without devices.
class OneDevice : public winapi::DeviceProvider {
public:
  BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override {
    if (device != Handle()) return DeviceProvider::HidD_GetAttributes(device, attributes);
    attributes->VendorID = 0x04D8;
    attributes->ProductID = 0xFE12;
    attributes->VersionNumber = 0x0100;
    return TRUE;
  }
  static HANDLE Handle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x44)); }
};

TEST_F(BuiltInModules, TheActiveProviderAnswersTheDeviceServices) {
  auto getAttributes = Find<THidD_GetAttributes>(hid_, "HidD_GetAttributes");
  auto flushQueue = Find<THidD_FlushQueue>(hid_, "HidD_FlushQueue");
  OneDevice provider;
  winapi::SetDeviceProvider(&provider);

  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  ASSERT_TRUE(getAttributes(OneDevice::Handle(), &attributes));
  EXPECT_EQ(attributes.VendorID, 0x04D8);
  EXPECT_EQ(attributes.ProductID, 0xFE12);
  EXPECT_FALSE(flushQueue(OneDevice::Handle()));

  winapi::SetDeviceProvider(nullptr);
  EXPECT_FALSE(getAttributes(OneDevice::Handle(), &attributes));
}

TEST_F(BuiltInModules, TheHidInterfaceClassNeedsNoProvider) {
  auto getHidGuid = Find<THidD_GetHidGuid>(hid_, "HidD_GetHidGuid");
  GUID guid{};
  getHidGuid(&guid);
  EXPECT_TRUE(guid == kHidGuid);
}

// The HidP exports are the report parser's services, not stubs.
TEST_F(BuiltInModules, TheParserServicesAnswerThroughHid) {
  // A vendor-defined collection with a 64-byte input and a 64-byte output report.
  const uint8_t descriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02,
                                0xC0};
  hidparse::ParseResult parsed = hidparse::ParseReportDescriptor(descriptor);
  ASSERT_TRUE(parsed.Ok());
  ASSERT_EQ(parsed.Collections.size(), 1u);
  auto getCaps = Find<THidP_GetCaps>(hid_, "HidP_GetCaps");
  ASSERT_NE(getCaps, nullptr);

  HIDP_CAPS caps{};
  EXPECT_EQ(getCaps(parsed.Collections[0].get(), &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.UsagePage, 0xFF00);
  EXPECT_EQ(caps.InputReportByteLength, 65);
  EXPECT_EQ(caps.OutputReportByteLength, 65);

  auto getUsages = Find<THidP_GetUsages>(hid_, "HidP_GetUsages");
  ULONG length = 0;
  char report[65] = {};
  EXPECT_EQ(getUsages(HidP_Input, 0x09, 0, nullptr, &length, nullptr, report, sizeof(report)),
            HIDP_STATUS_INVALID_PREPARSED_DATA);
}

}  // namespace
