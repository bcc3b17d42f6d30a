// winapi/kernel32/Trace.h - the trace switch of our Win32 subset: what crosses the seam, on stderr.
//
// MARVIK_DEBUG names the channels to trace, comma-separated: `hid` (every HidD_ service with its
// arguments in short and its result), `ioctl` (every HID control code and report write a handle
// answers, with its result and, on failure, the cause), `pnp` (interfaces added to and removed from
// the device tree, device-change broadcasts), `setupapi` (every SetupDi service), `hidraw` (the Linux
// provider's scans, hot-plug events, input pump and failures), or `all`. Unknown
// names are ignored with one warning. The variable is read once, as the program starts; tracing is
// off without it, and then each trace point costs one test of a cached flag: its arguments are not
// even evaluated (MARVIK_TRACE is a macro for that reason).
//
// Besides the channels, a control code that no handle supports is reported once per code and
// process on the `fixme` line whether or not tracing is on: the caller only sees
// ERROR_INVALID_FUNCTION, as on the system, while the gap is ours to close and would otherwise stay
// silent; once per code keeps a program that retries from flooding its error output.
//
// Each event is one line written with one write(2), so lines of several threads never mix:
//
//   [   12.345678] 4321 ioctl: file 0x55d0c0 IOCTL_HID_GET_FEATURE in 0 out 9 -> ERROR_GEN_FAILURE, 0 bytes
//       (HIDIOCGFEATURE(9): Input/output error (EIO))       (one line)
//
// the time of CLOCK_MONOTONIC in seconds (the clock of the kernel's own log), the thread's ID as the
// kernel numbers it, the channel (or `fixme`, `warn`), a colon and the event.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winapi::trace {

enum class Channel : uint32_t {
  Hid = 1u << 0,
  Ioctl = 1u << 1,
  Pnp = 1u << 2,
  SetupApi = 1u << 3,
  Hidraw = 1u << 4
};
inline constexpr uint32_t kAllChannels = 0x1F;

// The channels on, one bit per Channel. Set from MARVIK_DEBUG before main runs.
extern std::atomic<uint32_t> channelsOn;

inline bool On(Channel channel) {
  return (channelsOn.load(std::memory_order_relaxed) & static_cast<uint32_t>(channel)) != 0;
}

// A channel list as MARVIK_DEBUG gives it: names separated by commas, blanks around them and
// empty items ignored, upper or lower case.
struct ParsedChannels {
  uint32_t Channels = 0;
  std::vector<std::string> Unknown;  // the names that are no channel, in the order given
};
ParsedChannels ParseChannels(std::string_view list);

// The warning for names that are no channel (empty when there are none).
std::string UnknownChannelsWarning(const std::vector<std::string>& unknown);

// Turns channels on and off in place of MARVIK_DEBUG (tests); returns the channels that were on.
uint32_t SetChannels(uint32_t channels);

// One whole line for an event: "[   12.345678] 4321 ioctl: text\n".
std::string FormatLine(std::string_view channel, std::string_view text);

// Where the lines go: standard error while no sink is set (tests set one). The sink is called on
// the thread of the event, one line at a time.
using Sink = void (*)(std::string_view line);
void SetSink(Sink sink);

// Writes one event of the channel, formatted as printf does. Call it through MARVIK_TRACE.
void Write(Channel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a `warn` line, traced or not: a failure of our own machinery that nobody else would report.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a `fixme` line the first time `key` is reported in this process, traced or not.
void FixmeOnce(uint64_t key, const char* format, ...) __attribute__((format(printf, 2, 3)));

// An error code for a trace line: its name for the codes device requests give ("ERROR_GEN_FAILURE"),
// else "error 1234".
std::string ErrorName(uint32_t error);

// UTF-16 text (a device path) for a trace line: ASCII as it is, anything else as \uXXXX.
std::string Narrow(std::u16string_view text);

// The name of a channel as MARVIK_DEBUG spells it.
std::string_view ChannelName(Channel channel);

}  // namespace winapi::trace

// MARVIK_TRACE(Ioctl, "%s -> %s", ...): one event of a channel, formatted only when it is on.
#define MARVIK_TRACE(channel, ...)                                                     \
  do {                                                                                 \
    if (::winapi::trace::On(::winapi::trace::Channel::channel)) [[unlikely]]           \
      ::winapi::trace::Write(::winapi::trace::Channel::channel, __VA_ARGS__);          \
  } while (0)
