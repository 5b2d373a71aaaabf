#include "outputs/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <utility>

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

// The rename reaches the disk with the folder's entry. The target is in place
// by then whatever this gives, so a failure here is not the file's.
void SyncFolder(const std::string& Folder) {
  const int Descriptor = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Descriptor >= 0) {
    ::fsync(Descriptor);
    ::close(Descriptor);
  }
}

// The collector of this thread's commits, if any.
thread_local TCollectedCommits* Collector = nullptr;

// The finished files that all collectors hold open, and how many they may:
// a quarter of the process's limit on open files, so that the readers, the
// libraries and the files being written keep the rest. The limit is read at
// each commit: the process may change it.
std::atomic<std::size_t> HeldOpen{0};

std::size_t HeldOpenLimit() {
  rlimit Open {};
  if (::getrlimit(RLIMIT_NOFILE, &Open) != 0 || Open.rlim_cur == RLIM_INFINITY) return 256;
  return static_cast<std::size_t>(Open.rlim_cur / 4);
}

}  // namespace

TAtomicFile::TAtomicFile(TAtomicFile&& Other) noexcept
    : FTarget(std::move(Other.FTarget)), FTemporary(std::exchange(Other.FTemporary, {})),
      FDescriptor(std::exchange(Other.FDescriptor, -1)), FWritten(Other.FWritten), FFlushing(Other.FFlushing),
      FHeld(std::exchange(Other.FHeld, false)) {}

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
  Release();
  if (FTemporary.empty()) return;
  TRegistry& Files = Registry();
  const std::lock_guard Guard(Files.Lock);
  ::unlink(FTemporary.c_str());
  Files.Temporaries.erase(FTemporary);
  FTemporary.clear();
}

void TAtomicFile::Release() noexcept {
  if (FHeld) --HeldOpen;
  FHeld = false;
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
  constexpr std::uint64_t Step = std::uint64_t{8} << 20;
  if (FWritten - FFlushing >= Step) StartFlush();
}

void TAtomicFile::StartFlush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  // Only a start: the sync that follows reports whatever fails. A length of
  // 0 runs to the end, which takes in what an encoder wrote through the
  // descriptor.
  ::sync_file_range(FDescriptor, static_cast<off_t>(FFlushing), 0, SYNC_FILE_RANGE_WRITE);
#endif
  FFlushing = FWritten;
}

void TAtomicFile::Commit() {
  if (Collector != nullptr) {
    FHeld = true;
    if (HeldOpen++ < HeldOpenLimit()) {
      StartFlush();
      Collector->Add(std::move(*this));
      return;
    }
    Release();
  }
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
  SyncFolder(FolderOf(FTarget));
}

TCollectedCommits::TCollectedCommits() : FOuter(std::exchange(Collector, this)) {}

TCollectedCommits::~TCollectedCommits() { Collector = FOuter; }

void TCollectedCommits::Add(TAtomicFile&& File) {
  FFiles.push_back(std::unique_ptr<TAtomicFile>(new TAtomicFile(std::move(File))));
}

TFinishedFiles TCollectedCommits::Take() { return std::exchange(FFiles, {}); }

namespace {

// The error a file's own commit would have raised.
std::exception_ptr FailureOf(const TAtomicFile& File, int ErrorNumber) {
  try {
    File.Fail(ErrorNumber);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

std::vector<TCommitted> CommitTogether(TFinishedLists& Lists) {
  std::vector<TCommitted> Committed(Lists.size());
  // First every file's data, so that each rename below puts a file whose
  // bytes are on the disk in its target's place. Their writing was started
  // when each was finished, so this mostly waits for the last of it.
  std::vector<std::size_t> Synced(Lists.size());
  for (std::size_t List = 0; List < Lists.size(); ++List) {
    for (const std::unique_ptr<TAtomicFile>& File : Lists[List]) {
      if (::fdatasync(File->FDescriptor) != 0) {
        Committed[List].Error = FailureOf(*File, errno);
        break;
      }
      ++Synced[List];
    }
  }
  std::set<std::string> Folders;
  {
    TRegistry& Files = Registry();
    const std::lock_guard Guard(Files.Lock);
    for (std::size_t List = 0; List < Lists.size(); ++List) {
      for (std::size_t At = 0; At < Synced[List]; ++At) {
        TAtomicFile& File = *Lists[List][At];
        const int Descriptor = std::exchange(File.FDescriptor, -1);
        const bool Closed = ::close(Descriptor) == 0;
        File.Release();
        if (!Closed || ::rename(File.FTemporary.c_str(), File.FTarget.c_str()) != 0) {
          Committed[List].Error = FailureOf(File, errno);
          break;
        }
        Files.Temporaries.erase(File.FTemporary);
        File.FTemporary.clear();
        Folders.insert(FolderOf(File.FTarget));
        ++Committed[List].Placed;
      }
    }
  }
  for (const std::string& Folder : Folders) SyncFolder(Folder);
  // The rest of each list, after a failure, is removed with its temporary.
  for (TFinishedFiles& List : Lists) List.clear();
  return Committed;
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
