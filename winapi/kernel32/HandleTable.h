// winapi/kernel32/HandleTable.h - the process's handle table: HANDLE values to kernel objects.
//
// Internal to winapi/. A kernel object (a file on a device, a thread) lives in a shared_ptr; the table
// maps small handle values (multiples of 4, never 0 or INVALID_HANDLE_VALUE) to it. Code that uses an
// object holds its own shared_ptr for the length of the call, so CloseHandle on another thread only
// removes the table entry: the object stays valid until its last user lets go. When the last handle of
// an object is closed its OnLastHandleClosed hook runs (a file ends its pending I/O there).
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/LastError.h"

namespace winapi {

class FileObject;

class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // The object as a file, or null: every read and write looks its handle up, and this costs less
  // than a dynamic_cast.
  virtual FileObject* AsFile() { return nullptr; }

protected:
  // Runs once, when CloseHandle removes the object's last handle: on the closing thread, outside the
  // table's lock, while the object is still alive. Other threads may be using the object right now.
  virtual void OnLastHandleClosed() {}

private:
  friend class HandleTable;
  size_t handleCount_ = 0;  // guarded by the table's lock
};

// Adds a handle for the object and returns it. The table holds a reference until CloseHandleEntry.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null with last error ERROR_INVALID_HANDLE when the value is not an
// open handle (pseudo-handles included: they are not in the table).
std::shared_ptr<KernelObject> LookupObject(HANDLE handle);

// The object behind a handle as a T, or null with last error ERROR_INVALID_HANDLE when the handle is
// not open or names another kind of object.
template <class T>
std::shared_ptr<T> LookupHandle(HANDLE handle) {
  std::shared_ptr<T> typed;
  if (auto object = LookupObject(handle)) {
    if constexpr (std::is_same_v<T, FileObject>) {
      if (FileObject* file = object->AsFile()) typed = std::shared_ptr<T>(std::move(object), file);
    } else {
      typed = std::dynamic_pointer_cast<T>(std::move(object));
    }
  }
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}

// Removes the handle; runs the object's OnLastHandleClosed when it was the last one. False with last
// error ERROR_INVALID_HANDLE when the value is not an open handle.
bool CloseHandleEntry(HANDLE handle);

// The number of open handles in the process (for leak checks in tests).
size_t OpenHandleCount();

}  // namespace winapi
