// winapi/kernel32/Trace.cpp - MARVIK_DEBUG read once, and trace lines written whole to stderr.
#include "winapi/kernel32/Trace.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "winapi/base/WinError.h"

namespace winapi::trace {
namespace {

struct Named {
  std::string_view name;
  uint32_t channels;
};
// Names are in lower case because ParseChannels lowers its input before comparing.
// UnknownChannelsWarning repeats this list in its text, so a new channel needs adding there too.
constexpr Named kNames[] = {
    {"hid", static_cast<uint32_t>(Channel::Hid)},
    {"ioctl", static_cast<uint32_t>(Channel::Ioctl)},
    {"pnp", static_cast<uint32_t>(Channel::Pnp)},
    {"setupapi", static_cast<uint32_t>(Channel::SetupApi)},
    {"hidraw", static_cast<uint32_t>(Channel::Hidraw)},
    {"all", kAllChannels},
};

// Constant-initialized, so it already holds null when the initializer of channelsOn runs and may
// send a warning through Emit.
std::atomic<Sink> sink{nullptr};

struct NamedError {
  uint32_t code;
  const char* name;
};
// The # operator takes the argument's spelling before macro expansion, so each entry pairs an
// error's value with its symbolic name. Wrapping this in another macro would turn the name into
// the expanded value.
#define MARVIK_NAMED_ERROR(name) {static_cast<uint32_t>(name), #name}
constexpr NamedError kErrors[] = {
    MARVIK_NAMED_ERROR(ERROR_SUCCESS),          MARVIK_NAMED_ERROR(ERROR_INVALID_FUNCTION),
    MARVIK_NAMED_ERROR(ERROR_FILE_NOT_FOUND),   MARVIK_NAMED_ERROR(ERROR_ACCESS_DENIED),
    MARVIK_NAMED_ERROR(ERROR_INVALID_HANDLE),   MARVIK_NAMED_ERROR(ERROR_NOT_ENOUGH_MEMORY),
    MARVIK_NAMED_ERROR(ERROR_INVALID_DATA),     MARVIK_NAMED_ERROR(ERROR_GEN_FAILURE),
    MARVIK_NAMED_ERROR(ERROR_SHARING_VIOLATION), MARVIK_NAMED_ERROR(ERROR_NOT_SUPPORTED),
    MARVIK_NAMED_ERROR(ERROR_INVALID_PARAMETER), MARVIK_NAMED_ERROR(ERROR_BROKEN_PIPE),
    MARVIK_NAMED_ERROR(ERROR_CALL_NOT_IMPLEMENTED), MARVIK_NAMED_ERROR(ERROR_SEM_TIMEOUT),
    MARVIK_NAMED_ERROR(ERROR_INSUFFICIENT_BUFFER), MARVIK_NAMED_ERROR(ERROR_BUSY),
    MARVIK_NAMED_ERROR(ERROR_MORE_DATA),        MARVIK_NAMED_ERROR(ERROR_NO_MORE_ITEMS),
    MARVIK_NAMED_ERROR(ERROR_OPERATION_ABORTED), MARVIK_NAMED_ERROR(ERROR_IO_PENDING),
    MARVIK_NAMED_ERROR(ERROR_NOACCESS),         MARVIK_NAMED_ERROR(ERROR_IO_DEVICE),
    MARVIK_NAMED_ERROR(ERROR_DEVICE_NOT_CONNECTED), MARVIK_NAMED_ERROR(ERROR_INVALID_USER_BUFFER),
    MARVIK_NAMED_ERROR(ERROR_INVALID_FLAGS),    MARVIK_NAMED_ERROR(ERROR_INVALID_REG_PROPERTY),
    MARVIK_NAMED_ERROR(ERROR_NO_SUCH_DEVINST),
};
#undef MARVIK_NAMED_ERROR

// Returns a view into the caller's characters, so it is valid only as long as they are. The casts
// matter because isspace is undefined for a negative char.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void Emit(std::string_view channel, std::string_view text) {
  const std::string line = FormatLine(channel, text);
  // Loaded once, so the test and the call use the same pointer even when SetSink runs in between.
  if (const Sink to = sink.load()) {
    to(line);
    return;
  }
  // One write for the whole line: lines of several threads do not interleave.
  for (size_t at = 0; at < line.size();) {
    // write may accept only part of the line; the loop then continues from the first byte not yet
    // written.
    const ssize_t written = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
    // On an error the rest of the line is dropped, so an unusable stderr cannot keep the calling
    // thread looping here.
    if (written <= 0) return;
    at += static_cast<size_t>(written);
  }
}

// Formats on the stack first and turns to the heap only for long text. The first vsnprintf uses up
// args, so a second pass needs its own copy, which each way out must end.
std::string Formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    // A negative length means that formatting failed; the raw format string is returned so that
    // the event still leaves a trace.
    return format;
  }
  std::string text;
  // vsnprintf returns the full length without the terminator, even when it cut the text. 255
  // characters therefore fit in the 256 bytes, while 256 take the other branch.
  if (static_cast<size_t>(length) < sizeof small) {
    text.assign(small, static_cast<size_t>(length));
  } else {
    // The extra character gives vsnprintf room for its terminator; the second resize removes it
    // from the result.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

// MARVIK_DEBUG, read before main: the channels, and the warning for names that are none.
uint32_t FromEnvironment() {
  const char* list = std::getenv("MARVIK_DEBUG");
  if (!list) return 0;
  const ParsedChannels parsed = ParseChannels(list);
  if (!parsed.Unknown.empty()) Emit("warn", UnknownChannelsWarning(parsed.Unknown));
  return parsed.Channels;
}

}  // namespace

