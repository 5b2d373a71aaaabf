#include "outputs/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "graphics/Errors.h"

namespace {

constexpr const char* PartialMark = ".partial-";
constexpr std::size_t RandomLength = 6;  // mkostemp's XXXXXX
constexpr std::size_t NameKept = 200;    // of the target's name, so that the temporary's fits in 255 bytes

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

// The temporaries being written, under one lock that is also held while a
// temporary is made, removed or renamed: whoever holds it sees every
// temporary of the process that exists. Never destroyed, as a signal can
// arrive while the process's statics are.
struct TRegistry {
  std::mutex Lock;
  std::set<std::string> Temporaries;
};

TRegistry& Registry() {
  static TRegistry* const Instance = new TRegistry;
  return *Instance;
}

std::string FolderOf(const std::filesystem::path& Target) {
  const std::filesystem::path Folder = Target.parent_path();
  return Folder.empty() ? "." : Folder.string();
}

std::string KeptName(const std::filesystem::path& Target) {
  std::string Name = Target.filename().string();
  if (Name.size() > NameKept) Name.resize(NameKept);
  return Name;
}

// "<folder>/.<name>.partial-<pid>-XXXXXX": hidden beside the target.
std::string TemporaryPattern(const std::string& Target) {
  const std::filesystem::path Path(Target);
  return FolderOf(Path) + "/." + KeptName(Path) + PartialMark + std::to_string(::getpid()) + "-XXXXXX";
}

// The writer's pid when Entry is a temporary of the target named Name (as
// kept), else 0.
long PidOfTemporary(const std::string& Entry, const std::string& Name) {
  const std::string Start = "." + Name + PartialMark;
  if (Entry.size() <= Start.size() + RandomLength + 1 || Entry.compare(0, Start.size(), Start) != 0) return 0;
  const char* First = Entry.data() + Start.size();
  const char* Dash = Entry.data() + Entry.size() - RandomLength - 1;
  long Pid = 0;
  const auto [End, Error] = std::from_chars(First, Dash, Pid);
  if (Error != std::errc() || End != Dash || *Dash != '-' || Pid <= 0) return 0;
  return Pid;
}

// A temporary is stale when no process has its writer's pid (a pid in use
// again keeps it: that is not proof) and nobody holds its lock (a writer in
// another pid namespace or on another host that shares the folder would).
bool RemoveIfStale(const std::string& Path, long Pid) {
  if (::kill(static_cast<pid_t>(Pid), 0) == 0 || errno != ESRCH) return false;
  const int Descriptor = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Descriptor < 0) return false;
  struct stat Status {};
  bool Removed = false;
  if (::fstat(Descriptor, &Status) == 0 && S_ISREG(Status.st_mode) && ::flock(Descriptor, LOCK_EX | LOCK_NB) == 0) {
    Removed = ::unlink(Path.c_str()) == 0;
  }
  ::close(Descriptor);
  return Removed;
}

}  // namespace

TAtomicFile::TAtomicFile(std::string Target) : FTarget(std::move(Target)) {
  // A folder in the target's place would only refuse the rename at the end,
  // after all the writing.
  struct stat Status {};
  if (::stat(FTarget.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode)) Fail(EISDIR);
  std::string Name = TemporaryPattern(FTarget);
  {
    TRegistry& Files = Registry();
    const std::lock_guard Guard(Files.Lock);
    FDescriptor = ::mkostemp(Name.data(), O_CLOEXEC);
    if (FDescriptor < 0) Fail(errno);
    FTemporary = Name;
    // A file system without flock() leaves the pid to tell a live writer.
    ::flock(FDescriptor, LOCK_EX | LOCK_NB);
    Files.Temporaries.insert(FTemporary);
  }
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
  if (FTemporary.empty()) return;
  TRegistry& Files = Registry();
  const std::lock_guard Guard(Files.Lock);
  ::unlink(FTemporary.c_str());
  Files.Temporaries.erase(FTemporary);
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
    FWritten += static_cast<std::uint64_t>(Count);
  }
#ifdef SYNC_FILE_RANGE_WRITE
  // Only a start: Commit's fsync reports whatever fails.
  constexpr std::uint64_t Step = std::uint64_t{8} << 20;
  if (FWritten - FFlushing >= Step) {
    ::sync_file_range(FDescriptor, static_cast<off_t>(FFlushing), static_cast<off_t>(FWritten - FFlushing),
                      SYNC_FILE_RANGE_WRITE);
    FFlushing = FWritten;
  }
#endif
}

void TAtomicFile::Commit() {
  if (::fsync(FDescriptor) != 0) Fail(errno);
  {
    // Closed and renamed under the lock: the lock on the file goes with the
    // close, and a temporary the registry no longer names must be gone.
    TRegistry& Files = Registry();
    const std::lock_guard Guard(Files.Lock);
    const int Descriptor = FDescriptor;
    FDescriptor = -1;
    if (::close(Descriptor) != 0) Fail(errno);
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Fail(errno);
    Files.Temporaries.erase(FTemporary);
    FTemporary.clear();
  }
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

void RemoveUnfinishedFiles() noexcept {
  TRegistry& Files = Registry();
  // Held from here on: no writer makes, removes or renames a temporary again.
  Files.Lock.lock();
  for (const std::string& Temporary : Files.Temporaries) ::unlink(Temporary.c_str());
}

std::vector<TStaleTemporary> RemoveStaleTemporaries(const std::vector<std::string>& Targets) {
  // Each folder is listed once, however many targets it holds.
  std::map<std::string, std::map<std::string, std::string>> Wanted;  // folder -> kept name -> target
  for (const std::string& Target : Targets) {
    const std::filesystem::path Path(Target);
    Wanted[FolderOf(Path)].emplace(KeptName(Path), Target);
  }
  std::vector<TStaleTemporary> Removed;
  for (const auto& [Folder, Names] : Wanted) {
    DIR* Listing = ::opendir(Folder.c_str());
    if (Listing == nullptr) continue;
    while (const dirent* Entry = ::readdir(Listing)) {
      const std::string Entered = Entry->d_name;
      const std::size_t Mark = Entered.rfind(PartialMark);
      if (Entered.empty() || Entered[0] != '.' || Mark == std::string::npos) continue;
      const auto Target = Names.find(Entered.substr(1, Mark - 1));
      if (Target == Names.end()) continue;
      const long Pid = PidOfTemporary(Entered, Target->first);
      const std::string Path = Folder + "/" + Entered;
      if (Pid != 0 && RemoveIfStale(Path, Pid)) Removed.push_back({Path, Target->second, Pid});
    }
    ::closedir(Listing);
  }
  return Removed;
}
