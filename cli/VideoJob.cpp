#include "cli/VideoJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>

#include "cli/OptionError.h"
#include "cli/OptionMessages.h"
#include "cli/VideoReport.h"
#include "outputs/GridFiles.h"
#include "outputs/GridKinds.h"
#include "outputs/GridStack.h"
#include "outputs/Preview.h"
#include "readings/Grid.h"

namespace {

// Writes each frame's grid as it comes in order.
class TGridOutput {
public:
  TGridOutput(const TVideoOutputs& Outputs, const std::string& Video) : FOutputs(Outputs) {
    FStem = std::filesystem::path(Video).stem().string();
  }

  void Write(const TFrameResult& Reading, const TGrid& Grid, int Width, int Height) {
    if (FOutputs.GridStack) {
      if (!FStack) {
        FStack = std::make_unique<TGridStack>(FOutputs.Grid, Width, Height);
        FWidth = Width;
        FHeight = Height;
      }
      if (Width != FWidth || Height != FHeight) {
        throw EOptionError("--grid " + FOutputs.Grid + ": frame " + std::to_string(Reading.Number) + " is " +
                           std::to_string(Width) + " x " + std::to_string(Height) + ", the stack's frames " +
                           std::to_string(FWidth) + " x " + std::to_string(FHeight));
      }
      FStack->Append(Grid);
      return;
    }
    char Number[32];
    std::snprintf(Number, sizeof Number, "%06lld", static_cast<long long>(Reading.Number));
    const std::filesystem::path File =
        std::filesystem::path(FOutputs.Grid) / (FStem + "-frame-" + Number + "." +
                                                std::string(FindGridKind(FOutputs.GridFormat)->Extensions.front()));
    WriteGrid(File.string(), Grid, Width, Height);
  }

  // The stack's file, once every frame is in; false when no frame was.
  bool Commit() {
    if (!FOutputs.GridStack) return true;
    if (!FStack) return false;
    FStack->Commit();
    return true;
  }

private:
  const TVideoOutputs& FOutputs;
  std::string FStem;
  std::unique_ptr<TGridStack> FStack;
  int FWidth = 0;
  int FHeight = 0;
};

// The first frame and the one with the highest reading of the run's regions
// and points, kept as they come in order, for the preview.
class TVideoPreview {
public:
  void Offer(const TFrameResult& Frame, TRaster& Picture, TGrid& Grid) {
    const double Hottest = HottestOf(Frame);
    if (!FFirst) {
      FFirst = TKept{std::move(Picture), std::move(Grid), Frame, Hottest};
      return;
    }
    // The first frame stands for itself where it is the hottest too.
    if (!(Hottest > (FBest ? FBest->Hottest : FFirst->Hottest))) return;
    FBest = TKept{std::move(Picture), std::move(Grid), Frame, Hottest};
  }

  // The two frames one above the other beside their grids, the legend
  // spanning both frames' ranges; false when no frame came.
  bool Write(const std::string& Path, const std::string& Unit, std::vector<std::int64_t>& Frames) const {
    if (!FFirst) return false;
    const TKept& Best = FBest ? *FBest : *FFirst;
    const int Width = FFirst->Picture.Width();
    const int Height = FFirst->Picture.Height();
    if (Best.Picture.Width() != Width || Best.Picture.Height() != Height) {
      throw EOptionError("--preview " + Path + ": the hottest frame is of another size than the first");
    }
    TRaster Both = TRaster::Allocate(TPixelFormat::Rgb32, Width, 2 * Height);
    std::vector<float> Grid(static_cast<std::size_t>(Width) * 2 * Height);
    for (int Y = 0; Y < Height; ++Y) {
      const std::size_t Row = static_cast<std::size_t>(Width) * 4;
      std::memcpy(Both.Line(Y), FFirst->Picture.Line(Y), Row);
      std::memcpy(Both.Line(Height + Y), Best.Picture.Line(Y), Row);
    }
    std::copy(FFirst->Grid.begin(), FFirst->Grid.end(), Grid.begin());
    std::copy(Best.Grid.begin(), Best.Grid.end(), Grid.begin() + static_cast<std::ptrdiff_t>(FFirst->Grid.size()));
    const double Low = std::min(FFirst->Reading.Bottom, Best.Reading.Bottom);
    const double High = std::max(FFirst->Reading.Top, Best.Reading.Top);
    WritePreviewPng(Path, Both, Grid, Width, 2 * Height, Low, High, Unit);
    Frames = {FFirst->Reading.Number, Best.Reading.Number};
    return true;
  }

private:
  struct TKept {
    TRaster Picture;
    TGrid Grid;
    TFrameResult Reading;
    double Hottest = 0;
  };

  // The highest of what the run reads: its regions' maxima and its points'
  // readings (a whole frame holds the bar, whose hot end reads the top).
  static double HottestOf(const TFrameResult& Reading) {
    double Hottest = -std::numeric_limits<double>::infinity();
    for (const TRegionResult& Region : Reading.Regions) {
      if (Region.Stats.Max > Hottest) Hottest = Region.Stats.Max;  // NaN, no reading, never is
    }
    for (const TPointResult& Point : Reading.Points) {
      if (Point.Reading.Temperature > Hottest) Hottest = Point.Reading.Temperature;
    }
    return Hottest;
  }

