// hid/Device.cpp - THidDevice: construction, handles, check-out, unplugging and destruction.
//
// A device object stands for one HID device interface in its controller's list. It is built from the
// interface's information record, reads only the device's attributes at construction and then holds
// no handle; handles are opened on demand and closed by the queries that opened them. Freeing a device
// hands its record on to a fresh object in the controller's list while the interface is present.
#include "hid/HidControllerClass.h"

#include <algorithm>
#include <utility>

#include "platform/Hid.h"
#include "rtl/Utf16.h"

namespace {

constexpr std::u16string_view KeyboardPathPart = u"\\kbd";
constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Accepted ranges of the read thread's timing (milliseconds).
constexpr int32_t MinPollingDelayTime = 0;
constexpr int32_t MinThreadSleepTime = 10;
constexpr int32_t MaxTimingValue = 10000;

HANDLE OpenDevicePath(const std::u16string& Path, DWORD DesiredAccess, DWORD Flags) {
  return CreateFileW(winapi::WStr(Path), DesiredAccess, ShareReadWrite, nullptr, OPEN_EXISTING,
                     Flags, nullptr);
}

// The driver's input-buffer count of an open handle; 0 when the service fails.
int32_t ReadNumInputBuffers(HANDLE Handle) {
  ULONG NumberBuffers = 0;
  HidD_GetNumInputBuffers(Handle, &NumberBuffers);
  return static_cast<int32_t>(NumberBuffers);
}

}  // namespace

void THidDevice::THidHandle::Reset(HANDLE Handle) noexcept {
  const HANDLE Old = FHandle.exchange(Handle);
  if (Old != INVALID_HANDLE_VALUE) CloseHandle(Old);
}

THidDevice::THidDevice() { throw EControllerError(SDirectHidDeviceCreation); }

// On a failure the members close the handle and free the language list; the record stays the
// caller's, and the controller's list is untouched because this object never entered it.
THidDevice::THidDevice(THidPnPInfo* APnPInfo, THidDeviceController* Controller) {
  FMyController = Controller;
  FIsPluggedIn = true;
  FIsCheckedOut = false;
  FIsEnumerated = false;
  FLanguageStrings = std::make_unique<TStringList>();
  // Copied as they are: the controller may hold values the device's own setters would refuse.
  FPollingDelayTime = Controller->FDevPollingDelayTime;
  FThreadSleepTime = Controller->FDevThreadSleepTime;
  SetOnData(Controller->FOnDeviceData);
  FOnUnplug = Controller->FOnDeviceUnplug;

  OpenHidFileHandle(APnPInfo->DevicePath());
  if (!FHidFileHandle.IsOpen()) throw EControllerError(SDeviceCannotBeOpened);
  FAttributes.Size = sizeof(HIDD_ATTRIBUTES);
  if (!HidD_GetAttributes(FHidFileHandle.Get(), &FAttributes))
    throw EControllerError(SDeviceCannotBeIdentified);

  FPnPInfo.reset(APnPInfo);
  CloseFile();
}

THidDevice::~THidDevice() {
  MARVIK_ON_MAIN_THREAD();
  FDestroying = true;
  // Freed by a handler that a stop of this device runs: that stop must not touch the device again.
  if (FFreedDuringStop) *FFreedDuringStop = true;
  const THidDataEvent KeptOnData = FOnData;
  const THidPlugEvent KeptOnUnplug = FOnUnplug;
  SetOnData(nullptr);
  FOnUnplug = nullptr;
  CloseFile();
  CloseFileEx(omhRead);
  CloseFileEx(omhWrite);
  if (FPreparsedData) HidD_FreePreparsedData(FPreparsedData);
  FLanguageStrings.reset();
  if (FMyController) ReplaceInController(KeptOnData, KeptOnUnplug);
  // The record is freed with FPnPInfo unless a replacement took it.
}

