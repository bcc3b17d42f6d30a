// app/SystemDevicesLinux.cpp - the Linux build's devices: the hidraw provider.
#include "app/SystemDevices.h"

#include <cstdio>
#include <string>

#include "winapi/hidraw/Hidraw.h"

// What the provider cannot do (watch for plugs, read the devices) is said on standard error as the
// program's own notice, whichever front end runs, as it happens.
TSystemDevices::TSystemDevices() {
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.SetFailureHandler(
      [](const std::string& Failure) { std::fprintf(stderr, "marvik-hid-tester: %s\n", Failure.c_str()); });
  Provider.Activate();
}

TSystemDevices::~TSystemDevices() {
  hidraw::Provider& Provider = hidraw::Provider::Instance();
  Provider.Deactivate();
  Provider.SetFailureHandler({});
}
