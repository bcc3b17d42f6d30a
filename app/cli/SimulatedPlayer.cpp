// app/cli/SimulatedPlayer.cpp - playing a recording on the simulated bus.
#include "app/cli/SimulatedPlayer.h"

#include <chrono>
#include <stdexcept>

#include "app/cli/DeviceOrigin.h"
#include "app/cli/ReportDescriptor.h"
#include "rtl/Exception.h"
#include "rtl/Utf16.h"
#include "winapi/sim/SimBus.h"

TSimulatedPlayer::TSimulatedPlayer(TRecording Recording) : FRecording(std::move(Recording)) {
  FUsesReportIds = DecodeReportDescriptor(FRecording.Descriptor).UsesReportIds;
  sim::DeviceSpec Spec;
  Spec.VendorID = FRecording.VendorID;
  Spec.ProductID = FRecording.ProductID;
  Spec.Product = Utf8ToUtf16(FRecording.Name);
  Spec.LanguageIDs = {0x0409};
  Spec.ReportDescriptor = FRecording.Descriptor;
  sim::Bus& Bus = sim::Bus::Instance();
  try {
    FDevice = Bus.Plug(Spec);
  } catch (const std::invalid_argument& E) {
    throw Exception(u"the recording's report descriptor cannot be used: " + Utf8ToUtf16(E.what()));
  }
  FPath = Bus.DevicePath(FDevice);
  RegisterReportDescriptor(FPath, FRecording.Descriptor);
  FThread = std::thread([this] { Play(); });
}

TSimulatedPlayer::~TSimulatedPlayer() {
  {
    const std::lock_guard Guard(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  sim::Bus::Instance().Unplug(FDevice);
  ForgetReportDescriptor(FPath);
}

void TSimulatedPlayer::Play() {
  const auto Start = std::chrono::steady_clock::now();
  sim::Bus& Bus = sim::Bus::Instance();
  for (const TRecordedReport& Report : FRecording.Reports) {
    {
      std::unique_lock Guard(FLock);
      // Absolute deadlines: a late report does not delay the ones after it.
      if (FWake.wait_until(Guard, Start + std::chrono::microseconds(Report.Microseconds), [this] { return FStop; }))
        return;
    }
    std::vector<uint8_t> Bytes;
    if (!FUsesReportIds) Bytes.push_back(0);
    Bytes.insert(Bytes.end(), Report.Bytes.begin(), Report.Bytes.end());
    Bus.SendInput(FDevice, Bytes);
  }
  FFinished = true;
}