// The first entry of the controller's list that is this object: while the interface is present a new
// object for the same record takes its place, keeping the handlers and timing of this one; once it is
// unplugged the entry goes.
void THidDevice::ReplaceInController(THidDataEvent KeptOnData, THidPlugEvent KeptOnUnplug) noexcept {
  std::vector<THidDevice*>& List = FMyController->FList;
  const auto Entry = std::find(List.begin(), List.end(), this);
  if (Entry == List.end()) return;
  const std::size_t Index = static_cast<std::size_t>(Entry - List.begin());

  if (!FIsPluggedIn) {
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(Index));
    FMyController->FNumUnpluggedDevices--;
    return;
  }
  try {
    std::unique_ptr<THidDevice> Replacement(new THidDevice(FPnPInfo.get(), FMyController));
    Replacement->SetOnData(KeptOnData);
    Replacement->FOnUnplug = KeptOnUnplug;
    Replacement->SetPollingDelayTime(FPollingDelayTime);
    Replacement->SetThreadSleepTime(FThreadSleepTime);
    List[Index] = Replacement.release();
    FPnPInfo.release();  // now the replacement's
    if (FIsCheckedOut) {
      FMyController->FNumCheckedOutDevices--;
      FMyController->FNumCheckedInDevices++;
    }
  } catch (...) {
    // The device can no longer be opened or identified: the entry goes, and the record with this
    // object. Any other failure (only memory running out) takes the same way, as no exception can
    // leave a destructor and the list must never keep a freed object. The counter the device was
    // counted in is lowered, so the three counters still add up to the number of entries.
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(Index));
    if (FIsCheckedOut)
      FMyController->FNumCheckedOutDevices--;
    else
      FMyController->FNumCheckedInDevices--;
  }
}

bool THidDevice::IsAccessible() const noexcept {
  return FIsPluggedIn && (FIsCheckedOut || FIsEnumerated);
}

// The synchronous handle is opened on the path without its first "\kbd" (in any case), the part
// that keyboard interfaces carry; later occurrences stay. The overlapped handles use the path as is.
std::u16string THidDevice::DevPathFixed(const std::u16string& DevicePath) {
  std::u16string Path = DevicePath;
  const std::size_t Position = FindNoCase(Path, KeyboardPathPart);
  if (Position != std::u16string::npos) Path.erase(Position, KeyboardPathPart.size());
  return Path;
}

// Read and write access first; a device held exclusively by the system (keyboard, mouse) still opens
// with query-only access, enough for its attributes and strings.
void THidDevice::OpenHidFileHandle(const std::u16string& DevicePath) {
  const std::u16string Path = DevPathFixed(DevicePath);
  FHidFileHandle.Reset(OpenDevicePath(Path, GENERIC_READ | GENERIC_WRITE, 0));
  FHasReadWriteAccess = FHidFileHandle.IsOpen();
  if (!FHasReadWriteAccess) FHidFileHandle.Reset(OpenDevicePath(Path, 0, 0));
}

bool THidDevice::OpenFile() {
  if (IsAccessible() && !FHidFileHandle.IsOpen()) {
    OpenHidFileHandle(FPnPInfo->DevicePath());
    if (FHidFileHandle.IsOpen()) FNumInputBuffers = ReadNumInputBuffers(FHidFileHandle.Get());
  }
  // A handle left open from an accessible moment still counts.
  return FHidFileHandle.IsOpen();
}

