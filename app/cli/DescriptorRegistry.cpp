// app/cli/DescriptorRegistry.cpp - the report descriptors of the simulated interfaces, by path.
#include <map>
#include <mutex>

#include "app/cli/DeviceOrigin.h"
#include "rtl/Utf16.h"

namespace {

// Keeps the report descriptors in one process-wide map, built on first use. Registering,
// forgetting and looking up each take the same lock and lower-case the path, so spellings that
// differ only in case reach one entry.
struct TRegistry {
  std::mutex Lock;
  std::map<std::u16string, std::vector<uint8_t>> Descriptors;  // by lower-case path
};

TRegistry& Registry() {
  static TRegistry Instance;
  return Instance;
}

}  // namespace

void RegisterReportDescriptor(const std::u16string& Path, std::vector<uint8_t> Descriptor) {
  TRegistry& R = Registry();
  const std::lock_guard Guard(R.Lock);
  // A path registered again has its old descriptor replaced.
  R.Descriptors[LowerCase(Path)] = std::move(Descriptor);
}

void ForgetReportDescriptor(const std::u16string& Path) {
  TRegistry& R = Registry();
  const std::lock_guard Guard(R.Lock);
  R.Descriptors.erase(LowerCase(Path));
}

std::optional<std::vector<uint8_t>> RegisteredReportDescriptor(const std::u16string& Path) {
  TRegistry& R = Registry();
  const std::lock_guard Guard(R.Lock);
  const auto Found = R.Descriptors.find(LowerCase(Path));
  if (Found == R.Descriptors.end()) return std::nullopt;
  // The copy is made under the lock, so later changes to the map do not reach it.
  return Found->second;
}
