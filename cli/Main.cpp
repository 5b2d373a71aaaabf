// thermal-grid: temperatures read off whole false-colour thermal pictures,
// in batches, from the command line.
#include <CLI/CLI.hpp>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>
#include <utility>

#include "cli/Batch.h"
#include "cli/ColorMapCommand.h"
#include "cli/DetectCommand.h"
#include "cli/NameText.h"
#include "cli/Options.h"
#include "cli/OutputNames.h"
#include "cli/PictureJob.h"
#include "cli/Report.h"
#include "cli/VideoOptions.h"
#include "cli/VideoRun.h"
#include "outputs/AtomicFile.h"
#include "readings/Picture.h"
#include "scale/ColorScale.h"

namespace {

constexpr const char* Program = "thermal-grid";

// Exit statuses.
constexpr int AllRead = 0;
constexpr int SomeFailed = 1;
constexpr int UsageError = 2;

constexpr const char* Examples = R"(Examples:
  thermal-grid --bar 300,20,12,200 --grid scan.csv --preview scan-preview.png scan.jpg
  thermal-grid --bar 300,20,12,200 --top 40 --bottom 20 --at 120,40 scan.jpg
  thermal-grid --colormap ColorMap.bmp --region 10,10,100,80 --json pictures/
  thermal-grid --bar 300,20,12,200 --calibrate 120,40=31.5 --interpolate --max-distance 20 scan.png
  thermal-grid --bar 300,20,12,200 --jobs 8 --grid grids/ --grid-format npy pictures/
  thermal-grid colormap scan.png --bar 300,20,12,200 -o ColorMap.bmp
  thermal-grid --bar auto --at 120,40 scan.jpg
  thermal-grid --bar auto --range auto --fahrenheit --json pictures/
  thermal-grid --bar auto --top 40 --bottom 20 --grid scan.csv scan.jpg
  thermal-grid detect scan.jpg --preview scan-found.png
  thermal-grid --bar auto --range auto --region 40,30,120,90 --every 0.5s --plot series.png flight.mp4

Exit status: 0 when every picture was read, 1 when any failed, 2 for a usage error.)";

// Every message names files, which may hold any byte: TerminalText keeps
// them from writing control characters onto the terminal.
void Say(const std::string& Text) { std::cerr << Program << ": " << TerminalText(Text) << '\n'; }

int Usage(const std::string& Message) {
  Say(Message);
  std::cerr << "Run with --help for more information.\n";
  return UsageError;
}

void Report(TProgress& Progress, const std::string& Text) {
  Progress.Clear();
  Say(Text);
}

// SIGINT and SIGTERM end the run at once, and no file is left half written:
// both are blocked in every thread (a thread inherits the mask, so this runs
// before any is started) and one thread waits for them, removes the
// temporaries being written and exits with 128 + the signal, as a shell
// reports a program the signal ended. A signal the caller ignores, as a
// shell does SIGINT for a background job, stays ignored.
void EndCleanlyOnSignals() {
  sigset_t Signals;
  sigemptyset(&Signals);
  for (const int Signal : {SIGINT, SIGTERM}) {
    struct sigaction Old {};
    if (::sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN) sigaddset(&Signals, Signal);
  }
  if (sigismember(&Signals, SIGINT) == 0 && sigismember(&Signals, SIGTERM) == 0) return;
  ::pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
  std::thread([Signals] {
    int Signal = 0;
    while (::sigwait(&Signals, &Signal) != 0) {
    }
    RemoveUnfinishedFiles();
    // On a terminal the message takes the progress line's place.
    const std::string Text = std::string(::isatty(STDERR_FILENO) == 1 ? "\r\033[K" : "") + Program + ": stopped by " +
                             (Signal == SIGINT ? "SIGINT" : "SIGTERM") +
                             "; the files it was writing were removed, the ones it had finished are whole\n";
    [[maybe_unused]] const ssize_t Written = ::write(STDERR_FILENO, Text.data(), Text.size());
    ::_exit(128 + Signal);
  }).detach();
}

// The colour map, loaded once for the whole run; a cut-short file is read
// as the window reads it, with a warning.
bool LoadColorMap(const TOptions& Options, TRunContext& Context, std::vector<std::string>& Warnings) {
  TColorScale Scale;
  try {
    Scale.LoadColorScale(Options.ColorMap);
  } catch (const std::exception& Error) {
    Say("--colormap " + Options.ColorMap + ": " + Error.what());
    return false;
  }
  if (Scale.ScaleColors.size() < 2) {
    Say("--colormap " + Options.ColorMap + ": a colour map needs at least two rows, this one has " +
        std::to_string(Scale.ScaleColors.size()) +
        "; save the bar with one pixel row per temperature step, hottest at the top");
    return false;
  }
  const TRowSpan Whole = Scale.ColorMap->WholeRows();
  const TLoadedPicture Map{Scale.ColorMap->TakeRaster(), Whole};
  if (Map.CutShort()) {
    Warnings.push_back("--colormap " + Options.ColorMap + ": the file ends early: it holds " + DescribeWholeRows(Map) +
                       " whole; the others read as black");
  }
  Context.ColorMapColors = Scale.ScaleColors;
  return true;
}

