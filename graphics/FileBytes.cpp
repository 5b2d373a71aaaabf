#include "graphics/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "graphics/Errors.h"
#include "graphics/Raster.h"

namespace {

class TFileDescriptor {
public:
  explicit TFileDescriptor(int Descriptor) noexcept : FDescriptor(Descriptor) {}
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  ~TFileDescriptor() {
    if (FDescriptor >= 0) ::close(FDescriptor);
  }
  int Get() const noexcept { return FDescriptor; }

private:
  int FDescriptor;
};

// Room for a file's bytes that grows without being filled first. A large
// block grows in place or is moved by the system's page mapping rather than
// copied, so the memory taken stays the bytes' own however the reading went.
class TGrowingBuffer {
public:
  // A large first capacity (a file's stated size) is read into once, from
  // start to end. Only it is advised: advice covers whole pages, which splits
  // the block's mapping, and a split mapping can no longer grow in place.
  explicit TGrowingBuffer(std::size_t Capacity) {
    Grow(Capacity);
    AdviseHugePages(FBytes, FCapacity);
  }
  TGrowingBuffer(const TGrowingBuffer&) = delete;
  TGrowingBuffer& operator=(const TGrowingBuffer&) = delete;
  ~TGrowingBuffer() { std::free(FBytes); }

  std::uint8_t* Data() noexcept { return FBytes; }
  std::size_t Capacity() const noexcept { return FCapacity; }
  void Grow(std::size_t Capacity) {
    void* Larger = std::realloc(FBytes, Capacity);
    if (Larger == nullptr) RaiseSystemError(ENOMEM);
    FBytes = static_cast<std::uint8_t*>(Larger);
    FCapacity = Capacity;
  }
  std::uint8_t* Release() noexcept { return std::exchange(FBytes, nullptr); }

private:
  std::uint8_t* FBytes = nullptr;
  std::size_t FCapacity = 0;
};

// A pipe's or a device's first room; it doubles up to MaxFileBytes.
constexpr std::size_t FirstUnknownCapacity = std::size_t{64} << 10;

}  // namespace

void TFileBytes::FreeDeleter::operator()(std::uint8_t* Bytes) const noexcept { std::free(Bytes); }

// The open File's bytes, Status its state, read to its end or to
// MaxFileBytes; nothing where a read fails.
std::optional<TFileBytes> ReadOpenFile(int File, const struct stat& Status) {
  // The size is only a first guess: the file may grow or shrink while it is
  // read, and pipes, devices and some kernel files state none. Reading goes
  // on to the end of the file or to MaxFileBytes; the one byte more than the
  // stated size finds the end without a second round of growing.
  const std::uint64_t Stated = S_ISREG(Status.st_mode) && Status.st_size > 0
                                   ? static_cast<std::uint64_t>(Status.st_size) + 1
                                   : FirstUnknownCapacity;
  TGrowingBuffer Buffer(static_cast<std::size_t>(std::min(Stated, MaxFileBytes)));
  std::size_t Filled = 0;
  for (;;) {
    if (Filled == Buffer.Capacity()) {
      if (Filled >= MaxFileBytes) break;
      Buffer.Grow(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{Filled} * 2, MaxFileBytes)));
    }
    const ssize_t Count = ::read(File, Buffer.Data() + Filled, Buffer.Capacity() - Filled);
    if (Count == 0) break;
    if (Count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    Filled += static_cast<std::size_t>(Count);
  }
  TFileBytes Bytes;
  Bytes.FBytes.reset(Buffer.Release());
  Bytes.FSize = Filled;
  return Bytes;
}

TFileBytes ReadFileBytes(const std::string& FileName) {
  // Non-blocking, so that a named pipe with no writer cannot hang the open.
  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (File.Get() < 0) RaiseOpenError(FileName, errno);

  struct stat Status {};
  if (::fstat(File.Get(), &Status) != 0) RaiseOpenError(FileName, errno);
  if (S_ISDIR(Status.st_mode)) RaiseOpenError(FileName, EISDIR);
  // Reads wait for a writer that is still writing, so that a pipe is read to
  // its end like any file; one with no writer ends at once.
  const int Flags = ::fcntl(File.Get(), F_GETFL);
  if (Flags < 0 || ::fcntl(File.Get(), F_SETFL, Flags & ~O_NONBLOCK) != 0) {
    throw EReadError(SReadError);
  }
  std::optional<TFileBytes> Bytes = ReadOpenFile(File.Get(), Status);
  if (!Bytes) throw EReadError(SReadError);
  return std::move(*Bytes);
}

std::optional<TFileBytes> ReadRegularFileBytes(const std::string& FileName) {
  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (File.Get() < 0) return std::nullopt;
  struct stat Status {};
  if (::fstat(File.Get(), &Status) != 0 || !S_ISREG(Status.st_mode)) return std::nullopt;
  return ReadOpenFile(File.Get(), Status);
}
