#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct stat;

// The largest file a picture loader reads; bytes past it are never looked at,
// as no picture within MaxPixelBytes needs them.
inline constexpr std::uint64_t MaxFileBytes = (std::uint64_t{1} << 30) + (std::uint64_t{64} << 20);

// A file's bytes as read, in storage that was never filled before the file
// was read into it: zeroing a large picture's buffer first costs as much as a
// good part of the read itself.
class TFileBytes {
public:
  TFileBytes() = default;

  const std::uint8_t* data() const noexcept { return FBytes.get(); }
  std::size_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }
  const std::uint8_t* begin() const noexcept { return data(); }
  const std::uint8_t* end() const noexcept { return data() + FSize; }

  operator std::span<const std::uint8_t>() const noexcept { return {data(), FSize}; }
  // A copy, for callers that keep the bytes as a vector.
  operator std::vector<std::uint8_t>() const { return {begin(), end()}; }

  friend bool operator==(const TFileBytes& Bytes, const std::vector<std::uint8_t>& Other) noexcept {
    return std::span<const std::uint8_t>(Bytes).size() == Other.size() &&
           std::equal(Bytes.begin(), Bytes.end(), Other.begin());
  }

private:
  friend std::optional<TFileBytes> ReadOpenFile(int File, const struct stat& Status);
  struct FreeDeleter {
    void operator()(std::uint8_t* Bytes) const noexcept;
  };
  std::unique_ptr<std::uint8_t[], FreeDeleter> FBytes;
  std::size_t FSize = 0;
};

// Reads a whole file for one of the picture loaders, up to MaxFileBytes, and
// closes it again on every path. A pipe or a device is read to its end or to
// that bound, whichever comes first, in memory that never exceeds it. Raises
// EFOpenError when it cannot be opened (the message names its absolute path)
// and EReadError when reading it fails.
TFileBytes ReadFileBytes(const std::string& FileName);

// The bytes of a regular file, read as ReadFileBytes reads them; nothing for
// a name of no regular file (a pipe or a device is not looked into: what a
// look took would be lost to the read after it) or one that cannot be
// opened or read. It raises none of ReadFileBytes's errors.
std::optional<TFileBytes> ReadRegularFileBytes(const std::string& FileName);
