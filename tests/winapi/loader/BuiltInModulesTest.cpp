// tests/winapi/loader/BuiltInModulesTest.cpp - the export tables of the built-in modules, their stubs,
// and the device seam behind the HID.dll and SetupApi.dll device services.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hidparse/HidParse.h"
#include "winapi/Windows.h"
#include "winapi/hid/HidSdi.h"
#include "winapi/loader/BuiltInModules.h"
#include "winapi/devices/DeviceProvider.h"
#include "winapi/devices/HidCollection.h"
#include "winapi/devices/HidIoControlCodes.h"
#include "winapi/kernel32/DevicePaths.h"
#include "winapi/loader/LoaderSwitches.h"
#include "winapi/setupapi/SetupApiTypes.h"

namespace {

using winapi::WStr;

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

class BuiltInModules : public testing::Test {
protected:
  // Resetting first gives each test a loader without loads from earlier tests, and the two handles
  // below are then this test's own.
  void SetUp() override {
    winapi::ResetLoader();
    hid_ = LoadLibraryW(WStr(u"HID.dll"));
    setupApi_ = LoadLibraryW(WStr(u"SetupApi.dll"));
    ASSERT_NE(hid_, nullptr);
    ASSERT_NE(setupApi_, nullptr);
  }
  // Runs even when a failed ASSERT leaves a test early, so a provider set by raw pointer does not
  // stay registered for the next test.
  void TearDown() override {
    winapi::devices::SetDeviceProvider(nullptr);
    winapi::ResetLoader();
  }

