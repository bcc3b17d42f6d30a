// winapi/kernel32/FormatMessage.cpp - FormatMessageW: finding a text, expanding it, wrapping it.
#include "winapi/kernel32/FormatMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "winapi/WideString.h"
#include "winapi/base/WinError.h"
#include "winapi/kernel32/LastError.h"
#include "winapi/kernel32/LocalMemory.h"
#include "winapi/kernel32/SystemMessages.h"

namespace {

constexpr DWORD kNoWrap = 0;
constexpr DWORD kUnlimitedWidth = FORMAT_MESSAGE_MAX_WIDTH_MASK;

// The languages of the system message table: English, and the defaults that resolve to it.
bool IsMessageLanguage(DWORD languageId) {
  switch (languageId) {
    case 0:
    case MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT):
    case MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT):
    case MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL):
    case MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US):
      return true;
    default:
      return false;
  }
}

// One insert sequence: %N or %N!format!.
struct InsertSpec {
  int number = 0;
  std::string flags;       // "-", "0"
  std::string width;       // digits
  std::string precision;   // digits, without the dot
  char conversion = 's';
  size_t end = 0;          // index after the sequence
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Parses the insert that starts at text[at] (the first digit after '%'). Null when the format part is
// malformed or uses what is not supported ('*' widths, 64-bit sizes).
std::optional<InsertSpec> ParseInsert(std::u16string_view text, size_t at) {
  InsertSpec spec;
  size_t i = at;
  spec.number = text[i++] - u'0';
  if (i < text.size() && IsDigit(text[i])) spec.number = spec.number * 10 + (text[i++] - u'0');
  spec.end = i;
  if (i >= text.size() || text[i] != u'!') return spec;
  size_t close = text.find(u'!', i + 1);
  if (close == std::u16string_view::npos) return std::nullopt;
  std::u16string_view format = text.substr(i + 1, close - i - 1);
  spec.end = close + 1;
  size_t f = 0;
  while (f < format.size() && (format[f] == u'-' || format[f] == u'0' || format[f] == u'+' ||
                               format[f] == u' ' || format[f] == u'#'))
    spec.flags += static_cast<char>(format[f++]);
  while (f < format.size() && IsDigit(format[f])) spec.width += static_cast<char>(format[f++]);
  if (f < format.size() && format[f] == u'.') {
    ++f;
    while (f < format.size() && IsDigit(format[f])) spec.precision += static_cast<char>(format[f++]);
  }
  while (f < format.size() && (format[f] == u'l' || format[f] == u'h' || format[f] == u'w')) ++f;
  if (f + 1 != format.size()) return std::nullopt;
  switch (format[f]) {
    case u's': case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
      spec.conversion = static_cast<char>(format[f]);
      return spec;
    default:
      return std::nullopt;
  }
}

bool IsStringConversion(char conversion) { return conversion == 's'; }

// The values of the inserts, by number, fetched in order 1..highest as their conversions say.
class InsertValues {
public:
  // From a va_list: every value up to the highest number used, each read as its first use says.
  static InsertValues FromVaList(va_list* args, const std::map<int, char>& conversions) {
    InsertValues values;
    int highest = conversions.empty() ? 0 : conversions.rbegin()->first;
    for (int n = 1; n <= highest; ++n) {
      auto it = conversions.find(n);
      bool isString = it == conversions.end() || IsStringConversion(it->second);
      values.values_[n] = isString ? reinterpret_cast<ULONG_PTR>(va_arg(*args, const WCHAR*))
                                   : static_cast<ULONG_PTR>(va_arg(*args, unsigned int));
    }
    return values;
  }

  static InsertValues FromArray(const DWORD_PTR* args, const std::map<int, char>& conversions) {
    InsertValues values;
    for (const auto& [n, conversion] : conversions) values.values_[n] = args[n - 1];
    return values;
  }

