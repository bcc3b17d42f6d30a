// tests/winapi/sim/HidServicesTest.cpp - the HidD services on simulated devices: attributes, strings
// and language IDs, buffer counts, feature and input reports, preparsed data, physical descriptor,
// configuration.
#include "hidparse/HidParse.h"
#include "winapi/devices/HidIoControlCodes.h"
#include "tests/winapi/sim/SimFixture.h"

namespace simtest {
namespace {

using namespace winapi::hid;

// Runs the HidD_ calls against devices plugged into the simulated bus, which the base fixture
// resets before and after each test. A test shapes a device spec, plugs and opens it with
// PlugAndOpen, then compares results, buffer contents and, for many refusals, the last error.
// Failures come from bad arguments, from data missing in the spec, or from faults switched on
// while the handle is open. Buffers are often prefilled with a marker value, so that bytes a call
// must leave alone can be told from zeros it wrote.
class HidServicesTest : public SimTest {};

TEST_F(HidServicesTest, AttributesAlsoOnAQueryOnlyHandle) {
  sim::DeviceId id;
  // Access 0 asks for neither reading nor writing; the attributes have to be available even so.
  Handle handle = PlugAndOpen(WatchedDevice(), id, 0);
  HIDD_ATTRIBUTES attributes{};
  ASSERT_TRUE(HidD_GetAttributes(handle.get(), &attributes));
  EXPECT_EQ(attributes.Size, sizeof(HIDD_ATTRIBUTES));
  EXPECT_EQ(attributes.VendorID, 0x04D8);
  EXPECT_EQ(attributes.ProductID, 0xFE12);
  EXPECT_EQ(attributes.VersionNumber, 0x0100);

  sim::DeviceFaults faults;
  faults.AttributesFail = true;
  // The fault is set on a device that is already open, so the same handle that just succeeded must
  // now fail.
  bus.SetFaults(id, faults);
  EXPECT_FALSE(HidD_GetAttributes(handle.get(), &attributes));
  EXPECT_FALSE(HidD_GetAttributes(reinterpret_cast<HANDLE>(uintptr_t{0x1234}), &attributes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(HidServicesTest, StringsInA508ByteBuffer) {
  sim::DeviceSpec spec = WatchedDevice();
  // With no serial number in the spec the call has to fail, not succeed with an empty string.
  spec.SerialNumber.clear();
  sim::DeviceId id;
  Handle handle = PlugAndOpen(spec, id);
  struct Case {
    const char* what;
    // The three getters share one signature, which lets a single loop cover them.
    BOOLEAN (*get)(HANDLE, PVOID, ULONG);
    const char16_t* expected;  // null: the call fails
  };
  const Case cases[] = {
      {"manufacturer", HidD_GetManufacturerString, u"Marvik Labs"},
      {"product", HidD_GetProductString, u"HID Test Board"},
      {"no serial number", HidD_GetSerialNumberString, nullptr},
  };
  for (const Case& c : cases) {
    char16_t buffer[254];
    // Without this fill a zero left on the stack could pass for the terminator; now the comparison
    // holds only if the call wrote its own.
    std::fill(std::begin(buffer), std::end(buffer), u'\xFFFF');
    // The length is in bytes: 254 UTF-16 units make the 508 of the test's name.
    const BOOLEAN ok = c.get(handle.get(), buffer, sizeof(buffer));
    EXPECT_EQ(ok != FALSE, c.expected != nullptr) << c.what;
    if (c.expected) {
      EXPECT_EQ(std::u16string(buffer), c.expected) << c.what;
    }
  }

  char16_t buffer[254];
  // WatchedDevice defines an indexed string at 4 only, so 4 answers and 5 fails.
  ASSERT_TRUE(HidD_GetIndexedString(handle.get(), 4, buffer, sizeof(buffer)));
  EXPECT_EQ(std::u16string(buffer), u"Configuration A");
  EXPECT_FALSE(HidD_GetIndexedString(handle.get(), 5, buffer, sizeof(buffer)));

  // A string longer than the buffer is cut to it, without a terminator.
  char16_t small[3] = {u'\xFFFF', u'\xFFFF', u'\xFFFF'};
  // Four bytes hold two units, so "HI" is stored and the third unit keeps its marker. The result
  // has no terminator, hence the explicit length of 3 in the comparison.
  ASSERT_TRUE(HidD_GetProductString(handle.get(), small, 4));
  EXPECT_EQ(std::u16string(small, 3), std::u16string(u"HI\xFFFF"));
  EXPECT_FALSE(HidD_GetProductString(handle.get(), small, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));

  sim::DeviceFaults faults;
  faults.StringsFail = true;
  bus.SetFaults(id, faults);
  EXPECT_FALSE(HidD_GetManufacturerString(handle.get(), buffer, sizeof(buffer)));
  // Index 0 asks for the language IDs, not a string, yet the same fault has to cover it.
  EXPECT_FALSE(HidD_GetIndexedString(handle.get(), 0, buffer, sizeof(buffer)));
}

TEST_F(HidServicesTest, IndexZeroGivesTheLanguageIds) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  uint16_t ids[254];
  // The marker separates the zero written after the last ID, at index 2, from index 3, which the
  // call must not touch.
  std::fill(std::begin(ids), std::end(ids), 0xFFFF);
  ASSERT_TRUE(HidD_GetIndexedString(handle.get(), 0, ids, sizeof(ids)));
  EXPECT_EQ(ids[0], 0x0409);
  EXPECT_EQ(ids[1], 0x0407);
  EXPECT_EQ(ids[2], 0);
  EXPECT_EQ(ids[3], 0xFFFF);

  sim::DeviceSpec silent = WatchedDevice();
  // An empty list makes index 0 fail; the caller does not get a lone terminator.
  silent.LanguageIDs.clear();
  sim::DeviceId other;
  Handle none = PlugAndOpen(silent, other);
  EXPECT_FALSE(HidD_GetIndexedString(none.get(), 0, ids, sizeof(ids)));
}

TEST_F(HidServicesTest, InputBufferCountsPerHandle) {
  sim::DeviceId id;
  Handle first = PlugAndOpen(WatchedDevice(), id);
  // A second handle on the same device, left at its default while the first is changed, shows that
  // the count belongs to the handle.
  Handle second = Open(bus.DevicePath(id));
  struct Case {
    ULONG count;
    bool accepted;
  };
  // The accepted range is 2 to 512, tested on both sides of each end. The valid 64 comes last so
  // that the handle ends on a known value, which is read back below.
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{512, true}, Case{513, false},
                       Case{64, true}}) {
    EXPECT_EQ(HidD_SetNumInputBuffers(first.get(), c.count) != FALSE, c.accepted) << c.count;
    if (!c.accepted) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.count;
    }
  }
  ULONG count = 0;
  ASSERT_TRUE(HidD_GetNumInputBuffers(first.get(), &count));
  EXPECT_EQ(count, 64u);
  ASSERT_TRUE(HidD_GetNumInputBuffers(second.get(), &count));
  EXPECT_EQ(count, 32u);

