// app/cli/BoundedFile.cpp - reading a whole file, up to a fixed size.
#include "app/cli/BoundedFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

struct TFileCloser {
  void operator()(std::FILE* File) const { std::fclose(File); }
};

std::string SizeText(std::size_t Bytes) {
  if (Bytes >= (1u << 20) && Bytes % (1u << 20) == 0) return std::to_string(Bytes >> 20) + " MiB";
  return std::to_string(Bytes) + " bytes";
}

// The size of an open regular file; nothing for a pipe, a device or a file the system does not size.
std::optional<uint64_t> RegularFileSize(std::FILE* Stream) {
#ifdef _WIN32
  struct _stat64 Status {};
  if (_fstat64(_fileno(Stream), &Status) != 0 || (Status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
#else
  struct stat Status {};
  if (fstat(fileno(Stream), &Status) != 0 || !S_ISREG(Status.st_mode)) return std::nullopt;
#endif
  return static_cast<uint64_t>(Status.st_size);
}

}  // namespace

TBoundedFile ReadBoundedFile(const std::string& File, std::size_t Limit, const std::string& What) {
  TBoundedFile Result;
  const std::unique_ptr<std::FILE, TFileCloser> Stream(std::fopen(File.c_str(), "rb"));
  if (!Stream) {
    Result.Error = "cannot read the " + What + " " + File + ": " + std::strerror(errno);
    return Result;
  }
  const std::string TooLarge = File + " is larger than " + SizeText(Limit) + "; not a " + What;
  // A regular file says its size: one over the limit is refused unread.
  const std::optional<uint64_t> Size = RegularFileSize(Stream.get());
  if (Size && *Size > Limit) {
    Result.Error = TooLarge;
    return Result;
  }
  int ReadError = 0;
  bool Over = false;
  try {
    // Read in blocks that are kept as they are and joined once at the end (each freed as it is
    // copied), so the memory held stays near the data read: a growing string would, at its last
    // doubling, hold twice the limit. A pipe or a device has no size to ask for first; a regular
    // file may grow while it is read, so its size only sizes the first block.
    constexpr std::size_t SmallestBlock = std::size_t{1} << 16, LargestBlock = std::size_t{1} << 24;
    std::vector<std::string> Blocks;
    std::size_t Total = 0;
    std::size_t BlockSize =
        Size ? std::min<std::size_t>(static_cast<std::size_t>(*Size) + 1, Limit + 1) : SmallestBlock;
    while (true) {
      std::string& Block = Blocks.emplace_back(BlockSize, '\0');
      const std::size_t Got = std::fread(Block.data(), 1, BlockSize, Stream.get());
      if (std::ferror(Stream.get())) ReadError = errno;
      Block.resize(Got);
      Total += Got;
      if (Total > Limit) {
        Over = true;
        break;
      }
      if (Got < BlockSize || ReadError != 0) break;
      // Larger blocks for a long stream, never past the limit and one byte.
      BlockSize = std::min({BlockSize * 2, LargestBlock, Limit + 1 - Total});
    }
    if (!Over && !ReadError) {
      if (Blocks.size() == 1) {
        Result.Bytes = std::move(Blocks.front());
      } else {
        Result.Bytes.reserve(Total);
        for (std::string& Block : Blocks) {
          Result.Bytes += Block;
          std::string().swap(Block);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    Result.Bytes = std::string();
    Result.Error = "not enough memory to read the " + What + " " + File;
    return Result;
  }
  if (ReadError != 0 || std::ferror(Stream.get())) {
    Result.Error = "cannot read the " + What + " " + File + ": " + std::strerror(ReadError);
  } else if (Over) {
    Result.Error = TooLarge;
  }
  if (!Result.Error.empty()) Result.Bytes = std::string();
  return Result;
}