// The overlapped handles use the record's path as it is and have no query-only fallback.
bool THidDevice::OpenFileEx(THidOpenExMode Mode) {
  if (!IsAccessible()) return false;
  switch (Mode) {
    case omhRead:
      if (!FHidOverlappedRead.IsOpen()) {
        FHidOverlappedRead.Reset(
            OpenDevicePath(FPnPInfo->DevicePath(), GENERIC_READ, FILE_FLAG_OVERLAPPED));
        if (FHidOverlappedRead.IsOpen())
          FNumOverlappedBuffers = ReadNumInputBuffers(FHidOverlappedRead.Get());
      }
      return FHidOverlappedRead.IsOpen();
    case omhWrite:
      if (!FHidOverlappedWrite.IsOpen())
        FHidOverlappedWrite.Reset(
            OpenDevicePath(FPnPInfo->DevicePath(), GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
      return FHidOverlappedWrite.IsOpen();
  }
  return false;
}

void THidDevice::CloseFile() {
  FHidFileHandle.Close();
  FNumInputBuffers = 0;
}

void THidDevice::CloseFileEx(THidOpenExMode Mode) {
  switch (Mode) {
    case omhRead:
      FHidOverlappedRead.Close();
      FNumOverlappedBuffers = 0;
      return;
    case omhWrite:
      FHidOverlappedWrite.Close();
      return;
  }
}

bool THidDevice::CheckOut() {
  MARVIK_ON_MAIN_THREAD();
  if (!FMyController || !FIsPluggedIn || FIsCheckedOut) return false;
  FIsCheckedOut = true;
  FMyController->FNumCheckedOutDevices++;
  FMyController->FNumCheckedInDevices--;
  StartThread();
  return true;
}

// The read thread, if one runs, is left alone: it notices the closed handle and reports errors until
// the application stops it.
void THidDevice::DoUnplug() {
  CloseFile();
  CloseFileEx(omhRead);
  CloseFileEx(omhWrite);
  FIsPluggedIn = false;
  if (FOnUnplug.Assigned()) FOnUnplug(this);
  FOnUnplug = nullptr;
}

void THidDevice::SetOnData(THidDataEvent DataEvent) {
  MARVIK_ON_MAIN_THREAD();
  if (!DataEvent.Assigned() && !StopThread()) return;  // a handler the stop ran freed the device
  FOnData = DataEvent;
  StartThread();
}

// The thread is made only once: a thread kept after it ended (an exception from the application's
// handler) blocks a new one until the device stops it.
void THidDevice::StartThread() {
  MARVIK_ON_MAIN_THREAD();
  THidDeviceReadThread::FreeRetired(false);
  if (!FOnData.Assigned() || !FIsPluggedIn || !FIsCheckedOut || !FHasReadWriteAccess || FDataThread)
    return;
  FDataThread = new THidDeviceReadThread(this);
}

// The wait serves the thread's synchronized calls: a report or an error the thread holds when the stop
// begins reaches the handler assigned at that moment, before the stop returns. FDataThread stays set
// during the wait, so that a handler cannot start a second thread. A handler that stops the device
// again meanwhile (checks it in, assigns no OnData, frees it) leaves the thread to this wait, which
// learns through FFreedDuringStop whether the device is still there; unless it is this thread's own
// handler, it first waits for the thread too, as the device must stay whole while its thread runs.
//
// Stopped from its own handler (OnData checking the device in, say), the thread waits for that very
// call and cannot be waited for: it is retired instead and ends once the handler returns. After its
// handler it touches nothing of the device.
bool THidDevice::StopThread() {
  MARVIK_ON_MAIN_THREAD();
  if (!FDataThread) return true;
  if (FDataThread->InHandler()) {
    if (!FFreedDuringStop) THidDeviceReadThread::Retire(std::exchange(FDataThread, nullptr));
    return true;
  }
  if (FFreedDuringStop) {
    FDataThread->WaitFor();
    return true;
  }
  THidDeviceReadThread* const Thread = FDataThread;
  bool Freed = false;
  FFreedDuringStop = &Freed;
  Thread->Terminate();
  Thread->WaitFor();
  delete Thread;
  if (Freed) return false;
  FFreedDuringStop = nullptr;
  FDataThread = nullptr;
  return true;
}

// The count belongs to the handle: the property shows what the driver accepted for it.
void THidDevice::SetNumInputBuffers(int32_t Num) {
  if (Num == FNumInputBuffers) return;
  if (!OpenFile()) return;
  HidD_SetNumInputBuffers(FHidFileHandle.Get(), static_cast<ULONG>(Num));
  FNumInputBuffers = ReadNumInputBuffers(FHidFileHandle.Get());
}

// The read thread's handle: the count is how many reports the driver holds for the thread.
void THidDevice::SetNumOverlappedBuffers(int32_t Num) {
  if (Num == FNumOverlappedBuffers) return;
  if (!OpenFileEx(omhRead)) return;
  HidD_SetNumInputBuffers(FHidOverlappedRead.Get(), static_cast<ULONG>(Num));
  FNumOverlappedBuffers = ReadNumInputBuffers(FHidOverlappedRead.Get());
}

void THidDevice::SetPollingDelayTime(int32_t DelayTime) {
  if (DelayTime < MinPollingDelayTime || DelayTime > MaxTimingValue) return;
  FPollingDelayTime = DelayTime;
}

void THidDevice::SetThreadSleepTime(int32_t SleepTime) {
  if (SleepTime < MinThreadSleepTime || SleepTime > MaxTimingValue) return;
  FThreadSleepTime = SleepTime;
}
