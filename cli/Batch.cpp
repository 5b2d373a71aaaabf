#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "outputs/AtomicFile.h"
#include "pipeline/ReaderMessages.h"
#include "readings/Picture.h"
#include "video/VideoSniff.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::string> ExpandInputs(const std::vector<std::string>& Inputs, std::vector<std::string>& Notes,
                                      TFolderFiles Take) {
  const bool Videos = Take == TFolderFiles::PicturesAndVideos;
  namespace fs = std::filesystem;
  std::vector<std::string> Files;
  for (const std::string& Input : Inputs) {
    std::error_code Error;
    if (!fs::is_directory(Input, Error)) {
      Files.push_back(Input);
      continue;
    }
    // Every call takes an error code: a folder can hold anything, a link to
    // itself included, and one entry that cannot be looked at must not end
    // the run. Such an entry of a picture's name is passed on, to fail as a
    // picture with the system's reason when it is opened.
    std::vector<std::string> Inside;
    fs::directory_iterator Entry(Input, Error);
    for (; !Error && Entry != fs::directory_iterator(); Entry.increment(Error)) {
      const std::string Name = Entry->path().string();
      std::error_code Unseen;
      const bool Folder = Entry->is_directory(Unseen);
      if ((IsPictureName(Name) || (Videos && HasVideoName(Name))) && !Folder) Inside.push_back(Name);
    }
    if (Error) {
      const char* Read = Inside.empty() ? (Videos ? "none of its pictures or videos is read" : "none of its pictures is read")
                                        : "only those listed before the failure are read";
      Notes.push_back(Input + ": cannot list the folder (" + Error.message() + "); " + Read);
    } else if (Inside.empty()) {
      Notes.push_back(Input + ": no pictures (" + PictureExtensionsText() + ")" +
                      (Videos ? " or videos (" + VideoExtensionsText() + ")" : std::string()) + " in this folder");
    }
    std::sort(Inside.begin(), Inside.end());
    Files.insert(Files.end(), Inside.begin(), Inside.end());
  }
  return Files;
}

namespace {

// A batch's files are put in place in groups, each with one sync of their
// data (CommitTogether): a group is committed once it holds this many files,
// or this long after its first, so that an interrupted run loses at most
// that much of its work, and the descriptors held stay well under the
// usual limit of 1,024.
constexpr std::size_t GroupFiles = 128;
constexpr auto GroupTime = std::chrono::milliseconds(500);

// A picture's result with the files it finished, waiting to be put in place.
struct TFinished {
  TPictureResult Result;
  TFinishedFiles Files;
};

// The pictures whose files wait for one sync, in input order.
class TGroup {
public:
  bool Empty() const noexcept { return FIndices.empty(); }
  std::chrono::steady_clock::time_point DueAt() const noexcept { return FDue; }
  // Whether to commit now: files to wait for, but too many or for too long.
  bool Due(bool Last) const noexcept {
    return Last || FFiles == 0 || FFiles >= GroupFiles || std::chrono::steady_clock::now() >= FDue;
  }

  void Add(std::size_t Index, TFinished&& Finished) {
    if (Empty()) FDue = std::chrono::steady_clock::now() + GroupTime;
    FFiles += Finished.Files.size();
    FIndices.push_back(Index);
    FResults.push_back(std::move(Finished.Result));
    FLists.push_back(std::move(Finished.Files));
  }