  template <typename Fn>
  static Fn Find(HMODULE module, const char* name) {
    // The step through void (*)() keeps GCC's -Wcast-function-type quiet, which accepts that type
    // as a match for any function type. A missing export comes back as null.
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
    // HID.dll and SetupApi.dll were loaded by SetUp, while kernel32.dll is expected to be there
    // without any load by the test.
    HMODULE handle = GetModuleHandleW(WStr(module.Name));
    ASSERT_NE(handle, nullptr);
    for (const winapi::Export& e : module.Exports) {
      // GetProcAddress takes a terminated C string, which the copy provides.
      const std::string name(e.Name);
      EXPECT_NE(GetProcAddress(handle, name.c_str()), nullptr) << name;
    }
  }
}

// Every HidD service of the HID class documentation is exported and implemented; the one HidD stub is
// the undocumented greeting.
TEST(HidExports, EveryDocumentedHidDServiceIsImplemented) {
  const std::set<std::string> documented = {
      "HidD_FlushQueue",         "HidD_FreePreparsedData",     "HidD_GetAttributes",
      "HidD_GetConfiguration",   "HidD_GetFeature",            "HidD_GetHidGuid",
      "HidD_GetIndexedString",   "HidD_GetInputReport",        "HidD_GetManufacturerString",
      "HidD_GetNumInputBuffers", "HidD_GetPhysicalDescriptor", "HidD_GetPreparsedData",
      "HidD_GetProductString",   "HidD_GetSerialNumberString", "HidD_SetConfiguration",
      "HidD_SetFeature",         "HidD_SetNumInputBuffers",    "HidD_SetOutputReport"};
  // Starts with every documented name and crosses off the implemented ones. If HidD_GetFeature
  // became a stub, it would stay in this set and also turn up in stubs, so both comparisons would
  // fail. An implemented name that is not in the list erases nothing and goes unreported.
  std::set<std::string> missing = documented;
  std::set<std::string> stubs;
  for (const winapi::Export& e : winapi::HidExports()) {
    if (!e.Name.starts_with("HidD_")) continue;
    if (e.IsStub) stubs.emplace(e.Name);
    else missing.erase(std::string(e.Name));
  }
  EXPECT_EQ(missing, std::set<std::string>{});
  EXPECT_EQ(stubs, std::set<std::string>{"HidD_Hello"});
}

TEST_F(BuiltInModules, AStubIsPresentButFailsAsNotImplemented) {
  auto hello = Find<THidD_Hello>(hid_, "HidD_Hello");
  ASSERT_NE(hello, nullptr);
  char buffer[64] = {};
  // Cleared first, so that the code read below must come from the stub and not from an earlier
  // call.
  SetLastError(0);
  EXPECT_EQ(hello(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(BuiltInModules, WithoutAProviderTheMachineHasNoHidDevices) {
  auto getClassDevs = Find<TSetupDiGetClassDevs>(setupApi_, "SetupDiGetClassDevsW");
  auto enumInterfaces = Find<TSetupDiEnumDeviceInterfaces>(setupApi_, "SetupDiEnumDeviceInterfaces");
  auto destroy = Find<TSetupDiDestroyDeviceInfoList>(setupApi_, "SetupDiDestroyDeviceInfoList");
  auto getAttributes = Find<THidD_GetAttributes>(hid_, "HidD_GetAttributes");

  // Having no devices is not an error here: the set is a valid handle, and its emptiness shows
  // only when index 0 is enumerated.
  HDEVINFO set = getClassDevs(&kHidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  SetLastError(0);
  EXPECT_FALSE(enumInterfaces(set, nullptr, &kHidGuid, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_TRUE(destroy(set));

  SetLastError(0);
  // With neither a class GUID nor DIGCF_ALLCLASSES there is nothing to select by, so the call
  // fails. This function reports failure as INVALID_HANDLE_VALUE, not null.
  EXPECT_EQ(getClassDevs(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(destroy(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  SetLastError(0);
  // The value is a plain number made into a handle, not one that an open in this test returned.
  EXPECT_FALSE(getAttributes(reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x40)), &attributes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The smallest provider: one interface in its snapshot, its path opened as a HID collection whose
// device answers its identity and one feature report. Everything else is the shared seam's.
class OneDevice : public winapi::devices::DeviceProvider,
                  public winapi::DevicePathProvider,
                  public winapi::devices::HidDevicePort,
                  public std::enable_shared_from_this<OneDevice> {
public:
  // The braces hold kHidGuid in text form, and the vendor and product numbers are those of the
  // node in TakeSnapshot and of Io::Identity. Change them together. Open compares the path
  // exactly, including case.
  static constexpr char16_t kPath[] = u"\\\\?\\hid#vid_04d8&pid_fe12#1&2&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  static inline const uint8_t kDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                                               0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x09, 0x01,
                                               0xB1, 0x02, 0xC0};  // a 2-byte feature report

  // Kept apart from the constructor because weak_from_this() is empty until a shared_ptr owns the
  // object. Call it once after make_shared and before the provider is registered.
  void Start() {
    auto parsed = hidparse::ParseReportDescriptor(kDescriptor);
    // Moves the parser's first collection out of the result, so the descriptor must yield at least
    // one. The new collection gets only a weak_ptr to this object, which in turn owns the
    // collection.
    collection_ = std::make_shared<winapi::devices::HidCollection>(kPath, std::move(parsed.Collections[0]),
                                                                    weak_from_this());
  }
  DWORD TakeSnapshot(winapi::devices::DeviceSnapshot& snapshot) override {
    snapshot.Nodes.push_back({1, u"HID\\VID_04D8&PID_FE12\\1&2&0&0000", {}, {}});
    snapshot.Interfaces.push_back({kPath, kHidGuid, 1, 0});
    return ERROR_SUCCESS;
  }
  winapi::PathOpenResult Open(const winapi::OpenParameters& parameters) override {
    return parameters.path == kPath ? collection_->Open(parameters) : winapi::PathOpenResult::NotMine();
  }
  DWORD OpenIo(const winapi::devices::ShareAccess::Open&,
               std::unique_ptr<winapi::devices::HidDeviceIo>& io) override {
    // Each call makes a fresh Io. It has no state, so all of them give the same answers.
    io = std::make_unique<Io>();
    return ERROR_SUCCESS;
  }

private:
  struct Io : winapi::devices::HidDeviceIo {
    DWORD Identity(winapi::devices::HidIdentity& identity) override {
      identity = {0x04D8, 0xFE12, 0x0100};
      return ERROR_SUCCESS;
    }
    DWORD GetReport(winapi::devices::HidReportType, std::span<uint8_t> report, size_t& answered) override {
      // Byte 0 is the report ID and is left as the caller set it, so the data starts at index 1.
      // The span must hold at least 2 bytes. For the 3-byte buffers of the test the result is {0,
      // 0x5A, 0} with 3 bytes answered.
      report[1] = 0x5A;
      answered = report.size();
      return ERROR_SUCCESS;
    }
    // The test needs no writes or strings, so these fail and a request sent the wrong way shows up
    // as an error.
    DWORD SetReport(winapi::devices::HidReportType, std::span<const uint8_t>) override { return ERROR_GEN_FAILURE; }
    DWORD WriteReport(std::span<const uint8_t>) override { return ERROR_GEN_FAILURE; }
    DWORD GetString(winapi::devices::HidStringKind, uint32_t, std::u16string&) override { return ERROR_GEN_FAILURE; }
  };
  // Null until Start has run, and Open dereferences it for kPath.
  std::shared_ptr<winapi::devices::HidCollection> collection_;
};

TEST_F(BuiltInModules, AProviderNeedsOnlyItsSnapshotItsPathsAndItsDevice) {
  auto getClassDevs = Find<TSetupDiGetClassDevs>(setupApi_, "SetupDiGetClassDevsW");
  auto enumInterfaces = Find<TSetupDiEnumDeviceInterfaces>(setupApi_, "SetupDiEnumDeviceInterfaces");
  auto destroy = Find<TSetupDiDestroyDeviceInfoList>(setupApi_, "SetupDiDestroyDeviceInfoList");
  auto getAttributes = Find<THidD_GetAttributes>(hid_, "HidD_GetAttributes");
  auto getFeature = Find<THidD_GetFeature>(hid_, "HidD_GetFeature");
  auto provider = std::make_shared<OneDevice>();
  provider->Start();
  // Two registrations are needed: this one supplies the snapshot that SetupApi enumerates, the
  // next one lets CreateFileW open the path. This one takes a raw pointer, so the provider has to
  // stay alive until it is cleared at the end of the test.
  winapi::devices::SetDeviceProvider(provider.get());
  winapi::ScopedDevicePathProvider paths(provider);

  HDEVINFO set = getClassDevs(&kHidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  EXPECT_TRUE(enumInterfaces(set, nullptr, &kHidGuid, 0, &data));
  // The snapshot has a single interface, so index 1 is already past the end.
  EXPECT_FALSE(enumInterfaces(set, nullptr, &kHidGuid, 1, &data));
  destroy(set);

  HANDLE file = CreateFileW(WStr(OneDevice::kPath), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HIDD_ATTRIBUTES attributes{};
  ASSERT_TRUE(getAttributes(file, &attributes));
  EXPECT_EQ(attributes.VendorID, 0x04D8);
  EXPECT_EQ(attributes.ProductID, 0xFE12);
  EXPECT_EQ(attributes.VersionNumber, 0x0100);

  // The service and the control code it sends are one and the same request.
  uint8_t byService[3] = {0, 0, 0}, byControl[3] = {0, 0, 0};
  // The buffer is the report ID byte plus the 2 data bytes of the feature report, 3 in all. ID 0
  // stands for a device that does not number its reports.
  ASSERT_TRUE(getFeature(file, byService, sizeof byService));
  DWORD returned = 0;
  // There is no input buffer: the report ID travels in byte 0 of the output buffer, which the
  // answer then fills.
  ASSERT_TRUE(DeviceIoControl(file, winapi::devices::IOCTL_HID_GET_FEATURE, nullptr, 0, byControl,
                              sizeof byControl, &returned, nullptr));
  EXPECT_EQ(returned, 3u);
  // The parentheses around the expected vector are needed, as the preprocessor would otherwise
  // split the macro's arguments at the commas inside the braces.
  EXPECT_EQ(std::vector<uint8_t>(byService, byService + 3), (std::vector<uint8_t>{0, 0x5A, 0}));
  EXPECT_EQ(std::vector<uint8_t>(byControl, byControl + 3), (std::vector<uint8_t>{0, 0x5A, 0}));
  CloseHandle(file);
  // Cleared while the provider still exists, because the local shared_ptr gives it up when the
  // test returns.
  winapi::devices::SetDeviceProvider(nullptr);
}

TEST_F(BuiltInModules, TheHidInterfaceClassNeedsNoProvider) {
  auto getHidGuid = Find<THidD_GetHidGuid>(hid_, "HidD_GetHidGuid");
  // Starts as all zeros, so a match can only come from the call.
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
  // The parsed collection itself serves as the preparsed data. It is passed as a raw pointer and
  // stays owned by parsed, which must outlive the call.
  EXPECT_EQ(getCaps(parsed.Collections[0].get(), &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.UsagePage, 0xFF00);
  // The length counts the report ID byte even though the reports have no IDs: 1 + 64 = 65.
  EXPECT_EQ(caps.InputReportByteLength, 65);
  EXPECT_EQ(caps.OutputReportByteLength, 65);

  auto getUsages = Find<THidP_GetUsages>(hid_, "HidP_GetUsages");
  ULONG length = 0;
  // The report has the right length of 65, so the null preparsed data is what the call must object
  // to. Getting the parser's own status back shows that the export leads to the parser.
  char report[65] = {};
  EXPECT_EQ(getUsages(HidP_Input, 0x09, 0, nullptr, &length, nullptr, report, sizeof(report)),
            HIDP_STATUS_INVALID_PREPARSED_DATA);
}

}  // namespace
