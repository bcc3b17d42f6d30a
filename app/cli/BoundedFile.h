// app/cli/BoundedFile.h - reading a whole file that the user names, up to a fixed size.
//
// Whatever the name points at (a regular file, a pipe, /dev/zero) the reading ends: at the end of the
// data or once more than the limit has come, which is then an error rather than memory without end.
#pragma once

#include <cstddef>
#include <string>

// Far above any recording or descriptor file a person makes (a recording of a 1000 Hz device for a
// day is about 100 MiB), and well within the memory of any machine this runs on.
inline constexpr std::size_t MaxInputFileBytes = 256u << 20;  // 256 MiB

struct TBoundedFile {
  std::string Bytes;
  std::string Error;  // "cannot read the recording FILE: ..." or "FILE is larger than ...", empty when read
};

// Reads File whole; What names what it should be ("recording") in the errors, one of them more than
// Limit bytes.
TBoundedFile ReadBoundedFile(const std::string& File, std::size_t Limit, const std::string& What);