  std::optional<TKept> FFirst;
  std::optional<TKept> FBest;
};

// A frame's error, as the options name it: a point or region off the frame
// is off "the frame".
std::string FrameMessage(const std::exception& Error, const TOptions& Options) {
  if (const auto* Point = dynamic_cast<const EPointOffPicture*>(&Error)) {
    return "--at " + Options.Points[static_cast<std::size_t>(Point->Index)].Given +
           ": the point is not on the frame (" + SizeText(Point->Width, Point->Height) + ")";
  }
  if (const auto* Region = dynamic_cast<const ERegionOffPicture*>(&Error)) {
    return "--region " + Options.Regions[static_cast<std::size_t>(Region->Index)].Given +
           ": the region is not inside the frame (" + SizeText(Region->Width, Region->Height) + ")";
  }
  return OptionMessage(Error, Options);
}

// Why the video could not be read on, in the command line's words: the
// cause alone, without its frame, since what stops a read is nearly always
// an option that fits no frame of the video, the first one included.
std::string VideoMessage(const std::exception& Error, const TOptions& Options) {
  if (const auto* Frame = dynamic_cast<const EFrameFailed*>(&Error)) {
    return Frame->Worded([&](const std::exception& Cause) { return FrameMessage(Cause, Options); });
  }
  return OptionMessage(Error, Options);
}

// The refusals a picture's read raises say what to give, as they do for a
// picture.
TLeftOutResult LeftOutResult(const TFrameLeftOut& Frame, const TOptions& Options) {
  const char* Why = TFrameLeftOut::WhyName(Frame.Why);
  if (Frame.Range) return {Frame.Number, Frame.Time, Why, OptionMessage(*Frame.Range, Options)};
  if (Frame.Unit) return {Frame.Number, Frame.Time, Why, OptionMessage(*Frame.Unit, Options)};
  return {Frame.Number, Frame.Time, Why, Frame.Message()};
}

TFrameResult FrameResult(const TFrameReading& Frame, const TOptions& Options) {
  TFrameResult Result;
  Result.Number = Frame.Number;
  Result.Time = Frame.Time;
  Result.Top = Frame.Reading.Top;
  Result.Bottom = Frame.Reading.Bottom;
  TakePointsAndRegions(Frame.Reading, Options, Result.Points, Result.Regions);
  return Result;
}

void ReadFrames(TFrameReader& Frames, const TVideoOutputs& Outputs, const TOptions& Options,
                const std::function<void(std::int64_t, std::int64_t)>& Progress, TVideoResult& Result) {
  Result.Info = Frames.Info();
  const std::int64_t Expected = Frames.ExpectedFrames();
  TGridOutput Grids(Outputs, Result.File);
  TVideoPreview Preview;
  std::int64_t Done = 0;
  for (TFrame Frame; Frames.Next(Frame);) {
    if (Frame.LeftOut) {
      Result.LeftOut.push_back(LeftOutResult(*Frame.LeftOut, Options));
    } else {
      TFrameReading& Read = *Frame.Read;
      TFrameResult Reading = FrameResult(Read, Options);
      std::optional<TGrid>& Grid = Read.Reading.Grid.Temperature;
      if (Grid && !Outputs.Grid.empty()) Grids.Write(Reading, *Grid, Read.Reading.Width, Read.Reading.Height);
      if (Read.Picture) Preview.Offer(Reading, *Read.Picture, *Grid);
      ++Result.FramesRead;
      if (Outputs.EachFrame) Outputs.EachFrame(Reading);
      if (Outputs.KeepFrames) Result.Frames.push_back(std::move(Reading));
    }
    Progress(++Done, Expected);
    Frame = TFrame();
  }
  for (std::string& Warning : Frames.TakeWarnings()) Result.Warnings.push_back(std::move(Warning));
  Result.End = Frames.End();
  if (Result.End.CutShort) Result.Warnings.push_back(Result.End.Text);
  if (!Grids.Commit()) Result.Warnings.push_back("no frame was read: no grid written");
  if (!Outputs.Grid.empty()) Result.GridPath = Outputs.Grid;
  if (!Outputs.Preview.empty()) {
    if (Preview.Write(Outputs.Preview, Options.Unit(), Result.PreviewFrames)) {
      Result.PreviewPath = Outputs.Preview;
    } else {
      Result.Warnings.push_back("no frame was read: no preview written");
    }
  }
}

}  // namespace

TVideoResult ReadVideoJob(const std::string& File, const TVideoOutputs& Outputs, const TOptions& Options,
                          const TVideoOptions& VideoOptions, const TRunContext& Context,
                          const std::function<void(std::int64_t, std::int64_t)>& Progress) {
  TVideoResult Result;
  Result.File = File;
  std::unique_ptr<TFrameReader> Frames;
  try {
    TFramePlan Plan;
    Plan.Selection = VideoOptions.Selection;
    Plan.Threads = std::max(1, Options.Jobs);
    Plan.KeepPictures = !Outputs.Preview.empty();
    Frames = std::make_unique<TFrameReader>(
        File, PlanOf(Options, Context, !Outputs.Grid.empty() || !Outputs.Preview.empty()), Plan);
    ReadFrames(*Frames, Outputs, Options, Progress, Result);
    if (!Outputs.Plot.empty() && Outputs.KeepFrames) {
      WriteVideoPlot(Result, Outputs.Plot, Options.Unit());
      Result.PlotPath = Outputs.Plot;
    }
    Result.Ok = true;
  } catch (const std::exception& Error) {
    Result.Error = VideoMessage(Error, Options);
    // The damaged frames met before it stand.
    if (Frames) {
      for (std::string& Warning : Frames->TakeWarnings()) Result.Warnings.push_back(std::move(Warning));
    }
  }
  if (Frames) {
    Result.BarSearches = Frames->BarSearches();
    Result.RangeReads = Frames->RangeReads();
  }
  return Result;
}
