#include "graphics/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "graphics/Errors.h"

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

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& FileName) {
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

  // The size is only a first guess: the file may grow or shrink while it is
  // read, and devices report none. Reading goes on to the end of the file.
  std::uint64_t Guess = Status.st_size > 0 ? static_cast<std::uint64_t>(Status.st_size) : 0;
  if (Guess > MaxFileBytes) Guess = MaxFileBytes;
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Guess == 0 ? 4096 : Guess + 1));
  std::size_t Filled = 0;
  for (;;) {
    if (Filled == Bytes.size()) {
      if (Bytes.size() >= MaxFileBytes) break;
      Bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Bytes.size() * 2, MaxFileBytes)));
    }
    const ssize_t Count = ::read(File.Get(), Bytes.data() + Filled, Bytes.size() - Filled);
    if (Count == 0) break;
    if (Count < 0) {
      if (errno == EINTR) continue;
      throw EReadError(SReadError);
    }
    Filled += static_cast<std::size_t>(Count);
  }
  Bytes.resize(Filled);
  return Bytes;
}
