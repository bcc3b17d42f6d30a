// winapi/kernel32/DeviceProvider.h - the registry through which device providers claim device paths.
//
// Internal to winapi/. CreateFileW asks the registered providers in registration order; the first that
// claims the path opens it (or refuses with its own error code). When nobody claims it, CreateFileW
// fails with ERROR_FILE_NOT_FOUND. A provider registers itself once (the simulated bus when first used,
// the hidraw provider at start-up, a test for its own scope with ScopedDeviceProvider).
#pragma once

#include <memory>

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/FileObject.h"

namespace winapi {

// A provider's answer to an open.
class OpenResult {
public:
  // The path is not one of this provider's devices: ask the next provider.
  static OpenResult NotMine() { return OpenResult(false, ERROR_FILE_NOT_FOUND, nullptr); }
  // The path is this provider's, but it cannot be opened: CreateFileW fails with `error`.
  static OpenResult Failed(DWORD error) { return OpenResult(true, error, nullptr); }
  static OpenResult Opened(std::shared_ptr<FileObject> file) {
    return OpenResult(true, ERROR_SUCCESS, std::move(file));
  }

  bool Claimed() const { return claimed_; }
  DWORD Error() const { return error_; }
  const std::shared_ptr<FileObject>& File() const { return file_; }

private:
  OpenResult(bool claimed, DWORD error, std::shared_ptr<FileObject> file)
      : claimed_(claimed), error_(error), file_(std::move(file)) {}

  bool claimed_;
  DWORD error_;
  std::shared_ptr<FileObject> file_;
};

class DeviceProvider {
public:
  virtual ~DeviceProvider() = default;
  // Opens `parameters.path` if it is one of this provider's devices. Paths compare as the system
  // compares them (without regard to case); the provider checks share mode and creation disposition.
  // The generic layer records the parameters on the file and enforces read/write access.
  virtual OpenResult Open(const OpenParameters& parameters) = 0;
};

void RegisterDeviceProvider(std::shared_ptr<DeviceProvider> provider);
void UnregisterDeviceProvider(const DeviceProvider& provider);

// Asks the providers in turn; for CreateFileW.
OpenResult OpenDevicePath(const OpenParameters& parameters);

// Registers a provider for the lifetime of the object.
class ScopedDeviceProvider {
public:
  explicit ScopedDeviceProvider(std::shared_ptr<DeviceProvider> provider) : provider_(provider) {
    RegisterDeviceProvider(std::move(provider));
  }
  ~ScopedDeviceProvider() { UnregisterDeviceProvider(*provider_); }
  ScopedDeviceProvider(const ScopedDeviceProvider&) = delete;
  ScopedDeviceProvider& operator=(const ScopedDeviceProvider&) = delete;

private:
  std::shared_ptr<DeviceProvider> provider_;
};

}  // namespace winapi