  // The configuration record carries the same ring size.
  HIDD_CONFIGURATION configuration{};
  // The record has to be fetched before it is set: SetConfiguration accepts it on the handle it
  // came from and refuses it on the other one.
  ASSERT_TRUE(HidD_GetConfiguration(second.get(), &configuration, sizeof(configuration)));
  EXPECT_EQ(configuration.RingBufferSize, 32u);
  configuration.RingBufferSize = 8;
  ASSERT_TRUE(HidD_SetConfiguration(second.get(), &configuration, sizeof(configuration)));
  ASSERT_TRUE(HidD_GetNumInputBuffers(second.get(), &count));
  EXPECT_EQ(count, 8u);
  EXPECT_FALSE(HidD_SetConfiguration(first.get(), &configuration, sizeof(configuration)))
      << "another handle's cookie";
}

TEST_F(HidServicesTest, FlushQueueDropsWhatWaits) {
  sim::DeviceId id;
  Handle handle = PlugAndOpen(WatchedDevice(), id);
  std::vector<uint8_t> report(kVendorInputLength, 0);
  // The descriptor has no report IDs, so byte 0 stays 0 and byte 1 is the first data byte, used
  // here to tell the two reports apart.
  report[1] = 1;
  bus.SendInput(id, report);
  ASSERT_TRUE(HidD_FlushQueue(handle.get()));
  report[1] = 2;
  // Sent before the read, because ReadFile is called without an OVERLAPPED and needs a report
  // waiting. Had the flush kept the first report, the read would return 1 instead of 2.
  bus.SendInput(id, report);
  std::vector<uint8_t> buffer(kVendorInputLength);
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(handle.get(), buffer.data(), kVendorInputLength, &read, nullptr));
  EXPECT_EQ(buffer[1], 2);
}

