// app/SystemDevicesLinux.cpp - the Linux build's devices: the hidraw provider.
#include "app/SystemDevices.h"

#include "winapi/hidraw/Hidraw.h"

TSystemDevices::TSystemDevices() { hidraw::Provider::Instance().Activate(); }

TSystemDevices::~TSystemDevices() { hidraw::Provider::Instance().Deactivate(); }
