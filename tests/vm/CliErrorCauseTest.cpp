// tests/vm/CliErrorCauseTest.cpp - a device that fails a feature request on the real kernel: the
// tester's feature get names the failing hidraw call and the kernel's text beside the system's
// message, and MARVIK_DEBUG=ioctl traces the control code with the same cause. Runs as root in the
// VM of tools/vm, where /dev/uhid exists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>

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

// A device that answers GET_REPORT with 3 of its 9 bytes, one that is unplugged while it is asked,
// and one that never answers, on the real kernel: what was answered, "unplugged", and an end at the
// command's time limit before the kernel gives the request up (after 5 s).
TEST(CliErrorCause, AShortAnswerADepartureAndASilentDevice) {
  using Clock = std::chrono::steady_clock;
  auto Board = std::make_unique<uhid::Device>(FailingBoard());
  Board->SetAnswer(uhid::ReportType::Feature, 1, {1, 0x11, 0x22});
  int Code = -1;
  const std::string Short = Shown("feature get 1209:00ee 1", Code);
  EXPECT_EQ(Code, 0);
  EXPECT_NE(Short.find("01 11 22\n"), std::string::npos) << Short;
  EXPECT_NE(Short.find("marvik-hid-tester: the device answered 3 of the 9 bytes of its feature report 1"), std::string::npos)
      << Short;

  Board->SetRequestMode(uhid::RequestMode::NeverAnswer);
  const auto Start = Clock::now();
  const std::string Silent = Shown("feature get 1209:00ee 1 --timeout 1000", Code);
  const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
  std::printf("vm_feature_timeout: the program ended %.0f ms after it started (--timeout 1000)\n", Ms);
  EXPECT_EQ(Code, 1);
  EXPECT_EQ(Silent, "marvik-hid-tester: the device gave no feature report 1 within 1000 ms\n");
  EXPECT_LT(Ms, 5000) << "the program waited for the kernel to give the request up";

  const int Before = Board->GetReportRequests();
  std::thread Unplugger([&Board, Before] {
    for (int Look = 0; Look < 3000 && Board->GetReportRequests() == Before; ++Look)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Board.reset();
  });
  const std::string Left = Shown("feature get 1209:00ee 1", Code);
  Unplugger.join();
  EXPECT_EQ(Code, 1);
  EXPECT_EQ(Left, "marvik-hid-tester: the device gave no feature report 1: the device was unplugged\n");
}

}  // namespace