TEST_F(HidServicesTest, FeatureAndInputReportsByReportId) {
  sim::DeviceSpec spec = WatchedDevice();
  spec.ReportDescriptor = kReportIdDescriptor;
  // Only feature 2 gets an answer, though the descriptor also declares feature 3; that gives the
  // case of a valid ID with nothing behind it. The input answer is 7 bytes against a report length
  // of 5, so it has to be cut.
  spec.FeatureReports = {{2, {2, 0x21, 0x22}}};
  spec.InputReports = {{1, {1, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}}};
  sim::DeviceId id;
  Handle handle = PlugAndOpen(spec, id);

  struct Case {
    const char* what;
    BOOLEAN (*call)(HANDLE, PVOID, ULONG);
    uint8_t reportId;
    ULONG length;
    DWORD error;  // 0: succeeds
    std::vector<uint8_t> expected;
  };
  // A length of 0 and a length one byte short are refused with different errors. An ID must be
  // declared for the kind of report asked for: 1 is input only, 2 and 3 are feature only.
  const Case cases[] = {
      {"feature, padded", HidD_GetFeature, 2, kReportIdFeatureLength, 0, {2, 0x21, 0x22, 0, 0, 0, 0}},
      {"feature, no answer for the ID", HidD_GetFeature, 3, kReportIdFeatureLength, ERROR_GEN_FAILURE, {}},
      {"feature, an ID the device does not declare", HidD_GetFeature, 5, kReportIdFeatureLength,
       ERROR_INVALID_PARAMETER, {}},
      {"feature, an input report's ID", HidD_GetFeature, 1, kReportIdFeatureLength, ERROR_INVALID_PARAMETER, {}},
      {"input, a feature report's ID", HidD_GetInputReport, 2, kReportIdInputLength, ERROR_INVALID_PARAMETER, {}},
      {"feature, length 0", HidD_GetFeature, 2, 0, ERROR_INVALID_USER_BUFFER, {}},
      {"feature, short", HidD_GetFeature, 2, kReportIdFeatureLength - 1, ERROR_INVALID_PARAMETER, {}},
      {"input, cut", HidD_GetInputReport, 1, kReportIdInputLength, 0, {1, 0x11, 0x12, 0x13, 0x14}},
      {"input, length 0", HidD_GetInputReport, 1, 0, ERROR_INVALID_USER_BUFFER, {}},
      {"input, short", HidD_GetInputReport, 1, kReportIdInputLength - 1, ERROR_INVALID_PARAMETER, {}},
  };
  for (const Case& c : cases) {
    // Longer than either report length, so there is a marker byte to inspect behind the report.
    std::vector<uint8_t> buffer(16, 0xEE);
    // The first byte tells the call which report is wanted.
    buffer[0] = c.reportId;
    const BOOLEAN ok = c.call(handle.get(), buffer.data(), c.length);
    EXPECT_EQ(ok != FALSE, c.error == 0) << c.what;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      continue;
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.expected.size()), c.expected) << c.what;
    // For the cut input report this is index 5, where 0x15 would land if the whole 7-byte answer
    // were copied.
    EXPECT_EQ(buffer[c.expected.size()], 0xEE) << c.what << ": one report only";
  }

  // Set refuses what get refuses: an ID the device does not declare for features.
  for (const uint8_t undeclared : {uint8_t{0}, uint8_t{1}, uint8_t{5}}) {
    std::vector<uint8_t> report(kReportIdFeatureLength, 0);
    report[0] = undeclared;
    EXPECT_FALSE(HidD_SetFeature(handle.get(), report.data(), kReportIdFeatureLength)) << int{undeclared};
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << int{undeclared};
  }
  // The refused writes must not reach the device, so the final check can expect exactly one entry.
  EXPECT_TRUE(bus.TakeFeatureWrites(id).empty());

  // ID 3 had no answer in the table above; once written, it reads back in full, ID byte plus 6
  // data bytes.
  std::vector<uint8_t> written = {3, 1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(HidD_SetFeature(handle.get(), written.data(), kReportIdFeatureLength));
  std::vector<uint8_t> readBack(kReportIdFeatureLength, 0);
  readBack[0] = 3;
  ASSERT_TRUE(HidD_GetFeature(handle.get(), readBack.data(), kReportIdFeatureLength));
  EXPECT_EQ(readBack, written);
  EXPECT_EQ(bus.TakeFeatureWrites(id), std::vector<std::vector<uint8_t>>{written});
}

