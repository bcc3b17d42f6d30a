// winapi/kernel32/SystemMessages.cpp - the English texts of the system error codes.
#include "winapi/kernel32/SystemMessages.h"

#include <algorithm>
#include <string_view>

#include "winapi/base/WinError.h"

namespace winapi {
namespace {

// Turns a numeric error code into its English message. The texts sit in a constant table ordered
// by code; a check at compile time proves the order, and the lookup relies on it to find a code by
// binary search. The table holds views of string literals, so nothing is built or locked at run
// time until a lookup succeeds and copies one text into a string of its own. There is no changing
// state, so threads can look up messages at the same time.
struct SystemMessage {
  // The search key. The comparison is unsigned, so the device installation codes, which have their
  // high bit set (ERROR_INVALID_DEVINST_NAME is 0xE0000205), belong at the end of the table and
  // not before ERROR_SUCCESS.
  DWORD code;
  std::u16string_view text;  // without the final CR LF, which every text has
};

// Sorted by code.
constexpr SystemMessage kMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_BAD_UNIT, u"The system cannot find the device specified."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_BAD_COMMAND, u"The device does not recognize the command."},
    {ERROR_CRC, u"Data error (cyclic redundancy check)."},
    {ERROR_BAD_LENGTH, u"The program issued a command but the command length is incorrect."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_DEV_NOT_EXIST, u"The specified network resource or device is no longer available."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, u"The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, u"The system call level is not correct."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_BAD_ARGUMENTS, u"One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_MORE_DATA, u"More data is available."},
    {WAIT_TIMEOUT, u"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_MR_MID_NOT_FOUND,
     u"The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED,
     u"The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_INCOMPLETE, u"Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, u"Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, u"Invalid flags."},
    {ERROR_NO_TOKEN, u"An attempt was made to reference a token that does not exist."},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_IO_DEVICE, u"The request could not be performed because of an I/O device error."},
    {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, u"Invalid menu handle."},
    {ERROR_TLW_WITH_WSCHILD, u"Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, u"Class still has open windows."},
    {ERROR_INVALID_INDEX, u"Invalid index."},
    {ERROR_INVALID_THREAD_ID, u"Invalid thread identifier."},
    {ERROR_NO_SYSTEM_RESOURCES, u"Insufficient system resources exist to complete the requested service."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_INVALID_HANDLE_STATE, u"Handle is in an invalid state."},
    {ERROR_DEVICE_REMOVED, u"The device has been removed."},
    {ERROR_INVALID_USER_BUFFER, u"The supplied user buffer is not valid for the requested operation."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     u"The specified resource language ID cannot be found in the image file."},
    {ERROR_NOT_ENOUGH_QUOTA, u"Not enough quota is available to process this command."},
    {ERROR_INVALID_DEVINST_NAME, u"The device instance name is invalid."},
    {ERROR_INVALID_CLASS, u"The install class is not present or is invalid."},
    {ERROR_INVALID_REG_PROPERTY, u"The device property code is invalid."},
    {ERROR_NO_SUCH_DEVINST, u"The device instance does not exist in the hardware tree."},
    {ERROR_NO_DEVICE_SELECTED,
     u"There is no device information element currently selected for this device information set."},
};

// Compares each entry with the one before it, hence the start at 1. Equal codes fail as well as
// falling ones: with codes 5, 6, 6 the pair at i = 2 gives 6 >= 6 and the result is false. It is
// constexpr so that the assertion below can run it during compilation.
constexpr bool IsSorted() {
  for (size_t i = 1; i < std::size(kMessages); ++i)
    if (kMessages[i - 1].code >= kMessages[i].code) return false;
  return true;
}
// A new entry put in the wrong place stops the build here. Without this check the binary search
// could miss codes that are in the table, and of two entries with the same code it would only ever
// find the first.
static_assert(IsSorted(), "the system message table must be sorted by code, without duplicates");

}  // namespace

// Finds the first entry whose code is not below the one asked for, then checks that it is an exact
// match. The result is a fresh string that the caller owns, independent of the table.
// ERROR_SUCCESS has a text like any other code, so an empty optional means an unknown code and not
// the absence of an error.
std::optional<std::u16string> SystemMessageText(DWORD code) {
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                             [](const SystemMessage& m, DWORD c) { return m.code < c; });
  // The search also stops at a neighbour when the code is missing: 7 lands on
  // ERROR_NOT_ENOUGH_MEMORY (8), and 8 != 7 gives no text. A code above the last entry, such as
  // 0xFFFFFFFF, yields the end of the table, which must be tested before the iterator is
  // dereferenced.
  if (it == std::end(kMessages) || it->code != code) return std::nullopt;
  // The text is copied as it stands, so the %1 and %2 in the message for ERROR_MR_MID_NOT_FOUND
  // reach the caller unfilled.
  std::u16string text(it->text);
  // The line end is added here to spare every table entry from repeating it: "Access is denied."
  // has 17 characters and is returned with 19.
  text += u"\r\n";
  return text;
}

}  // namespace winapi
