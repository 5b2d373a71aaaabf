#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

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

void RunBatch(std::size_t Count, int Jobs, const std::function<TPictureResult(std::size_t)>& Work,
              const std::function<void(std::size_t, TPictureResult&)>& Done) {
  std::vector<std::optional<TPictureResult>> Results(Count);
  std::mutex Lock;
  std::condition_variable Finished;
  std::atomic<std::size_t> Next{0};
  const auto Worker = [&] {
    for (std::size_t Index; (Index = Next++) < Count;) {
      TPictureResult Result = Work(Index);
      const std::lock_guard Guard(Lock);
      Results[Index] = std::move(Result);
      Finished.notify_one();
    }
  };
  std::vector<std::thread> Threads;
  const auto Count32 = static_cast<int>(std::min<std::size_t>(Count, 1024));
  for (int I = 0; I < std::min(Jobs, Count32); ++I) Threads.emplace_back(Worker);
  for (std::size_t Index = 0; Index < Count; ++Index) {
    TPictureResult Result;
    {
      std::unique_lock Guard(Lock);
      Finished.wait(Guard, [&] { return Results[Index].has_value(); });
      Result = std::move(*Results[Index]);
      Results[Index].reset();
    }
    Done(Index, Result);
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
