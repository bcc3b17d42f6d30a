// tests/app/DeviceCatalogTest.cpp - which interfaces are collections of one device.
#include <gtest/gtest.h>

#include "app/cli/DeviceCatalog.h"

namespace {

// DeviceOfPath makes one key for all collections of an interface: Col1 and Col2 differ in letter
// case, in the col number and in the last four digits, and still compare equal.
TEST(DeviceCatalog, CollectionsOfOneDeviceShareTheirDevicePart) {
  const std::string Guid = "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  const std::string Col1 = R"(\\?\hid#vid_04d8&pid_fe12&mi_01&col01#7&1a2b3c4d&0&0000)" + Guid;
  const std::string Col2 = R"(\\?\HID#VID_04D8&PID_FE12&MI_01&COL02#7&1A2B3C4D&0&0001)" + Guid;
  // These two differ from Col1 in one part each that must survive in the key: the interface number
  // (mi_00) and the instance (22222222).
  const std::string OtherInterface = R"(\\?\hid#vid_04d8&pid_fe12&mi_00#7&0badf00d&0&0000)" + Guid;
  const std::string OtherDevice = R"(\\?\hid#vid_04d8&pid_fe12&mi_01&col01#7&22222222&0&0000)" + Guid;
  EXPECT_EQ(DeviceOfPath(Col1), DeviceOfPath(Col2));
  // The key is in lower case, without "&col01" and without the closing "&0000", but with the class
  // GUID still at its end.
  EXPECT_EQ(DeviceOfPath(Col1), R"(\\?\hid#vid_04d8&pid_fe12&mi_01#7&1a2b3c4d&0)" + Guid);
  EXPECT_NE(DeviceOfPath(Col1), DeviceOfPath(OtherInterface));
  EXPECT_NE(DeviceOfPath(Col1), DeviceOfPath(OtherDevice));
  // Paths of other forms stand for themselves.
  EXPECT_EQ(DeviceOfPath(R"(\\.\kbd)"), R"(\\.\kbd)");
  EXPECT_EQ(DeviceOfPath("/dev/hidraw0"), "/dev/hidraw0");
}

}  // namespace