int RunReadings(TOptions& Options, const TVideoOptions& VideoOptions) {
  if (const std::string Problem = CheckOptions(Options); !Problem.empty()) return Usage(Problem);
  // Each on stderr as it comes, and all in the JSON document.
  std::vector<std::string> RunWarnings;
  std::size_t Said = 0;
  const auto SayWarnings = [&RunWarnings, &Said] {
    for (; Said < RunWarnings.size(); ++Said) Say("warning: " + RunWarnings[Said]);
  };
  const std::vector<std::string> Files = ExpandInputs(Options.Inputs, RunWarnings, TFolderFiles::PicturesAndVideos);
  SayWarnings();
  if (Files.empty()) return Usage("no picture to read");
  if (AnyVideo(Files, Options.Jobs)) {
    TRunContext Video;
    std::vector<std::string> MapWarnings;
    if (!Options.ColorMap.empty() && !LoadColorMap(Options, Video, MapWarnings)) return SomeFailed;
    for (const std::string& Warning : MapWarnings) Say("warning: " + Warning);
    return RunVideos(Program, Files, Options, VideoOptions, Video);
  }
  std::vector<TOutputNames> Outputs;
  if (const std::string Problem = PlanOutputs(Options, Files, Outputs); !Problem.empty()) return Usage(Problem);
  for (std::string& Warning : RemoveLeftovers(OutputTargets(Outputs))) RunWarnings.push_back(std::move(Warning));
  SayWarnings();

  TRunContext Context;
  Context.PictureThreads = std::max(1, Options.Jobs / static_cast<int>(std::min<std::size_t>(Files.size(), 1024)));
  if (!Options.ColorMap.empty() && !LoadColorMap(Options, Context, RunWarnings)) return SomeFailed;
  if (Options.RangeSource == TSource::Default) {
    RunWarnings.push_back("--colormap without --top and --bottom: every picture is read with the window's range, " +
                          DefaultRangeText(Options.Fahrenheit) + ", not its camera's");
  }
  SayWarnings();

  TProgress Progress(Files.size(), ::isatty(STDERR_FILENO) == 1);
  std::vector<TPictureResult> Results(Files.size());
  int Failed = 0;
  RunBatch(
      Files.size(), Options.Jobs,
      [&](std::size_t Index) { return ReadPictureJob(Files[Index], Outputs[Index], Options, Context); },
      [&](std::size_t Index, TPictureResult& Result) {
        for (const std::string& Warning : Result.Warnings) Report(Progress, Result.File + ": warning: " + Warning);
        if (!Result.Ok) {
          Report(Progress, Result.File + ": " + Result.Error);
          ++Failed;
        }
        Results[Index] = std::move(Result);
        Progress.Update(Index + 1);
      });
  Progress.Clear();
  if (Options.Json) {
    WriteJson(std::cout, Options, RunWarnings, Results);
  } else {
    WriteTables(std::cout, Options, Results);
  }
  std::cout.flush();
  return Failed == 0 ? AllRead : SomeFailed;
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  EndCleanlyOnSignals();
  CLI::App App("Reads temperatures off false-colour thermal pictures: points, regions and whole grids,\n"
               "matched against the picture's colour bar.",
               Program);
  App.footer(Examples);
  TOptions Options;
  AddReadingOptions(App, Options);
  TColorMapOptions ColorMap;
  const CLI::App* ColorMapCommand = AddColorMapCommand(App, ColorMap);
  TDetectOptions Detect;
  const CLI::App* DetectCommand = AddDetectCommand(App, Detect);
  TVideoOptions Video;
  AddVideoOptions(App, Video);
  App.require_subcommand(0, 1);
  App.failure_message([](const CLI::App*, const CLI::Error& Error) {
    return std::string(Program) + ": " + TerminalText(Error.what()) + "\nRun with --help for more information.\n";
  });
  try {
    App.parse(ArgumentCount, Arguments);
  } catch (const CLI::ParseError& Error) {
    return App.exit(Error) == 0 ? AllRead : UsageError;
  }
  if (ColorMapCommand->parsed()) return RunColorMapCommand(ColorMap);
  if (DetectCommand->parsed()) return RunDetectCommand(Detect);
  return RunReadings(Options, Video);
}
