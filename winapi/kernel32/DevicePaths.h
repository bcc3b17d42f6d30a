// winapi/kernel32/DevicePaths.h - the registry through which device providers claim device paths.
//
// Internal to winapi/. CreateFileW asks the registered providers in registration order; the first that
// claims the path opens it (or refuses with its own error code). When nobody claims it, CreateFileW
// fails with ERROR_FILE_NOT_FOUND. A provider registers itself once (the simulated bus when first used,
// the hidraw provider at start-up, a test for its own scope with ScopedDevicePathProvider). The HID.dll
// and SetupApi.dll services of a provider are a separate interface (winapi/devices/DeviceProvider.h).
#pragma once

#include <memory>

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/FileObject.h"

namespace winapi {

// A provider's answer to an open.
class PathOpenResult {
public:
  // The path is not one of this provider's devices: ask the next provider.
  static PathOpenResult NotMine() { return PathOpenResult(false, ERROR_FILE_NOT_FOUND, nullptr); }
  // The path is this provider's, but it cannot be opened: CreateFileW fails with `error`.
  static PathOpenResult Failed(DWORD error) { return PathOpenResult(true, error, nullptr); }
  static PathOpenResult Opened(std::shared_ptr<FileObject> file) {
    return PathOpenResult(true, ERROR_SUCCESS, std::move(file));
  }

  bool Claimed() const { return claimed_; }
  DWORD Error() const { return error_; }
  const std::shared_ptr<FileObject>& File() const { return file_; }

private:
  PathOpenResult(bool claimed, DWORD error, std::shared_ptr<FileObject> file)
      : claimed_(claimed), error_(error), file_(std::move(file)) {}

  bool claimed_;
  DWORD error_;
  std::shared_ptr<FileObject> file_;
};

class DevicePathProvider {
public:
  virtual ~DevicePathProvider() = default;
  // Opens `parameters.path` if it is one of this provider's devices. Paths compare as the system
  // compares them (without regard to case); the provider checks share mode and creation disposition.
  // The generic layer records the parameters on the file and enforces read/write access.
  virtual PathOpenResult Open(const OpenParameters& parameters) = 0;
};

void RegisterDevicePathProvider(std::shared_ptr<DevicePathProvider> provider);
void UnregisterDevicePathProvider(const DevicePathProvider& provider);

// Asks the providers in turn; for CreateFileW.
PathOpenResult OpenDevicePath(const OpenParameters& parameters);

// Registers a provider for the lifetime of the object.
class ScopedDevicePathProvider {
public:
  explicit ScopedDevicePathProvider(std::shared_ptr<DevicePathProvider> provider)
      : provider_(provider) {
    RegisterDevicePathProvider(std::move(provider));
  }
  ~ScopedDevicePathProvider() { UnregisterDevicePathProvider(*provider_); }
  ScopedDevicePathProvider(const ScopedDevicePathProvider&) = delete;
  ScopedDevicePathProvider& operator=(const ScopedDevicePathProvider&) = delete;

private:
  std::shared_ptr<DevicePathProvider> provider_;
};

}  // namespace winapi