// Dynamically initialized: until FromEnvironment has run it reads as zero, so static initializers
// that run earlier trace nothing, and a SetChannels call made from one would be overwritten.
std::atomic<uint32_t> channelsOn{FromEnvironment()};

// Takes one item per round and cuts it off the front. " HID,,foo" sets the Hid bit, skips the
// empty item and puts "foo" in Unknown. A repeated channel changes nothing, but a repeated unknown
// name is listed each time.
ParsedChannels ParseChannels(std::string_view list) {
  ParsedChannels parsed;
  while (true) {
    const size_t comma = list.find(',');
    // Without a comma the count is npos, and substr then takes all that is left.
    const std::string name = Lower(Trimmed(list.substr(0, comma)));
    if (!name.empty()) {
      const auto found = std::find_if(std::begin(kNames), std::end(kNames),
                                      [&name](const Named& known) { return known.name == name; });
      if (found != std::end(kNames))
        parsed.Channels |= found->channels;
      else
        parsed.Unknown.push_back(name);
    }
    // Tested after the item is handled, so the last name, which has no comma behind it, is not
    // lost.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return parsed;
}

std::string UnknownChannelsWarning(const std::vector<std::string>& unknown) {
  if (unknown.empty()) return {};
  std::string text = "MARVIK_DEBUG: no channel ";
  for (size_t i = 0; i < unknown.size(); ++i) text += (i ? ", '" : "'") + unknown[i] + "'";
  text += " (ignored; the channels: hid, ioctl, pnp, setupapi, hidraw, all)";
  return text;
}

// The mask drops bits that belong to no channel. The exchange returns the old set in one step, so
// a caller can pass it back later to restore it.
uint32_t SetChannels(uint32_t channels) { return channelsOn.exchange(channels & kAllChannels); }

std::string FormatLine(std::string_view channel, std::string_view text) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char head[64];
  // Dividing by 1000 turns nanoseconds into microseconds, padded to six digits: 12 s and 5,000,000
  // ns print as "[   12.005000]". Even 20-character seconds and thread ID make only 51 characters,
  // so length stays within head.
  const int length = std::snprintf(head, sizeof head, "[%5lld.%06ld] %ld ", static_cast<long long>(now.tv_sec),
                                   now.tv_nsec / 1000, static_cast<long>(gettid()));
  std::string line(head, static_cast<size_t>(std::max(length, 0)));
  line.append(channel).append(": ").append(text);
  line += '\n';
  return line;
}

void SetSink(Sink to) { sink.store(to); }

// Codes missing from kErrors come back as a number, so the result is never empty.
std::string ErrorName(uint32_t error) {
  for (const NamedError& known : kErrors)
    if (known.code == error) return known.name;
  return "error " + std::to_string(error);
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    out += escaped;
  }
  return out;
}

// Compares the whole mask, so a single channel does not match "all". The view points to static
// storage and stays valid.
std::string_view ChannelName(Channel channel) {
  for (const Named& known : kNames)
    if (known.channels == static_cast<uint32_t>(channel)) return known.name;
  return "trace";
}

// Does not look at channelsOn itself; the test in MARVIK_TRACE is what keeps a disabled channel
// silent.
void Write(Channel channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  Emit(ChannelName(channel), text);
}

void Warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  Emit("warn", text);
}

// All callers share one set of keys, so two different messages with the same key would print only
// the first. The set keeps each key until the process ends.
void FixmeOnce(uint64_t key, const char* format, ...) {
  static std::mutex mutex;
  static std::set<uint64_t> reported;
  {
    std::lock_guard lock(mutex);
    // insert tells whether the key was new; under the lock, only one of several threads racing on
    // a key goes on. Formatting and output happen after the lock is released.
    if (!reported.insert(key).second) return;
  }
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  Emit("fixme", text);
}

}  // namespace winapi::trace
