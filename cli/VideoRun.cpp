/*
 * Runs the command line's videos one after another and turns their outcomes into an exit status.
 * All usage checks come before the first output on stdout, so a run refused with status 2 prints
 * no partial series. After that, CSV lines go out while a video is being read, whereas JSON waits
 * until every result is collected. Progress, warnings and failures go to stderr, which keeps
 * stdout fit for a pipe.
 */
#include "cli/VideoRun.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

#include "cli/Batch.h"
#include "cli/OutputNames.h"
#include "cli/VideoJob.h"
#include "cli/VideoReport.h"
#include "graphics/Lowercase.h"
#include "outputs/GridFiles.h"
#include "video/VideoSniff.h"

namespace {

constexpr int AllRead = 0;
constexpr int SomeFailed = 1;
constexpr int UsageError = 2;

// The result includes the dot and is in lower case, so "Plot.PNG" passes a comparison with ".png".
std::string Extension(const std::string& Path) {
  return Lowercase(std::filesystem::path(Path).extension().string());
}

// Where the grids and the plot go; "" or the message of a usage error.
std::string PlanVideoOutputs(const std::vector<std::string>& Files, const TOptions& Options,
                             const TVideoOptions& VideoOptions, TVideoOutputs& Outputs) {
  if (Files.size() > 1 && (!Options.GridPath.empty() || !VideoOptions.PlotPath.empty() || !Options.PreviewPath.empty())) {
    return "--grid, --plot and --preview name one video's outputs: give one video";
  }
  if (!Options.PreviewPath.empty() && Extension(Options.PreviewPath) != ".png") {
    return "--preview " + Options.PreviewPath + ": the preview is a PNG: give PATH.png";
  }
  Outputs.Preview = Options.PreviewPath;
  if (!VideoOptions.PlotPath.empty() && Extension(VideoOptions.PlotPath) != ".png") {
    return "--plot " + VideoOptions.PlotPath + ": the plot is a PNG: give PATH.png";
  }
  Outputs.Plot = VideoOptions.PlotPath;
  // No output may replace the video or the colour map the run reads.
  std::vector<std::string> Inputs = Files;
  if (!Options.ColorMap.empty()) Inputs.push_back(Options.ColorMap);
  for (const auto& [Option, Path] : {std::pair{"--preview", Outputs.Preview}, std::pair{"--plot", Outputs.Plot},
                                     std::pair{"--grid", Options.GridPath}}) {
    if (Path.empty()) continue;
    if (std::string Problem = CheckOutputSparesInputs(Option, Path, Inputs, "the file"); !Problem.empty()) return Problem;
  }
  Outputs.Grid = Options.GridPath;
  if (Outputs.Grid.empty()) return "";
  Outputs.GridStack = Extension(Outputs.Grid) == ".npy";
  // A path such as "out.csv" is refused as a single grid file, unless a folder of that name
  // already exists; then the grids go into it.
  if (!Outputs.GridStack && IsGridExtension(Outputs.Grid) && !std::filesystem::is_directory(Outputs.Grid)) {
    return "--grid " + Outputs.Grid + ": a video's grids stack in one .npy file (frames x height x width); "
           "give PATH.npy, or a folder for one file per frame";
  }
  if (!Options.GridFormat.empty()) Outputs.GridFormat = Options.GridFormat;
  if (!Outputs.GridStack) {
    std::error_code Failure;
    // Making the folder comes last, so that a run refused by an earlier check leaves none behind.
    // An existing folder is no error here.
    std::filesystem::create_directories(Outputs.Grid, Failure);
    if (Failure) return "--grid " + Outputs.Grid + ": cannot make the folder: " + Failure.message();
  }
  return "";
}

}  // namespace

