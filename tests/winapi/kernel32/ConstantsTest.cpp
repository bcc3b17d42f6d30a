// tests/winapi/kernel32/ConstantsTest.cpp - the values of the Win32 constants callers depend on.
//
// On the Windows build these are the platform's own headers, so the same assertions check our
// declarations against the system's.
#include "winapi/Windows.h"

// Pins constants and type sizes at compile time, so a wrong value stops the build and nothing here
// runs.
static_assert(WAIT_IO_COMPLETION == 192);
// INFINITE is a DWORD with all bits set, so it must be compared as unsigned.
static_assert(INFINITE == 0xFFFFFFFF);
static_assert(ERROR_SUCCESS == 0 && ERROR_FILE_NOT_FOUND == 2 && ERROR_ACCESS_DENIED == 5);
static_assert(ERROR_INVALID_HANDLE == 6 && ERROR_INVALID_PARAMETER == 87);
static_assert(ERROR_INSUFFICIENT_BUFFER == 122 && ERROR_MR_MID_NOT_FOUND == 317);
static_assert(ERROR_OPERATION_ABORTED == 995 && ERROR_IO_INCOMPLETE == 996 && ERROR_IO_PENDING == 997);
static_assert(ERROR_NO_UNICODE_TRANSLATION == 1113 && ERROR_DEVICE_NOT_CONNECTED == 1167);
static_assert(ERROR_RESOURCE_LANG_NOT_FOUND == 1815 && ERROR_INVALID_FLAGS == 1004);
static_assert(GENERIC_READ == 0x80000000 && GENERIC_WRITE == 0x40000000);
static_assert(FILE_SHARE_READ == 1 && FILE_SHARE_WRITE == 2 && OPEN_EXISTING == 3);
// The same bit as GENERIC_WRITE above. The two never clash because CreateFileW takes access and
// flags as separate arguments.
static_assert(FILE_FLAG_OVERLAPPED == 0x40000000);
static_assert(THREAD_SET_CONTEXT == 0x0010);
static_assert(FORMAT_MESSAGE_ALLOCATE_BUFFER == 0x100 && FORMAT_MESSAGE_IGNORE_INSERTS == 0x200);
static_assert(FORMAT_MESSAGE_FROM_STRING == 0x400 && FORMAT_MESSAGE_FROM_SYSTEM == 0x1000);
static_assert(FORMAT_MESSAGE_ARGUMENT_ARRAY == 0x2000 && FORMAT_MESSAGE_MAX_WIDTH_MASK == 0xFF);
static_assert(CP_ACP == 0 && CP_UTF8 == 65001 && MB_ERR_INVALID_CHARS == 8);
static_assert(WC_ERR_INVALID_CHARS == 0x80);
static_assert(LOCALE_SLANGUAGE == 2 && LOCALE_USER_DEFAULT == 0x400 && LOCALE_SYSTEM_DEFAULT == 0x800);
static_assert(LMEM_ZEROINIT == 0x40);
// The sublanguage sits above the ten bits of the primary language: 1 << 10 is 0x400, and with 9
// for English that gives 0x0409.
static_assert(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US) == 0x0409);
// Only 32-bit builds are held to 20 bytes: two 4-byte status fields, an 8-byte offset and a 4-byte
// event handle. With 8-byte pointers the first operand is already true.
static_assert(sizeof(void*) != 4 || sizeof(OVERLAPPED) == 20);
static_assert(sizeof(LARGE_INTEGER) == 8);
