// winapi/kernel32/Export.h - the export table of a built-in module.
//
// Every built-in module lists its exports in one constexpr table, sorted by name as a module's export
// directory is; GetProcAddress finds only what the table names. An entry either points at its
// implementation, whose type must be exactly the entry-point type the callers bind it with, or is an
// explicit stub: present, so that a lookup succeeds, but failing every call with
// ERROR_CALL_NOT_IMPLEMENTED and a fixed result. "Present but unimplemented" and "not exported" are
// different states for the code that binds the module.
#pragma once

#include <span>
#include <string_view>

#include "winapi/base/WinError.h"
#include "winapi/base/WinTypes.h"
#include "winapi/kernel32/LastError.h"

namespace winapi {

struct Export {
  std::string_view Name;
  FARPROC (*EntryPoint)();  // a function, since a constant expression cannot cast function pointers
  bool IsStub;
};

template <typename Fn, Fn Function>
FARPROC EntryPointOf() {
  // Through void(*)(), the one function-pointer type every other converts to without a warning.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(Function));
}

// An implemented export; Fn is the entry-point type, Function the implementation.
template <typename Fn, Fn Function>
constexpr Export Implemented(std::string_view name) {
  return {name, &EntryPointOf<Fn, Function>, false};
}

template <auto Result, typename Fn>
struct Unimplemented;

template <auto Result, typename R, typename... Args>
struct Unimplemented<Result, R(WINAPI*)(Args...)> {
  static R WINAPI Call(Args...) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return static_cast<R>(Result);
  }
};

// A listed export without an implementation: calls fail with ERROR_CALL_NOT_IMPLEMENTED and return
// Result (FALSE, 0, or a status code such as HIDP_STATUS_NOT_IMPLEMENTED).
template <typename Fn, auto Result>
constexpr Export Stub(std::string_view name) {
  using Call = Unimplemented<Result, Fn>;
  return {name, &EntryPointOf<Fn, &Call::Call>, true};
}

// A table is well formed when its names are sorted and unique; each table asserts it.
constexpr bool IsSortedAndUnique(std::span<const Export> table) {
  for (size_t i = 1; i < table.size(); ++i)
    if (!(table[i - 1].Name < table[i].Name)) return false;
  return true;
}

}  // namespace winapi
