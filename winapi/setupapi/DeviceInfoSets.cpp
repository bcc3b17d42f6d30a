// winapi/setupapi/DeviceInfoSets.cpp - the device-setup protocol: sets, enumeration, details, properties.
#include "winapi/setupapi/DeviceInfoSets.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "winapi/WideString.h"
#include "winapi/devices/HidNames.h"
#include "winapi/kernel32/LastError.h"

namespace winapi::setupapi {
namespace {

using devices::EqualsIgnoringCase;

// Answers the SetupAPI device-information calls from snapshots of devices. GetClassDevs copies the
// matching nodes and interfaces into a set and returns its key as the handle; callers then
// enumerate interfaces, pass the filled record back for its path and device, and read properties
// through that device record. Records hold positions in the set, not pointers, and are checked
// before use. One mutex guards the table of sets and another, in each set, its enumeration cursor.
// Find shares ownership, so a call in progress keeps its set alive if another thread destroys it.
template <typename R>
R Fail(DWORD error, R result) {
  SetLastError(error);
  return result;
}

BOOL Fail(DWORD error) { return Fail<BOOL>(error, FALSE); }

// The enumerator part of an instance ID: "HID\X\1" gives "HID". Without a backslash, find returns
// npos and the whole ID comes back.
std::u16string_view FirstPart(std::u16string_view instanceId) {
  return instanceId.substr(0, instanceId.find(u'\\'));
}

// The nodes of a snapshot by DevInst, so that a set of many interfaces is made and read in linear time.
using NodeIndex = std::unordered_map<DWORD, size_t>;

// The index holds positions in this snapshot's Nodes, so it must be rebuilt if that vector
// changes. If two nodes share a DevInst, emplace keeps the first.
NodeIndex IndexNodes(const DeviceSnapshot& snapshot) {
  NodeIndex index;
  index.reserve(snapshot.Nodes.size());
  for (size_t i = 0; i < snapshot.Nodes.size(); ++i) index.emplace(snapshot.Nodes[i].DevInst, i);
  return index;
}

const DeviceNodeRecord* FindNode(const DeviceSnapshot& snapshot, const NodeIndex& index, DWORD devInst) {
  const auto found = index.find(devInst);
  return found == index.end() ? nullptr : &snapshot.Nodes[found->second];
}

// SP_DEVINFO_DATA.Reserved and SP_DEVICE_INTERFACE_DATA.Reserved carry the position in the set plus
// one, so a record made from another set, or made up, is recognised.
ULONG_PTR Token(size_t index) { return static_cast<ULONG_PTR>(index + 1); }

// The node a caller's SP_DEVINFO_DATA names in this set, or null.
const DeviceNodeRecord* NodeOf(const DeviceSnapshot& snapshot, const SP_DEVINFO_DATA& device) {
  // The subtraction is unsigned, so a Reserved of 0 wraps to a huge index; the next line turns it
  // away.
  const size_t index = device.Reserved - 1;
  if (device.Reserved == 0 || index >= snapshot.Nodes.size()) return nullptr;
  const DeviceNodeRecord& node = snapshot.Nodes[index];
  // A record from another set may hold a position that exists here too, so the DevInst must also
  // agree: Reserved 2 with DevInst 7 is accepted only if the node at position 1 has DevInst 7.
  return node.DevInst == device.DevInst ? &node : nullptr;
}

// The node must be an element of snapshot.Nodes itself, not a copy, because its position is worked
// out from its address. cbSize stays as the caller set it.
void FillDevInfo(const DeviceSnapshot& snapshot, const DeviceNodeRecord& node, SP_DEVINFO_DATA& out) {
  out.ClassGuid = node.ClassGuid;
  out.DevInst = node.DevInst;
  out.Reserved = Token(static_cast<size_t>(&node - snapshot.Nodes.data()));
}

bool MatchesClass(const GUID* wanted, DWORD flags, const GUID& guid) {
  return (flags & DIGCF_ALLCLASSES) || (wanted && *wanted == guid);
}

DeviceSnapshot SelectInterfaces(const GUID* classGuid, std::u16string_view enumerator, DWORD flags,
                                const DeviceSnapshot& present) {
  DeviceSnapshot selected;
  const NodeIndex presentNodes = IndexNodes(present);
  std::unordered_set<DWORD> taken;
  for (const DeviceInterfaceRecord& interface : present.Interfaces) {
    if (!MatchesClass(classGuid, flags, interface.InterfaceClassGuid)) continue;
    const DeviceNodeRecord* node = FindNode(present, presentNodes, interface.DevInst);
    if (!node) continue;
    // Here the enumerator is compared with the whole instance ID, unlike in SelectNodes, which
    // compares only the first part.
    if (!enumerator.empty() && !EqualsIgnoringCase(enumerator, node->InstanceId)) continue;
    selected.Interfaces.push_back(interface);
    // A device with two matching interfaces adds two interfaces but one node: insert reports true
    // only the first time.
    if (taken.insert(node->DevInst).second) selected.Nodes.push_back(*node);
  }
  return selected;
}

DeviceSnapshot SelectNodes(const GUID* classGuid, std::u16string_view enumerator, DWORD flags,
                           const DeviceSnapshot& present) {
  DeviceSnapshot selected;
  for (const DeviceNodeRecord& node : present.Nodes) {
    if (!MatchesClass(classGuid, flags, node.ClassGuid)) continue;
    if (!enumerator.empty() && !EqualsIgnoringCase(enumerator, FirstPart(node.InstanceId))) continue;
    selected.Nodes.push_back(node);
  }
  // The class filter applied to the nodes' setup class, so the chosen nodes bring all their
  // interfaces with them, whatever the interface class.
  const NodeIndex selectedNodes = IndexNodes(selected);
  for (const DeviceInterfaceRecord& interface : present.Interfaces)
    if (selectedNodes.contains(interface.DevInst)) selected.Interfaces.push_back(interface);
  return selected;
}

}  // namespace

HDEVINFO DeviceInfoSets::GetClassDevs(const GUID* classGuid, PCWSTR enumerator, DWORD flags,
                                      const DeviceSnapshot& present) {
  if (!classGuid && !(flags & DIGCF_ALLCLASSES))
    return Fail<HDEVINFO>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const std::u16string filter = FromWStr(enumerator);
  auto set = std::make_shared<Set>();
  set->contents = (flags & DIGCF_DEVICEINTERFACE) ? SelectInterfaces(classGuid, filter, flags, present)
                                                   : SelectNodes(classGuid, filter, flags, present);
  // Built once the contents are final, since the index stores positions in them. The table lock is
  // taken only afterwards, so copying a large snapshot does not hold up other calls.
  set->nodeIndex = IndexNodes(set->contents);
  std::lock_guard lock(mutex_);
  // Keys only move forward, and Clear does not reset them, so the handle of a destroyed set does
  // not come to name a newer one.
  nextKey_ += 8;
  sets_.emplace(nextKey_, std::move(set));
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HDEVINFO>(nextKey_);
}

std::shared_ptr<const DeviceInfoSets::Set> DeviceInfoSets::Find(HDEVINFO set) const {
  std::lock_guard lock(mutex_);
  auto it = sets_.find(reinterpret_cast<uintptr_t>(set));
  return it == sets_.end() ? nullptr : it->second;
}

BOOL DeviceInfoSets::EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device,
                                          const GUID* interfaceClassGuid, DWORD memberIndex,
                                          PSP_DEVICE_INTERFACE_DATA interfaceData) {
  const auto found = Find(set);
  if (!found) return Fail(ERROR_INVALID_HANDLE);
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (!interfaceClassGuid) return Fail(ERROR_INVALID_PARAMETER);
  const DeviceSnapshot& contents = found->contents;
  const DeviceNodeRecord* onlyNode = nullptr;
  if (device) {
    if (device->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    onlyNode = NodeOf(contents, *device);
    if (!onlyNode) return Fail(ERROR_INVALID_PARAMETER);
  }
  // Callers ask for member 0, 1, 2 ... in turn: each walk resumes where the previous one of the same
  // kind ended instead of counting from the first interface again.
  const DWORD onlyDevInst = onlyNode ? onlyNode->DevInst : 0;
  // Two threads may enumerate the same set, and each walk both reads and moves the cursor, so the
  // lock is held until the walk ends.
  std::lock_guard cursorLock(found->cursorMutex);
  Set::Cursor& cursor = found->cursor;
  // If member 2 was found at position 5, the cursor holds member 3 and position 6, and a request
  // for member 3 starts there with seen at 3. A request for member 1 lies behind the cursor and
  // counts again from position 0.
  const bool resume = cursor.guid == *interfaceClassGuid && cursor.onlyDevInst == onlyDevInst &&
                      cursor.nextMember <= memberIndex;
  DWORD seen = resume ? cursor.nextMember : 0;
  for (size_t i = resume ? cursor.nextPosition : 0; i < contents.Interfaces.size(); ++i) {
    const DeviceInterfaceRecord& interface = contents.Interfaces[i];
    if (!(interface.InterfaceClassGuid == *interfaceClassGuid)) continue;
    if (onlyNode && interface.DevInst != onlyNode->DevInst) continue;
    if (seen++ != memberIndex) continue;
    cursor = {*interfaceClassGuid, onlyDevInst, memberIndex + 1, i + 1};
    interfaceData->InterfaceClassGuid = interface.InterfaceClassGuid;
    interfaceData->Flags = SPINT_ACTIVE;
    // This position is what GetDeviceInterfaceDetail later uses to find the interface again.
    interfaceData->Reserved = Token(i);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL DeviceInfoSets::GetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                              PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                              DWORD detailSize, PDWORD requiredSize,
                                              PSP_DEVINFO_DATA device) {
  const auto found = Find(set);
  if (!found) return Fail(ERROR_INVALID_HANDLE);
  const DeviceSnapshot& contents = found->contents;
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_PARAMETER);
  const size_t index = interfaceData->Reserved - 1;
  if (interfaceData->Reserved == 0 || index >= contents.Interfaces.size())
    return Fail(ERROR_INVALID_PARAMETER);

  constexpr DWORD kFixedPart = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  // A null detail with size 0 is the size query; a null detail with any other size is an error.
  if (!detail && detailSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
  if (detail && (detailSize < kFixedPart + sizeof(WCHAR) ||
                 detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (device && device->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);

  const DeviceInterfaceRecord& interface = contents.Interfaces[index];
  // The size covers the fixed part, the path and its terminator: with a 4-byte fixed part, a path
  // of 10 characters needs 4 + 11 * 2 = 26 bytes.
  const DWORD needed = static_cast<DWORD>(kFixedPart + (interface.Path.size() + 1) * sizeof(WCHAR));
  // The size and the device record are filled in before the buffer is checked, so a size query
  // gets both although it returns FALSE with ERROR_INSUFFICIENT_BUFFER.
  if (requiredSize) *requiredSize = needed;
  if (device) {
    if (const DeviceNodeRecord* node = FindNode(contents, found->nodeIndex, interface.DevInst))
      FillDevInfo(contents, *node, *device);
  }
  if (!detail || detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // An error recorded for the interface shows only once the buffer is large enough; the size query
  // before it still reports the size.
  if (interface.DetailError != ERROR_SUCCESS) return Fail(interface.DetailError);
  std::memcpy(detail->DevicePath, interface.Path.c_str(), (interface.Path.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeviceInfoSets::DestroyDeviceInfoList(HDEVINFO set) {
  std::lock_guard lock(mutex_);
  // This drops only the table's reference; the set itself is freed when the last call still using
  // it returns.
  if (sets_.erase(reinterpret_cast<uintptr_t>(set)) == 0) return Fail(ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeviceInfoSets::GetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                               PDWORD regDataType, PBYTE buffer, DWORD bufferSize,
                                               PDWORD requiredSize) {
  const auto found = Find(set);
  if (!found) return Fail(ERROR_INVALID_HANDLE);
  if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
  const DeviceNodeRecord* node = NodeOf(found->contents, *device);
  if (!node) return Fail(ERROR_INVALID_PARAMETER);
  if (property >= SPDRP_MAXIMUM_PROPERTY) return Fail(ERROR_INVALID_REG_PROPERTY);
  if (!buffer && bufferSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);

  // A node without a property map and a map without this property give the same answer,
  // ERROR_INVALID_DATA.
  if (!node->Properties) return Fail(ERROR_INVALID_DATA);
  const auto value = node->Properties->find(property);
  if (value == node->Properties->end()) return Fail(ERROR_INVALID_DATA);
  const std::vector<BYTE>& data = value->second.Data;
  // Type and size are written before the size check, so a caller can pass a null buffer with size
  // 0 to learn how much to allocate.
  if (regDataType) *regDataType = value->second.Type;
  if (requiredSize) *requiredSize = static_cast<DWORD>(data.size());
  // Like the system: a value that does not fit is not copied at all.
  if (bufferSize < data.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // An empty value succeeds even with a null buffer, which must not be handed to memcpy.
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

size_t DeviceInfoSets::OpenSets() const {
  std::lock_guard lock(mutex_);
  return sets_.size();
}

// Handles given out earlier stop being found, and later calls with them fail with
// ERROR_INVALID_HANDLE.
void DeviceInfoSets::Clear() {
  std::lock_guard lock(mutex_);
  sets_.clear();
}

}  // namespace winapi::setupapi