TEST_F(HidServicesTest, PreparsedDataOfTheInterfacesCollection) {
  sim::DeviceSpec spec = WatchedDevice();
  spec.ReportDescriptor = kTwoCollectionDescriptor;
  // Collections count from 0, so this picks the second: usage 5 and 4 data bytes plus the ID, 5 in
  // all. The first would give usage 1 and length 9.
  spec.Collection = 1;
  sim::DeviceId id;
  Handle handle = PlugAndOpen(spec, id, 0);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  ASSERT_TRUE(HidD_GetPreparsedData(handle.get(), &preparsed));
  HIDP_CAPS caps{};
  EXPECT_EQ(hidparse::HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.Usage, 5);
  EXPECT_EQ(caps.InputReportByteLength, 5);
  EXPECT_EQ(bus.InputReportByteLength(id), 5);
  EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
}

TEST_F(HidServicesTest, PhysicalDescriptorAnswersOnlyWhenLongEnough) {
  sim::DeviceSpec spec = WatchedDevice();
  spec.PhysicalDescriptor = std::vector<uint8_t>{1, 2, 3, 4, 5, 6};
  sim::DeviceId id;
  Handle handle = PlugAndOpen(spec, id);
  uint8_t buffer[8] = {};
  // The descriptor has 6 bytes. Unlike strings, it is not cut to a shorter buffer; the call fails
  // until all of it fits.
  for (ULONG length : {0u, 2u, 4u}) {
    EXPECT_FALSE(HidD_GetPhysicalDescriptor(handle.get(), buffer, length)) << length;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << length;
  }
  ASSERT_TRUE(HidD_GetPhysicalDescriptor(handle.get(), buffer, 6));
  EXPECT_EQ(buffer[5], 6);

  sim::DeviceId plain;
  Handle without = PlugAndOpen(WatchedDevice(), plain);
  EXPECT_FALSE(HidD_GetPhysicalDescriptor(without.get(), buffer, sizeof(buffer)));
  // A missing descriptor must not look like a short buffer, or a caller that grows its buffer on
  // that error would keep retrying.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(HidServicesTest, DeviceIoControlTakesTheClassDriversCodes) {
  sim::DeviceSpec spec = WatchedDevice();
  spec.ReportDescriptor = kReportIdDescriptor;
  spec.FeatureReports = {{2, {2, 0x21, 0x22}}};
  sim::DeviceId id;
  Handle handle = PlugAndOpen(spec, id);
  std::vector<uint8_t> report(kReportIdFeatureLength, 0);
  // No input buffer is passed, so the report ID travels in byte 0 of the output buffer.
  report[0] = 2;
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(handle.get(), winapi::devices::IOCTL_HID_GET_FEATURE, nullptr, 0, report.data(),
                              kReportIdFeatureLength, &returned, nullptr));
  // The device answered 3 bytes: the bytes returned say so, the buffer has zeros after them.
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(report[2], 0x22);
  EXPECT_EQ(report[3], 0);
  EXPECT_FALSE(DeviceIoControl(handle.get(), 0x00220000, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  // The handle stays open after the unplug, and the error names the missing device, not an invalid
  // handle.
  bus.Unplug(id);
  EXPECT_FALSE(DeviceIoControl(handle.get(), winapi::devices::IOCTL_HID_GET_FEATURE, nullptr, 0, report.data(),
                               kReportIdFeatureLength, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

}  // namespace
}  // namespace simtest
