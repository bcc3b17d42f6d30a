// app/cli/BoundedFile.cpp - reading a whole file, up to a fixed size.
#include "app/cli/BoundedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct TFileCloser {
  void operator()(std::FILE* File) const { std::fclose(File); }
};

std::string SizeText(std::size_t Bytes) {
  if (Bytes >= (1u << 20) && Bytes % (1u << 20) == 0) return std::to_string(Bytes >> 20) + " MiB";
  return std::to_string(Bytes) + " bytes";
}

}  // namespace

TBoundedFile ReadBoundedFile(const std::string& File, std::size_t Limit, const std::string& What) {
  TBoundedFile Result;
  const std::unique_ptr<std::FILE, TFileCloser> Stream(std::fopen(File.c_str(), "rb"));
  if (!Stream) {
    Result.Error = "cannot read the " + What + " " + File + ": " + std::strerror(errno);
    return Result;
  }
  int ReadError = 0;
  try {
    // Read in blocks, never asking for more than the limit and one block: a pipe or a device has no
    // size to ask for first.
    constexpr std::size_t Block = 1 << 16;
    while (Result.Bytes.size() <= Limit) {
      const std::size_t Have = Result.Bytes.size();
      Result.Bytes.resize(Have + Block);
      const std::size_t Got = std::fread(Result.Bytes.data() + Have, 1, Block, Stream.get());
      if (std::ferror(Stream.get())) ReadError = errno;
      Result.Bytes.resize(Have + Got);
      if (Got < Block) break;
    }
  } catch (const std::bad_alloc&) {
    Result.Bytes = std::string();
    Result.Error = "not enough memory to read the " + What + " " + File;
    return Result;
  }
  if (std::ferror(Stream.get())) {
    Result.Error = "cannot read the " + What + " " + File + ": " + std::strerror(ReadError);
  } else if (Result.Bytes.size() > Limit) {
    Result.Error = File + " is larger than " + SizeText(Limit) + "; not a " + What;
  }
  if (!Result.Error.empty()) Result.Bytes = std::string();
  return Result;
}
