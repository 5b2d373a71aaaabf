#include "outputs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "graphics/Errors.h"

namespace {

// The process's umask, read once: setting it to read it is not safe while
// other threads create files, so it is done the first time only.
mode_t CreationMode() {
  static const mode_t Mask = [] {
    const mode_t Old = ::umask(022);
    ::umask(Old);
    return Old;
  }();
  return 0666 & ~Mask;
}

// "<folder>/.<name>.XXXXXX": hidden beside the target. The name part is cut so
// that the temporary's name stays within the file system's 255 bytes.
std::string TemporaryPattern(const std::string& Target) {
  const std::filesystem::path Path(Target);
  std::string Name = Path.filename().string();
  if (Name.size() > 200) Name.resize(200);
  const std::filesystem::path Folder = Path.parent_path();
  return (Folder.empty() ? std::filesystem::path(".") : Folder).string() + "/." + Name + ".XXXXXX";
}

}  // namespace

TAtomicFile::TAtomicFile(std::string Target) : FTarget(std::move(Target)) {
  // A folder in the target's place would only refuse the rename at the end,
  // after all the writing.
  struct stat Status {};
  if (::stat(FTarget.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode)) Fail(EISDIR);
  std::string Pattern = TemporaryPattern(FTarget);
  std::vector<char> Name(Pattern.begin(), Pattern.end());
  Name.push_back('\0');
  FDescriptor = ::mkostemp(Name.data(), O_CLOEXEC);
  if (FDescriptor < 0) Fail(errno);
  FTemporary = Name.data();
  if (::fchmod(FDescriptor, CreationMode()) != 0) {
    const int Error = errno;
    Discard();
    Fail(Error);
  }
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() noexcept {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

void TAtomicFile::Fail(int ErrorNumber) const { RaiseCreateError(FTarget, ErrorNumber); }

void TAtomicFile::Fail(const std::string& Reason) const { RaiseCreateError(FTarget, Reason); }

void TAtomicFile::Write(const void* Data, std::size_t Size) {
  const auto* Bytes = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t Count = ::write(FDescriptor, Bytes, Size);
    if (Count < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    Bytes += Count;
    Size -= static_cast<std::size_t>(Count);
  }
}

void TAtomicFile::Commit() {
  if (::fsync(FDescriptor) != 0) Fail(errno);
  const int Descriptor = FDescriptor;
  FDescriptor = -1;
  if (::close(Descriptor) != 0) Fail(errno);
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Fail(errno);
  FTemporary.clear();
  // The rename itself reaches the disk with the folder's entry. The target is
  // in place by now whatever this gives, so a failure here is not the file's.
  const std::string Folder = std::filesystem::path(FTarget).parent_path().string();
  const int FolderDescriptor =
      ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FolderDescriptor >= 0) {
    ::fsync(FolderDescriptor);
    ::close(FolderDescriptor);
  }
}
