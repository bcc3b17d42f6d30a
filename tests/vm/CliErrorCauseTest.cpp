// tests/vm/CliErrorCauseTest.cpp - a device that fails a feature request on the real kernel: the
// tester's feature get names the failing hidraw call and the kernel's text beside the system's
// message, and MARVIK_DEBUG=ioctl traces the control code with the same cause. Runs as root in the
// VM of tools/vm, where /dev/uhid exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/vm/TesterCommand.h"
#include "uhid/UhidDevice.h"

namespace {

using vm_test::Tester;

// A vendor device with report ID 1: 8 feature bytes and 8 input bytes.
uhid::DeviceSpec FailingBoard() {
  uhid::DeviceSpec Spec;
  Spec.VendorID = 0x1209;
  Spec.ProductID = 0x00EE;
  Spec.Name = "Failing Board";
  Spec.ReportDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                           0x75, 0x08, 0x95, 0x08, 0x09, 0x02, 0xB1, 0x02, 0x09, 0x03, 0x81, 0x02, 0xC0};
  return Spec;
}

// The tester's output, standard error included, printed into the test's log.
std::string Shown(const std::string& Args, int& Code, const char* Debug = nullptr) {
  if (Debug) setenv("MARVIK_DEBUG", Debug, 1);
  const std::string Out = Tester(Args + " 2>&1", Code);
  if (Debug) unsetenv("MARVIK_DEBUG");
  std::printf("$ %smarvik-hid-tester %s\n%s(exit code %d)\n", Debug ? (std::string("MARVIK_DEBUG=") + Debug + " ").c_str() : "",
              Args.c_str(), Out.c_str(), Code);
  return Out;
}

TEST(CliErrorCause, AFeatureRequestTheDeviceFailsShowsTheKernelsCause) {
  uhid::Device Board(FailingBoard());
  Board.SetAnswer(uhid::ReportType::Feature, 1, {1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  int Code = -1;
  // Answered first: the device and the request are sound.
  EXPECT_EQ(Shown("feature get 1209:00ee 1", Code), "01 11 22 33 44 55 66 77 88\n");
  EXPECT_EQ(Code, 0);

  // The device answers GET_REPORT with an error; the kernel fails the ioctl with EIO.
  Board.SetRequestMode(uhid::RequestMode::AnswerError, 32 /* EPIPE: a stalled request */);
  const std::string Failed = Shown("feature get 1209:00ee 1", Code);
  EXPECT_EQ(Code, 1);
  EXPECT_EQ(Failed,
            "marvik-hid-tester: the device gave no feature report 1: the device refused the request: A device attached "
            "to the system is not functioning. (HIDIOCGFEATURE(9): Input/output error (EIO))\n");

  const std::string Traced = Shown("feature get 1209:00ee 1", Code, "ioctl");
  EXPECT_EQ(Code, 1);
  EXPECT_TRUE(std::regex_search(Traced, std::regex(R"(\n?\[ *[0-9]+\.[0-9]{6}\] [0-9]+ ioctl: file 0x[0-9a-f]+ )"
                                                   R"(IOCTL_HID_GET_FEATURE in 0 out 9 -> ERROR_GEN_FAILURE, 0 bytes )"
                                                   R"(\(HIDIOCGFEATURE\(9\): Input/output error \(EIO\)\)\n)")))
      << Traced;
  EXPECT_NE(Traced.find(Failed), std::string::npos) << "the same message with the trace on";
  EXPECT_GE(Board.GetReportRequests(), 3);
}

}  // namespace
