// app/cli/DescriptorFile.h - report descriptors read from a file, for descriptor --file.
//
// The file's content says what it is:
//   UTF-16 text   a byte order mark, or a 00 beside every byte of text: refused, saying so (hex text
//                 or a recording saved by an editor or a shell in UTF-16)
//   a recording   the first line that is not blank or a # comment is a record ("N: ...", "D:0",
//                 "R: ..."), or, in a file without control bytes, any later line (a recorder's
//                 prompts may come first): every device's R: line, as the recording format reads it
//   hex text      every byte is printable ASCII, a tab or a line break: bytes as hex pairs ("05 01",
//                 "0501") or as 0x with one or two digits ("0x05, 0x1,"), separated by spaces,
//                 commas or ':'; "#", "//" and "/* */" comments are skipped (so the output of
//                 descriptor --raw and a descriptor pasted from C source both read). Text that starts
//                 so but holds another byte (a NUL) is refused with that byte's place.
//   raw bytes     anything else: the descriptor's bytes as they are
// A descriptor has at most 65535 bytes (its length is 16 bits in the USB descriptor that gives it);
// a longer one is refused before it is decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Recording.h"

enum class TDescriptorFileKind { Recording, HexText, RawBytes, Utf16Text };

struct TDescriptorFile {
  TDescriptorFileKind Kind = TDescriptorFileKind::RawBytes;
  // A recording's devices; else one device with only the descriptor.
  std::vector<TRecording> Devices;
  std::vector<std::string> Notices;  // the recording's
  std::string Error;                 // "line 3: ..." when the content cannot be read as its kind
};

TDescriptorFile ReadDescriptorFile(std::string_view Content);
