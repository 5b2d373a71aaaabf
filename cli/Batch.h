#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/PictureJob.h"

// What a folder given stands for: the pictures in it (IsPictureName), or
// those and the videos (HasVideoName), for a command that reads both.
enum class TFolderFiles { Pictures, PicturesAndVideos };

// The files named: files as given, folders as the files in them that Take
// takes (not descending further) sorted by name. A folder without any adds a
// note.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& Inputs, std::vector<std::string>& Notes,
                                      TFolderFiles Take = TFolderFiles::Pictures);

// Runs Work for each of Count pictures on Jobs threads, each taking the next
// picture not yet taken, and hands every result to Done in input order, on
// the calling thread, once it and all before it are there and its files are
// in place. With more than one picture the files Work commits are put in
// place in groups, each made durable with one sync (TCollectedCommits), at
// most about half a second after they were finished; a file that cannot be
// put in place fails its picture with the error its own commit would have
// given.
void RunBatch(std::size_t Count, int Jobs, const std::function<TPictureResult(std::size_t)>& Work,
              const std::function<void(std::size_t, TPictureResult&)>& Done);

// A progress line on stderr: pictures done, rate and time left, redrawn in
// place. It draws nothing unless Shown (stderr being a terminal).
class TProgress {
public:
  TProgress(std::size_t Total, bool Shown, const char* Unit = "pictures");
  void Update(std::size_t Done);
  // With the total as now known (a video's frames).
  void Update(std::size_t Done, std::size_t Total) {
    FTotal = Total;
    Update(Done);
  }
  // Takes the line away, so that a message can be written; the next Update
  // draws it again.
  void Clear();

private:
  std::size_t FTotal;
  bool FShown;
  const char* FUnit;
  bool FDrawn = false;
  double FStart;
};
