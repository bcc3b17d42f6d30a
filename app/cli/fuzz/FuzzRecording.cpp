// app/cli/fuzz/FuzzRecording.cpp - libFuzzer target: the recording format and descriptor files read
// from arbitrary bytes.
//
// Every input goes to the recording parser and to the reading of descriptor files. A recording that
// is read is written back device by device and read again: the second reading must give the same
// devices, names and paths byte for byte (they are written escaped). Any difference aborts; the
// sanitizers judge the rest.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/cli/DescriptorFile.h"
#include "app/cli/Recording.h"

namespace {

bool SameDevice(const TRecording& A, const TRecording& B) {
  if (A.Name != B.Name || A.Phys != B.Phys || A.Bus != B.Bus || A.VendorID != B.VendorID ||
      A.ProductID != B.ProductID || A.Descriptor != B.Descriptor || A.Reports.size() != B.Reports.size())
    return false;
  for (std::size_t I = 0; I < A.Reports.size(); ++I)
    if (A.Reports[I].Microseconds != B.Reports[I].Microseconds || A.Reports[I].Bytes != B.Reports[I].Bytes) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const TParsedRecording Parsed = ParseRecording(Text);
  if (Parsed.Error.empty() == Parsed.Devices.empty()) std::abort();  // devices exactly when there is no error
  for (const TRecording& Device : Parsed.Devices) {
    const TParsedRecording Again = ParseRecording(RecordingText(Device, "again"));
    if (!Again.Error.empty() || Again.Devices.size() != 1 || !SameDevice(Device, Again.Devices[0])) std::abort();
  }
  const TDescriptorFile File = ReadDescriptorFile(Text);
  if (File.Error.empty() == File.Devices.empty()) std::abort();
  return 0;
}