  // Puts the files in place and hands each result to Done; a picture whose
  // file could not be put in place failed, as it would have on its own.
  void Commit(const std::function<void(std::size_t, TPictureResult&)>& Done) {
    std::vector<std::vector<std::string>> Targets;
    for (const TFinishedFiles& List : FLists) {
      std::vector<std::string>& Names = Targets.emplace_back();
      for (const auto& File : List) Names.push_back(File->Target());
    }
    const std::vector<TCommitted> Committed = CommitTogether(FLists);
    for (std::size_t At = 0; At < FIndices.size(); ++At) {
      TPictureResult& Result = FResults[At];
      if (const std::exception_ptr Error = Committed[At].Error) {
        const std::vector<std::string> Placed(Targets[At].begin(),
                                              Targets[At].begin() + static_cast<std::ptrdiff_t>(Committed[At].Placed));
        for (std::string* Path : {&Result.GridPath, &Result.PreviewPath}) {
          if (std::find(Placed.begin(), Placed.end(), *Path) == Placed.end()) Path->clear();
        }
        if (Result.Ok) {
          Result.Ok = false;
          try {
            std::rethrow_exception(Error);
          } catch (const std::exception& Failure) {
            Result.Error = ReaderMessage(Failure, Result.File);
          }
        }
      }
      Done(FIndices[At], Result);
    }
    FIndices.clear();
    FResults.clear();
    FLists.clear();
    FFiles = 0;
  }

private:
  std::vector<std::size_t> FIndices;
  std::vector<TPictureResult> FResults;
  TFinishedLists FLists;
  std::size_t FFiles = 0;
  std::chrono::steady_clock::time_point FDue;
};

}  // namespace

void RunBatch(std::size_t Count, int Jobs, const std::function<TPictureResult(std::size_t)>& Work,
              const std::function<void(std::size_t, TPictureResult&)>& Done) {
  // A single picture's files are committed each on its own, as ever.
  const bool Together = Count > 1;
  std::vector<std::optional<TFinished>> Results(Count);
  std::mutex Lock;
  std::condition_variable Finished;
  std::atomic<std::size_t> Next{0};
  const auto Worker = [&] {
    std::optional<TCollectedCommits> Collected;
    if (Together) Collected.emplace();
    for (std::size_t Index; (Index = Next++) < Count;) {
      TFinished Result{Work(Index), Collected ? Collected->Take() : TFinishedFiles()};
      const std::lock_guard Guard(Lock);
      Results[Index] = std::move(Result);
      Finished.notify_one();
    }
  };
  std::vector<std::thread> Threads;
  const auto Count32 = static_cast<int>(std::min<std::size_t>(Count, 1024));
  for (int I = 0; I < std::min(Jobs, Count32); ++I) Threads.emplace_back(Worker);
  TGroup Group;
  for (std::size_t Index = 0; Index < Count; ++Index) {
    std::unique_lock Guard(Lock);
    const auto Ready = [&] { return Results[Index].has_value(); };
    // A group that comes due while the next picture is read is put in place
    // meanwhile.
    while (!Group.Empty() && !Finished.wait_until(Guard, Group.DueAt(), Ready)) {
      Guard.unlock();
      Group.Commit(Done);
      Guard.lock();
    }
    Finished.wait(Guard, Ready);
    TFinished Result = std::move(*Results[Index]);
    Results[Index].reset();
    Guard.unlock();
    Group.Add(Index, std::move(Result));
    if (Group.Due(Index + 1 == Count)) Group.Commit(Done);
  }
  for (std::thread& Thread : Threads) Thread.join();
}

TProgress::TProgress(std::size_t Total, bool Shown, const char* Unit)
    : FTotal(Total), FShown(Shown), FUnit(Unit), FStart(Now()) {}

void TProgress::Update(std::size_t Done) {
  if (!FShown) return;
  const double Elapsed = Now() - FStart;
  const double Rate = Elapsed > 0 ? static_cast<double>(Done) / Elapsed : 0;
  constexpr int Width = 30;
  const int Filled = static_cast<int>(Width * Done / std::max<std::size_t>(FTotal, 1));
  char Left[32] = "";
  if (Rate > 0 && Done < FTotal) {
    std::snprintf(Left, sizeof Left, ", %.0f s left", static_cast<double>(FTotal - Done) / Rate);
  }
  std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu %s, %.1f/s%s", std::string(static_cast<std::size_t>(Filled), '#').c_str(),
               std::string(static_cast<std::size_t>(Width - Filled), ' ').c_str(), Done, FTotal, FUnit, Rate, Left);
  std::fflush(stderr);
  FDrawn = true;
}

void TProgress::Clear() {
  if (!FDrawn) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  FDrawn = false;
}
