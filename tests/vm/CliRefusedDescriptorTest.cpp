// tests/vm/CliRefusedDescriptorTest.cpp - a device whose report descriptor the kernel takes (it clamps
// a Usage Minimum above its Usage Maximum and warns "ignoring exceeding usage max") and the HID parser
// refuses: list shows it with the parser's fault and offset, descriptor decodes the kernel's copy,
// read says why it cannot be used, and the console session's create-error block names the fault.
// Runs as root in the VM of tools/vm, where /dev/uhid exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/vm/TesterCommand.h"
#include "uhid/UhidDevice.h"

namespace {

using vm_test::Tester;

// A three-button mouse whose Usage Minimum (3) is above its Usage Maximum (1); the parser refuses it at
// the Input item after them, at offset 0x14.
uhid::DeviceSpec BrokenMouse() {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0xD00B;
  Spec.Name = "Broken Mouse";
  Spec.ReportDescriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x03,
                           0x29, 0x01, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01,
                           0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0xC0};
  return Spec;
}

const std::string kFault = "a Minimum is above its Maximum, or on another page";
const std::string kOpenError =
    "A device attached to the system is not functioning. (report descriptor refused at "
    "offset 0x0014: " +
    kFault + "; on Windows such a device does not start)";

// The tester's output, standard error included, printed into the test's log.
std::string Shown(const std::string& Args, int& Code) {
  const std::string Out = Tester(Args + " 2>&1", Code);
  std::printf("$ marvik-hid-tester %s\n%s(exit code %d)\n", Args.c_str(), Out.c_str(), Code);
  return Out;
}

TEST(CliRefusedDescriptor, ADeviceTheParserRefusesIsListedDescribedAndNamed) {
  uhid::Device Mouse(BrokenMouse());
  int Code = -1;
  // What the kernel said of it, for the log.
  std::fflush(stdout);
  (void)std::system("dmesg | grep -i 'usage max' | tail -n 2");

  const std::string List = Shown("list", Code);
  EXPECT_EQ(Code, 0);
  EXPECT_NE(List.find("  1209:d00b  "), std::string::npos) << List;
  EXPECT_NE(List.find("\n    cannot open   " + kOpenError + "\n"), std::string::npos) << List;

  const std::string Described = Shown("descriptor 1209:d00b", Code);
  EXPECT_EQ(Code, 1);
  EXPECT_EQ(Described.rfind("Report descriptor of 1209:d00b, 29 bytes; the device cannot be opened: " +
                                kOpenError + "\n0000  05 01 ",
                            0),
            0u);
  EXPECT_TRUE(
      Described.ends_with("\nError: the HidP services refuse it: " + kFault + " (at offset 0x0014)\n"));

  EXPECT_EQ(Shown("read 1209:d00b --count 1", Code),
            "marvik-hid-tester: the HID device 1209:d00b cannot be opened: " + kOpenError + "\n");
  EXPECT_EQ(Code, 1);

  // The tester's session: the create-error block of the device, its last line the system's message
  // and the parser's fault.
  const std::string Console = Shown("--console --seconds 0", Code);
  EXPECT_EQ(Code, 0);
  EXPECT_NE(Console.find("E: HID DeviceCreateError; Message        : \\\\?\\hid#vid_1209&pid_d00b#"),
            std::string::npos);
  EXPECT_NE(Console.find("E: HID DeviceCreateError; DeviceDescr    : Broken Mouse"), std::string::npos);
  EXPECT_NE(Console.find("E: GetLastError                          : " + kOpenError), std::string::npos);
}

}  // namespace
