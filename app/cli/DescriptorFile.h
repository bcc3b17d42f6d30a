// app/cli/DescriptorFile.h - report descriptors read from a file, for descriptor --file.
//
// The file's content says what it is:
//   a recording   the first line that is not blank or a # comment is a record ("N: ...", "D: 0",
//                 "R: ..."): every device's R: line, as the recording format reads it
//   hex text      every byte is printable ASCII, a tab or a line break: bytes as hex pairs ("05 01",
//                 "0501") or as 0x with one or two digits ("0x05, 0x1,"), separated by spaces,
//                 commas or ':'; "#", "//" and "/* */" comments are skipped (so the output of
//                 descriptor --raw and a descriptor pasted from C source both read)
//   raw bytes     anything else: the descriptor's bytes as they are
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Recording.h"

enum class TDescriptorFileKind { Recording, HexText, RawBytes };

struct TDescriptorFile {
  TDescriptorFileKind Kind = TDescriptorFileKind::RawBytes;
  // A recording's devices; else one device with only the descriptor.
  std::vector<TRecording> Devices;
  std::vector<std::string> Notices;  // the recording's
  std::string Error;                 // "line 3: ..." when the content is none of the three
};

TDescriptorFile ReadDescriptorFile(std::string_view Content);