bool AnyVideo(const std::vector<std::string>& Files, int Jobs) {
  // A look at each file's start costs about what decoding a small picture
  // does, so a batch's files are looked at on its jobs, not one by one
  // before any picture is read.
  std::atomic<std::size_t> Next{0};
  std::atomic<bool> Found{false};
  const auto Look = [&] {
    // Next++ hands each index to one thread only. Once Found is set, the threads take no further
    // files, though a look already begun is finished.
    for (std::size_t Index; !Found && (Index = Next++) < Files.size();) {
      if (IsVideoFile(Files[Index])) Found = true;
    }
  };
  std::vector<std::thread> Others;
  const auto Threads = static_cast<std::size_t>(std::max(1, Jobs));
  // Counting starts at 1 because the calling thread looks too: 4 jobs and 2 files start one extra
  // thread. An empty list starts none and gives false.
  for (std::size_t Other = 1; Other < std::min(Threads, Files.size()); ++Other) Others.emplace_back(Look);
  Look();
  // The threads use this function's locals by reference, so they must have ended before it
  // returns.
  for (std::thread& Other : Others) Other.join();
  return Found;
}

int RunVideos(const char* Program, const std::vector<std::string>& Files, const TOptions& Options,
              const TVideoOptions& VideoOptions, const TRunContext& Context) {
  const auto Usage = [Program](const std::string& Message) {
    std::cerr << Program << ": " << Message << "\nRun with --help for more information.\n";
    return UsageError;
  };
  // One input that is not a video refuses the whole run, before any video is read.
  for (const std::string& File : Files) {
    if (!IsVideoFile(File)) return Usage(File + ": pictures and videos are read in runs of their own");
  }
  if (const std::string Problem = CheckVideoOptions(VideoOptions); !Problem.empty()) return Usage(Problem);
  TVideoOutputs Outputs;
  if (const std::string Problem = PlanVideoOutputs(Files, Options, VideoOptions, Outputs); !Problem.empty()) {
    return Usage(Problem);
  }
  const bool Several = Files.size() > 1;
  // JSON and the plot need all frames at the end; plain CSV lets each one go once its line is
  // written.
  Outputs.KeepFrames = Options.Json || !Outputs.Plot.empty();
  if (!Options.Json) WriteVideoCsvHeader(std::cout, Options, Several);
  int Status = AllRead;
  std::vector<TVideoResult> Results;
  for (const std::string& File : Files) {
    TProgress Progress(0, ::isatty(STDERR_FILENO) == 1, "frames");
    // The progress display is cleared first, so that a message does not run into it on the
    // terminal.
    const auto Report = [&](const std::string& Text) {
      Progress.Clear();
      std::cerr << Program << ": " << File << ": " << Text << '\n';
    };
    if (!Options.Json) {
      // The callback refers to this turn's Progress and File, so it is set anew for each video and
      // must not be called after its turn ends.
      Outputs.EachFrame = [&](const TFrameResult& Frame) {
        Progress.Clear();
        WriteVideoCsvLine(std::cout, Frame, File, Several);
      };
    }
    TVideoResult Result = ReadVideoJob(File, Outputs, Options, VideoOptions, Context,
                                       [&Progress](std::int64_t Done, std::int64_t Expected) {
                                         // The total is never less than the count done: with the
                                         // expected number unknown, 12 frames done and 0 expected
                                         // are shown as 12 of 12.
                                         Progress.Update(static_cast<std::size_t>(Done),
                                                         static_cast<std::size_t>(std::max<std::int64_t>(Expected, Done)));
                                       });
    Progress.Clear();
    for (const std::string& Warning : Result.Warnings) Report("warning: " + Warning);
    for (const TLeftOutResult& Frame : Result.LeftOut) {
      Report(FrameText(Frame.Number, Frame.Time) + " left out: " + Frame.Reason);
    }
    if (!Result.Ok) Report(Result.Error);
    // Warnings alone leave the status at 0. A failed video does not stop the loop, so the
    // remaining ones are still read.
    if (!Result.Ok || !Result.LeftOut.empty()) Status = SomeFailed;
    Results.push_back(std::move(Result));
  }
  if (Options.Json) WriteVideoJson(std::cout, Options, Results);
  std::cout.flush();
  return Status;
}
