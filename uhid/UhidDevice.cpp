// uhid/UhidDevice.cpp - the device's side of /dev/uhid: creation, the event thread and the answers.
#include "uhid/UhidDevice.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace uhid {
namespace {

namespace fs = std::filesystem;

// Where the kernel puts every uhid device's HID device.
constexpr const char* kUhidSysfs = "/sys/devices/virtual/misc/uhid";
// Applies to the start event and to the hidraw node separately, so one creation may take up to
// about twice this long.
constexpr auto kStartTimeout = std::chrono::seconds(5);

// Creations of this process, one at a time, so that the sysfs entry that appears is the one made.
std::mutex gCreation;

// Whatever is neither output nor input counts as a feature report.
ReportType FromKernelType(uint8_t Type) {
  if (Type == UHID_OUTPUT_REPORT) return ReportType::Output;
  if (Type == UHID_INPUT_REPORT) return ReportType::Input;
  return ReportType::Feature;
}

// Writes no terminator: the last byte is left alone, so Target has to be zeroed beforehand. Longer
// text is cut.
void CopyText(uint8_t* Target, size_t Capacity, const std::string& Text) {
  std::memcpy(Target, Text.data(), std::min(Text.size(), Capacity - 1));
}

// Sorted, because FindSysfsEntry searches the earlier list by bisection. A folder that cannot be
// read gives an empty list, not an exception.
std::vector<std::string> UhidEntries() {
  std::vector<std::string> Names;
  std::error_code Error;
  for (fs::directory_iterator Entry(kUhidSysfs, Error), End; !Error && Entry != End; Entry.increment(Error))
    Names.push_back(Entry->path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// "0003:04D8:FE12." : the prefix of the sysfs names of devices with these IDs.
std::string EntryPrefix(const DeviceSpec& Spec) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04X:%04X:%04X.", Spec.Bus, Spec.VendorID, Spec.ProductID);
  return Text;
}

// The hidraw node of a HID device's sysfs folder, once the node exists; empty otherwise.
std::string FindHidrawNode(const std::string& SysfsPath) {
  std::error_code Error;
  for (fs::directory_iterator Entry(SysfsPath + "/hidraw", Error), End; !Error && Entry != End;
       Entry.increment(Error)) {
    const std::string Node = "/dev/" + Entry->path().filename().string();
    // The sysfs entry and the node in /dev do not appear together, so the name alone is not
    // enough; the caller asks again until the node is there.
    if (fs::exists(Node, Error)) return Node;
  }
  return {};
}

// Takes errno as it stands, so it has to come right after the call that failed.
std::system_error SystemError(const std::string& What) {
  return std::system_error(errno, std::generic_category(), What);
}

}  // namespace

Device::Device(DeviceSpec Spec) : FSpec(std::move(Spec)) {
  // Create copies the descriptor into the request's fixed array without a check of its own, so the
  // limit is enforced here.
  if (FSpec.ReportDescriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
    throw std::system_error(EINVAL, std::generic_category(), "uhid: report descriptor too long");
  FFd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (FFd < 0) throw SystemError("uhid: cannot open /dev/uhid");
  FWake = eventfd(0, EFD_CLOEXEC);
  if (FWake < 0) {
    // Built before close, which may change errno.
    const std::system_error Error = SystemError("uhid: eventfd");
    close(FFd);
    throw Error;
  }
  // The thread has to run before Create, which waits for the start event that ServeEvents
  // receives.
  FEvents = std::thread([this] { ServeEvents(); });
  try {
    Create();
  } catch (...) {
    // A constructor that throws gets no destructor call, and destroying a joinable std::thread
    // would end the process, so the thread and both files are cleaned up here.
    Close();
    throw;
  }
}

Device::~Device() { Close(); }

// The order matters: wake the thread, join it, and close the files last, because the thread polls
// both descriptors until it returns.
void Device::Close() noexcept {
  try {
    Destroy();
  } catch (const std::system_error&) {
    // Closing the file below destroys the device all the same.
  }
  const uint64_t One = 1;
  if (write(FWake, &One, sizeof One) < 0) std::abort();  // the thread would never end
  FEvents.join();
  close(FWake);
  close(FFd);
}

void Device::Write(const void* Event, const char* What) {
  if (write(FFd, Event, sizeof(uhid_event)) < 0) throw SystemError(std::string("uhid: ") + What);
}

void Device::Create() {
  // Held to the end, so that no other Device of this process adds an entry between the listing
  // below and the search for the new one.
  std::lock_guard Creation(gCreation);
  {
    std::lock_guard Lock(FLock);
    // A device that exists is left as it is, and the call succeeds without effect.
    if (FExists) return;
  }
  const std::vector<std::string> Before = UhidEntries();

  // make_unique zeroes the event, which terminates the texts that CopyText writes.
  auto Event = std::make_unique<uhid_event>();
  Event->type = UHID_CREATE2;
  uhid_create2_req& Request = Event->u.create2;
  CopyText(Request.name, sizeof Request.name, FSpec.Name);
  CopyText(Request.phys, sizeof Request.phys, FSpec.Phys);
  CopyText(Request.uniq, sizeof Request.uniq, FSpec.Uniq);
  Request.rd_size = static_cast<uint16_t>(FSpec.ReportDescriptor.size());
  Request.bus = FSpec.Bus;
  Request.vendor = FSpec.VendorID;
  Request.product = FSpec.ProductID;
  Request.version = FSpec.Version;
  Request.country = FSpec.Country;
  std::copy(FSpec.ReportDescriptor.begin(), FSpec.ReportDescriptor.end(), Request.rd_data);
  Write(Event.get(), "UHID_CREATE2");
  {
    // Set before the start is awaited: if that wait times out, Destroy still sees a device to
    // remove.
    std::lock_guard Lock(FLock);
    FExists = true;
  }

  std::unique_lock Lock(FLock);
  // The wait releases FLock, which ServeEvents needs in order to set FStarted.
  if (!FChanged.wait_for(Lock, kStartTimeout, [this] { return FStarted; }))
    throw std::system_error(ETIMEDOUT, std::generic_category(),
                            "uhid: the kernel did not start the device (is hid-generic loaded?)");
  // FindSysfsEntry takes FLock itself, and the mutex is not recursive.
  Lock.unlock();
  FindSysfsEntry(Before);
}

// The sysfs entry that the creation added, then its hidraw node (a few ms after the start).
void Device::FindSysfsEntry(const std::vector<std::string>& Before) {
  const std::string Prefix = EntryPrefix(FSpec);
  std::string Path;
  // The prefix alone is not enough when two devices share their IDs: with "0003:04D8:FE12.0001"
  // already in Before, a new "0003:04D8:FE12.0002" is the one taken.
  for (const std::string& Name : UhidEntries())
    if (Name.rfind(Prefix, 0) == 0 && !std::binary_search(Before.begin(), Before.end(), Name))
      Path = std::string(kUhidSysfs) + "/" + Name;
  if (Path.empty())
    throw std::system_error(ENOENT, std::generic_category(), "uhid: the started device has no sysfs entry");

  const auto Deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string Node;
  while ((Node = FindHidrawNode(Path)).empty()) {
    if (std::chrono::steady_clock::now() > Deadline)
      throw std::system_error(ETIMEDOUT, std::generic_category(), "uhid: no hidraw node for " + Path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Both paths are published together once the node exists, so after a timeout neither is set.
  std::lock_guard Lock(FLock);
  FSysfsPath = Path;
  FHidrawNode = Node;
}

void Device::Destroy() {
  {
    std::lock_guard Lock(FLock);
    if (!FExists) return;
  }
  // Sent without the lock, and the state is cleared after the write succeeded: if Write throws,
  // the device still counts as existing.
  uhid_event Event{};
  Event.type = UHID_DESTROY;
  Write(&Event, "UHID_DESTROY");
  std::lock_guard Lock(FLock);
  // FStarted has to fall as well, or the next Create would not wait for its own start event.
  FExists = FStarted = FOpen = false;
  FSysfsPath.clear();
  FHidrawNode.clear();
  // Wakes a WaitOpen(false) too, as a destroyed device counts as closed.
  FChanged.notify_all();
}

bool Device::Exists() const {
  std::lock_guard Lock(FLock);
  return FExists;
}

std::string Device::SysfsPath() const {
  std::lock_guard Lock(FLock);
  return FSysfsPath;
}

std::string Device::HidrawNode() const {
  std::lock_guard Lock(FLock);
  return FHidrawNode;
}

// False for a report that is too long and for one the kernel refuses; errors are not thrown, so a
// sender can count them and go on.
bool Device::SendInput(std::span<const uint8_t> Report) {
  if (Report.size() > UHID_DATA_MAX) return false;
  // The input request sits at the start of the union: a write of the header and the report is
  // enough, which keeps a flood of small reports cheap.
  struct {
    uint32_t Type;
    uhid_input2_req Input;
  } Event{};
  Event.Type = UHID_INPUT2;
  Event.Input.size = static_cast<uint16_t>(Report.size());
  std::copy(Report.begin(), Report.end(), Event.Input.data);
  // The type's 4 bytes, the size's 2 and the report: 8 bytes of report make a write of 14.
  const size_t Length = offsetof(decltype(Event), Input.data) + Report.size();
  return write(FFd, &Event, Length) == static_cast<ssize_t>(Length);
}

// Replaces the earlier answer for the same type and number. A set-report request that is accepted
// replaces it as well, see OnSetReport.
void Device::SetAnswer(ReportType Type, uint8_t Number, std::vector<uint8_t> Report) {
  std::lock_guard Lock(FLock);
  FAnswers[{Type, Number}] = std::move(Report);
}

void Device::SetRequestMode(RequestMode Mode, int Error) {
  std::lock_guard Lock(FLock);
  FMode = Mode;
  // Used in the AnswerError mode; the other modes ignore it.
  FError = Error;
}

int Device::GetReportRequests() const {
  std::lock_guard Lock(FLock);
  return FGetReportRequests;
}

std::vector<Report> Device::TakeOutput() {
  std::lock_guard Lock(FLock);
  // Hands over the list and leaves an empty one in a single step under the lock, so a report is
  // returned once and none that arrives meanwhile is lost.
  return std::exchange(FOutput, {});
}

std::vector<Report> Device::TakeSetReports() {
  std::lock_guard Lock(FLock);
  return std::exchange(FSetReports, {});
}

bool Device::IsOpen() const {
  std::lock_guard Lock(FLock);
  return FOpen;
}

bool Device::WaitOpen(bool Open, std::chrono::milliseconds Timeout) {
  std::unique_lock Lock(FLock);
  // Returns at once when the state already holds. It sees the present state, so an open and close
  // that both happened before the call go unnoticed.
  return FChanged.wait_for(Lock, Timeout, [&] { return FOpen == Open; });
}

void Device::ServeEvents() {
  auto Event = std::make_unique<uhid_event>();
  pollfd Fds[2] = {{FFd, POLLIN, 0}, {FWake, POLLIN, 0}};
  for (;;) {
    if (poll(Fds, 2, -1) < 0) {
      // A signal that interrupts the poll is no reason to stop serving.
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the device, so that Close ends the thread even while events are still
    // waiting.
    if (Fds[1].revents) return;
    if (!(Fds[0].revents & POLLIN)) {
      if (Fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      continue;
    }
    // Less than the type field cannot be told apart as an event, so it is skipped.
    if (read(FFd, Event.get(), sizeof(uhid_event)) < static_cast<ssize_t>(sizeof Event->type)) continue;
    switch (Event->type) {
      case UHID_START:
      case UHID_STOP: {
        std::lock_guard Lock(FLock);
        FStarted = Event->type == UHID_START;
        FChanged.notify_all();
        break;
      }
      case UHID_OPEN:
      case UHID_CLOSE: {
        std::lock_guard Lock(FLock);
        FOpen = Event->type == UHID_OPEN;
        FChanged.notify_all();
        break;
      }
      case UHID_OUTPUT: {
        const uhid_output_req& Output = Event->u.output;
        // The size comes with the event, so it is limited to the array that holds the data.
        const size_t Size = std::min<size_t>(Output.size, UHID_DATA_MAX);
        std::lock_guard Lock(FLock);
        // An output event has no field for a report number, so 0 is stored and the data is kept as
        // it came.
        FOutput.push_back({FromKernelType(Output.rtype), 0, {Output.data, Output.data + Size}});
        break;
      }
      case UHID_GET_REPORT:
        OnGetReport(Event->u.get_report.id, Event->u.get_report.rnum, Event->u.get_report.rtype);
        break;
      case UHID_SET_REPORT: {
        const uhid_set_report_req& Request = Event->u.set_report;
        const size_t Size = std::min<size_t>(Request.size, UHID_DATA_MAX);
        // The span points into the event buffer that the next read overwrites; OnSetReport copies
        // the bytes before it returns.
        OnSetReport(Request.id, Request.rnum, Request.rtype, {Request.data, Size});
        break;
      }
      default: break;
    }
  }
}

void Device::OnGetReport(uint32_t Id, uint8_t Number, uint8_t Type) {
  auto Reply = std::make_unique<uhid_event>();
  Reply->type = UHID_GET_REPORT_REPLY;
  // The kernel matches a reply to its request by this id.
  Reply->u.get_report_reply.id = Id;
  {
    std::lock_guard Lock(FLock);
    // Counted before the mode is looked at, so requests left unanswered are included.
    ++FGetReportRequests;
    if (FMode == RequestMode::NeverAnswer) return;
    const auto Answer = FAnswers.find({FromKernelType(Type), Number});
    // An error mode wins over a stored answer. Without a stored answer the request fails with EIO.
    if (FMode == RequestMode::AnswerError || Answer == FAnswers.end()) {
      Reply->u.get_report_reply.err = static_cast<uint16_t>(FMode == RequestMode::AnswerError ? FError : EIO);
    } else {
      const size_t Size = std::min<size_t>(Answer->second.size(), UHID_DATA_MAX);
      Reply->u.get_report_reply.size = static_cast<uint16_t>(Size);
      std::copy_n(Answer->second.begin(), Size, Reply->u.get_report_reply.data);
    }
  }
  // A reply to a request that the kernel gave up on is refused; nothing more to do then.
  (void)write(FFd, Reply.get(), sizeof(uhid_event));
}

void Device::OnSetReport(uint32_t Id, uint8_t Number, uint8_t Type, std::span<const uint8_t> Data) {
  uhid_event Reply{};
  Reply.type = UHID_SET_REPORT_REPLY;
  Reply.u.set_report_reply.id = Id;
  {
    std::lock_guard Lock(FLock);
    const ReportType Kind = FromKernelType(Type);
    // Recorded in each mode, so a test sees the request even when it is refused or left
    // unanswered.
    FSetReports.push_back({Kind, Number, {Data.begin(), Data.end()}});
    if (FMode == RequestMode::NeverAnswer) return;
    // In the normal mode the data becomes the stored answer, so a later get-report of the same
    // type and number returns what was set; a refused one leaves the old answer in place.
    if (FMode == RequestMode::AnswerError)
      Reply.u.set_report_reply.err = static_cast<uint16_t>(FError);
    else
      FAnswers[{Kind, Number}].assign(Data.begin(), Data.end());
  }
  (void)write(FFd, &Reply, sizeof Reply);
}

}  // namespace uhid