  ULONG_PTR operator[](int n) const { return values_.at(n); }

private:
  std::map<int, ULONG_PTR> values_;
};

std::u16string Pad(std::u16string text, const InsertSpec& spec) {
  if (!spec.precision.empty()) text = text.substr(0, std::stoul(spec.precision));
  size_t width = spec.width.empty() ? 0 : std::stoul(spec.width);
  if (text.size() >= width) return text;
  std::u16string fill(width - text.size(), u' ');
  return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::u16string RenderInsert(const InsertSpec& spec, ULONG_PTR value) {
  if (IsStringConversion(spec.conversion))
    return Pad(winapi::FromWStr(reinterpret_cast<const WCHAR*>(value)), spec);
  if (spec.conversion == 'c') return Pad(std::u16string(1, static_cast<char16_t>(value)), spec);
  std::string format = "%" + spec.flags + spec.width;
  if (!spec.precision.empty()) format += "." + spec.precision;
  format += spec.conversion;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<unsigned int>(value));
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

// Breaks each line at spaces so that none is longer than `width`; a word longer than that is cut.
std::u16string WrapLines(std::u16string_view text, size_t width) {
  std::u16string out;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find(u"\r\n", lineStart);
    std::u16string_view line =
        text.substr(lineStart, lineEnd == std::u16string_view::npos ? text.npos : lineEnd - lineStart);
    while (line.size() > width) {
      size_t cut = line.rfind(u' ', width);
      size_t resume = cut + 1;
      if (cut == std::u16string_view::npos || cut == 0) cut = resume = width;
      out.append(line.substr(0, cut));
      out += u"\r\n";
      line.remove_prefix(resume);
    }
    out.append(line);
    if (lineEnd == std::u16string_view::npos) break;
    out += u"\r\n";
    lineStart = lineEnd + 2;
  }
  return out;
}

struct Expansion {
  std::u16string text;
  DWORD error = ERROR_SUCCESS;
};

// Expands escapes and inserts; regular line breaks become spaces unless `width` is kNoWrap.
Expansion Expand(std::u16string_view source, DWORD width, bool ignoreInserts, bool argumentArray,
                 va_list* args) {
  // First pass: which inserts are used, and as what, so that a va_list is read in the right order.
  std::map<int, char> conversions;
  for (size_t i = 0; i + 1 < source.size(); ++i) {
    if (source[i] != u'%') continue;
    if (!IsDigit(source[i + 1]) || source[i + 1] == u'0') {
      ++i;  // an escape: its second character is not a '%' that starts another sequence
      continue;
    }
    auto spec = ParseInsert(source, i + 1);
    if (!spec) {
      if (!ignoreInserts) return {{}, ERROR_INVALID_PARAMETER};
      continue;
    }
    conversions.try_emplace(spec->number, spec->conversion);
    i = spec->end - 1;
  }
  std::optional<InsertValues> values;
  if (!ignoreInserts && !conversions.empty()) {
    if (!args) return {{}, ERROR_INVALID_PARAMETER};
    values = argumentArray ? InsertValues::FromArray(reinterpret_cast<const DWORD_PTR*>(args), conversions)
                           : InsertValues::FromVaList(args, conversions);
  }

  Expansion result;
  std::u16string& out = result.text;
  for (size_t i = 0; i < source.size(); ++i) {
    char16_t c = source[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n') ++i;
      out += width == kNoWrap ? u"\r\n" : u" ";
      continue;
    }
    if (c != u'%') {
      out += c;
      continue;
    }
    if (++i >= source.size()) break;
    char16_t e = source[i];
    if (e == u'0') return result;  // the message ends here, without its line break
    if (IsDigit(e)) {
      auto spec = ParseInsert(source, i);
      size_t end = spec ? spec->end : i + 1;
      if (ignoreInserts || !spec)
        out.append(source.substr(i - 1, end - (i - 1)));
      else
        out += RenderInsert(*spec, (*values)[spec->number]);
      i = end - 1;
      continue;
    }
    switch (e) {
      case u'n': out += u"\r\n"; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      default: out += e; break;  // %% %. %! "% " and the rest stand for the character
    }
  }
  return result;
}

DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  if (!lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string source;
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) return Fail(ERROR_INVALID_PARAMETER);
    source = winapi::FromWStr(static_cast<LPCWSTR>(lpSource));
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!IsMessageLanguage(dwLanguageId)) return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
    auto text = winapi::SystemMessageText(dwMessageId);
    if (!text) return Fail(ERROR_MR_MID_NOT_FOUND);
    source = std::move(*text);
  } else if (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) {
    return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);  // no module carries a message table here
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  DWORD width = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  auto expansion = Expand(source, width, (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0,
                          (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0, Arguments);
  if (expansion.error != ERROR_SUCCESS) return Fail(expansion.error);
  std::u16string text = std::move(expansion.text);
  if (width != kNoWrap && width != kUnlimitedWidth) text = WrapLines(text, width);

  size_t needed = text.size() + 1;
  WCHAR* out = lpBuffer;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t units = std::max<size_t>(needed, nSize);
    out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    if (!out) return 0;
    *reinterpret_cast<LPWSTR*>(lpBuffer) = out;
  } else if (needed > nSize) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}
