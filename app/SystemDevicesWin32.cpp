// app/SystemDevicesWin32.cpp - the Windows build's devices: the system's own, nothing to choose.
#include "app/SystemDevices.h"

TSystemDevices::TSystemDevices() = default;

TSystemDevices::~TSystemDevices() = default;
