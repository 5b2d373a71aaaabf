#include "cli/VideoJob.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/Found.h"
#include "cli/OptionError.h"
#include "cli/OptionMessages.h"
#include "cli/VideoReport.h"
#include "outputs/GridFiles.h"
#include "outputs/GridKinds.h"
#include "outputs/GridStack.h"
#include "outputs/Preview.h"
#include "readings/Calibration.h"
#include "readings/Grid.h"
#include "readings/RowTemperatures.h"

namespace {

// A bar the overlay still holds is the same bar give or take a lossy
// codec's noise: the finder's bound for two pixels of one colour under JPEG
// noise, 28 levels per channel. A bar that moved, vanished or changed its
// palette moves some row by far more: a one-pixel move brings the frame or
// the scene into an end row, a new palette every row.
constexpr int BarNoiseLevels = 28;

// Printed numbers are ink on a ground at least 100 levels apart (less and
// the recogniser cannot read them), and noise moves a pixel by less than 28:
// a label pixel that moved by more than 64, about halfway, is new text.
constexpr int LabelChangeLevels = 64;

bool Near(TColor A, TColor B, int Levels) {
  return std::abs(RedOf(A) - RedOf(B)) <= Levels && std::abs(GreenOf(A) - GreenOf(B)) <= Levels &&
         std::abs(BlueOf(A) - BlueOf(B)) <= Levels;
}

bool SameBar(const std::vector<TColor>& A, const std::vector<TColor>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (!Near(A[I], B[I], BarNoiseLevels)) return false;
  }
  return true;
}

// The pixels of the printed numbers' boxes, as the range was read off them.
struct TLabelPixels {
  std::vector<TPixelBox> Boxes;
  std::vector<TColor> Pixels;

  static TLabelPixels Of(const TRaster& Frame, const TBarRange& Range) {
    TLabelPixels Labels;
    for (const TPixelBox& Box : {Range.Start.TextBox, Range.End.TextBox}) {
      Labels.Boxes.push_back(Box);
      for (int Y = Box.Y; Y < Box.Y + Box.Height; ++Y) {
        for (int X = Box.X; X < Box.X + Box.Width; ++X) Labels.Pixels.push_back(Frame.Pixel(X, Y));
      }
    }
    return Labels;
  }

  bool ChangedOn(const TRaster& Frame) const {
    std::size_t At = 0;
    for (const TPixelBox& Box : Boxes) {
      for (int Y = Box.Y; Y < Box.Y + Box.Height; ++Y) {
        for (int X = Box.X; X < Box.X + Box.Width; ++X) {
          if (!Near(Frame.Pixel(X, Y), Pixels[At++], LabelChangeLevels)) return true;
        }
      }
    }
    return false;
  }
};

struct TFrameBar {
  std::shared_ptr<const TBarMatcher> Matcher;
  double Top = 0;
  double Bottom = 0;
};

// The bar and the range from frame to frame, taken frame after frame: the
// bar is cut again at the place it was last placed on and checked against
// its cut there; it is looked for again where it is no longer the same, and
// the range is read again where its printed numbers changed.
class TBarTracker {
public:
  TBarTracker(const TOptions& Options, const TRunContext& Context, TVideoResult& Result)
      : FOptions(Options), FContext(Context), FResult(Result) {}

  // This frame's bar and range, or nothing with the reason.
  std::optional<TFrameBar> For(const TRaster& Frame, std::string& Reason) {
    if (!Locate(Frame, Reason) || !ReadRange(Frame, Reason)) return std::nullopt;
    std::vector<TColor> Colors = FResult.Bar.Colors;
    const std::vector<TAnchor> Anchors = CalibrationAnchors(Colors, Frame, FTop, FBottom, FOptions.Calibration);
    if (!FMatcher || Colors != FMatcher->Colors() || Anchors != FAnchors) {
      FMatcher = std::make_shared<const TBarMatcher>(
          Colors, RowTemperatures(static_cast<int>(Colors.size()), Anchors), FOptions.Match);
      FAnchors = Anchors;
    }
    return TFrameBar{FMatcher, FTop, FBottom};
  }

  const TOptions& Options() const noexcept { return FOptions; }

private:
  // The bar cut at its place with its hot end: a given box that passed the
  // bar's tests loses the frame it was found to hold on the first frame; the
  // overlay does not move within a box.
  void Cut(const TRaster& Frame) {
    static_cast<TBar&>(FResult.Bar) = CutPlacedBar(Frame, FResult.Bar, FCheck);
    FReference = FResult.Bar.Colors;
  }

  // The bar at Box, hottest at the end the options say.
  void Place(const TPixelBox& Box, TBarSource Source) {
    TBarUsed& Bar = FResult.Bar;
    Bar.Box = Box;
    Bar.Axis = AxisOf(Box);
    Bar.HotEnd = HotEndOf(Bar.Axis, FOptions.BarReversed);
    Bar.Source = Source;
  }

  bool Locate(const TRaster& Frame, std::string& Reason) {
    TBarUsed& Bar = FResult.Bar;
    if (!FOptions.ColorMap.empty()) {
      Bar = BarOfColors(FContext.ColorMapColors);
      return true;
    }
    // While the bar at its place is the bar it was, give or take the
    // codec's noise, frames are read against it as it was cut there: one
    // matcher, whose table of colours carries over from frame to frame.
    if (FPlaced && BoxInside(Bar.Box, Frame.Width(), Frame.Height()) &&
        SameBar(CutPlacedBar(Frame, Bar, FCheck).Colors, FReference)) {
      return true;
    }
    if (!FPlaced && !FOptions.BarAuto) {
      // The box given, on the first frame: a box off it is the options' fault.
      Place(*FOptions.Bar, FOptions.BarUnchecked ? TBarSource::Cut : TBarSource::Box);
      if (!FOptions.BarUnchecked) FCheck = CheckGivenBar(Frame, Bar.Box);
      Cut(Frame);
      FPlaced = true;
      return true;
    }
    ++FResult.BarSearches;
    const std::optional<TBar> Found = FindColorBar(Frame);
    if (!Found) {
      Reason = FPlaced ? "the bar is no longer at " + BoxText(Bar.Box) + " and no colour bar was found on the frame"
                       : "no colour bar found on the frame";
      return false;
    }
    Place(Found->Box, TBarSource::Found);
    FRangeRead = false;  // a bar in a new place has its numbers beside it there
    Cut(Frame);
    FPlaced = true;
    return true;
  }

  bool ReadRange(const TRaster& Frame, std::string& Reason) {
    if (FOptions.RangeSource != TSource::Read) {
      FTop = FOptions.Top;
      FBottom = FOptions.Bottom;
      return true;
    }
    if (FRangeRead && !FLabels.ChangedOn(Frame)) return true;
    ++FResult.RangeReads;
    FRangeRead = false;
    std::optional<THotEnd> HotEnd;
    if (!FResult.Bar.Found()) HotEnd = HotEndOf(FResult.Bar.Axis, FOptions.BarReversed);
    try {
      FResult.Printed = ReadRangeOrFail(Frame, FResult.Bar.Box, HotEnd);
    } catch (const ENoPrintedRange& Error) {
      Reason = OptionMessage(Error, FOptions);
      return false;
    }
    const TBarRange& Printed = *FResult.Printed;
    if (Printed.HotEnd != FResult.Bar.HotEnd) {
      FResult.Bar.HotEnd = Printed.HotEnd;
      Cut(Frame);
    }
    FTop = InRunUnit(Printed.Hot().Value, Printed.Unit, FOptions.Fahrenheit);
    FBottom = InRunUnit(Printed.Cold().Value, Printed.Unit, FOptions.Fahrenheit);
    FLabels = TLabelPixels::Of(Frame, Printed);
    FRangeRead = true;
    return true;
  }

  const TOptions& FOptions;
  const TRunContext& FContext;
  TVideoResult& FResult;
  bool FPlaced = false;  // a box where the bar was last seen
  std::optional<TBarCheck> FCheck;  // a given box's, from the first frame
  std::vector<TColor> FReference;  // its colours when it was placed there
  bool FRangeRead = false;
  TLabelPixels FLabels;
  double FTop = 0;
  double FBottom = 0;
  std::shared_ptr<const TBarMatcher> FMatcher;
  std::vector<TAnchor> FAnchors;
};

struct TTask {
  std::int64_t Sequence = 0;
  TDecodedFrame Frame;
};

struct TDone {
  int Width = 0;  // the frame's
  int Height = 0;
  TFrameReading Reading;
  std::optional<TFrameLeftOut> LeftOut;
  std::optional<TGrid> Grid;
  std::optional<TRaster> Picture;  // the frame itself, for the preview
  std::string Error;  // an option that does not fit the frame
};

// A colour table carried from frame to frame gathers every colour a lossy
// video ever shows, hundreds of thousands over minutes. It starts afresh
// past this many: several frames' worth (a 640 x 480 frame holds some
// thousands), about 2 MB a thread, so that memory does not grow with the
// video's length.
constexpr std::size_t MaxTableColors = std::size_t{1} << 16;

TRaster CopyOf(const TRaster& Frame) {
  TRaster Copy = TRaster::Allocate(Frame.Format(), Frame.Width(), Frame.Height());
  std::memcpy(Copy.Line(0), Frame.Bits(), static_cast<std::size_t>(Frame.Stride()) * Frame.Height());
  return Copy;
}

std::string FrameSize(const TRaster& Frame) {
  return std::to_string(Frame.Width()) + " x " + std::to_string(Frame.Height());
}

// One frame's readings, on a matching thread: the colour table is kept from
// frame to frame while the bar stays the same, as most colours recur.
class TFrameReader {
public:
  TFrameReader(const TOptions& Options, bool WantGrid, bool WantPicture)
      : FOptions(Options), FWantGrid(WantGrid || WantPicture), FWantPicture(WantPicture) {}

  TDone Read(const TDecodedFrame& Decoded, const TRaster& Frame, const std::optional<TFrameBar>& Bar,
             const std::string& Reason) {
    TDone Done;
    Done.Width = Frame.Width();
    Done.Height = Frame.Height();
    Done.Reading.Number = Decoded.Number;
    Done.Reading.Time = Decoded.Time;
    if (!Bar) {
      Done.LeftOut = TFrameLeftOut{Decoded.Number, Decoded.Time, Reason};
      return Done;
    }
    try {
      if (!FValues || &FValues->Matcher() != Bar->Matcher.get() || FValues->DistinctColors() > MaxTableColors) {
        FValues.reset();
        FMatcher = Bar->Matcher;
        FValues = std::make_unique<TColorValues>(*FMatcher);
      }
      Done.Reading.Top = Bar->Top;
      Done.Reading.Bottom = Bar->Bottom;
      for (const TPoint& Point : FOptions.Points) {
        if (Point.X >= Frame.Width() || Point.Y >= Frame.Height()) {
          throw EOptionError("--at " + Point.Given + ": the point is not on the frame (" + FrameSize(Frame) + ")");
        }
        TPointResult Read;
        Read.Point = Point;
        Read.Color = Frame.Pixel(Point.X, Point.Y);
        Read.Reading = FMatcher->Read(Read.Color);
        Done.Reading.Points.push_back(Read);
      }
      std::vector<TOptions::TRegion> Regions = FOptions.Regions;
      if (Regions.empty() && FOptions.Points.empty()) Regions.push_back({{0, 0, Frame.Width(), Frame.Height()}, "all"});
      for (const TOptions::TRegion& Region : Regions) {
        if (!BoxInside(Region.Box, Frame.Width(), Frame.Height())) {
          throw EOptionError("--region " + Region.Given + ": the region is not inside the frame (" + FrameSize(Frame) +
                             ")");
        }
        Done.Reading.Regions.push_back({Region.Given, Region.Box, ReadBoxStats(*FValues, Frame, Region.Box)});
      }
      if (FWantGrid) Done.Grid = ReadWholeGrid(*FValues, Frame);
      if (FWantPicture) Done.Picture = CopyOf(Frame);
    } catch (const std::exception& Error) {
      Done.Error = OptionMessage(Error, FOptions);
    }
    return Done;
  }

private:
  const TOptions& FOptions;
  bool FWantGrid;
  bool FWantPicture;
  std::shared_ptr<const TBarMatcher> FMatcher;  // held while its table lives
  std::unique_ptr<TColorValues> FValues;
};

// Decoded frames handed to the threads and their results taken back in
// order, at most Capacity in flight, so that memory holds a few frames
// whatever the video's length. Each thread converts its frame to RGB, takes
// its turn at the bar tracker (frame after frame, as the tracker follows
// the bar), and matches it.
class TFramePipeline {
public:
  TFramePipeline(int Threads, const TOptions& Options, bool WantGrid, bool WantPicture, TBarTracker& Tracker)
      : FCapacity(2 * Threads), FTracker(Tracker), FTurnTaken(static_cast<std::size_t>(FCapacity)) {
    for (int I = 0; I < Threads; ++I) {
      FThreads.emplace_back([this, &Options, WantGrid, WantPicture] {
        TFrameReader Reader(Options, WantGrid, WantPicture);
        TFrameConverter Converter;
        TRaster Frame;  // this thread's, frame after frame
        for (;;) {
          TTask Task;
          {
            std::unique_lock Hold(FLock);
            FWork.wait(Hold, [this] { return FClosing || !FTasks.empty(); });
            if (FTasks.empty()) return;
            Task = std::move(FTasks.front());
            FTasks.pop_front();
          }
          TDone Done = Work(Task, Converter, Reader, Frame);
          const std::lock_guard Hold(FLock);
          FResults.emplace(Task.Sequence, std::move(Done));
          FFinished.notify_all();
        }
      });
    }
  }

  ~TFramePipeline() {
    {
      const std::lock_guard Hold(FLock);
      FClosing = true;
      FTasks.clear();
    }
    {
      // The turns of the frames just dropped never come.
      const std::lock_guard Hold(FTurnLock);
      FAbandoned = true;
    }
    for (std::condition_variable& Turn : FTurnTaken) Turn.notify_all();
    FWork.notify_all();
    for (std::thread& Thread : FThreads) Thread.join();
  }

  // Hands the task over once there is room, giving Take each result that
  // is next in order meanwhile.
  template <class TTake>
  void Submit(TTask Task, TTake Take) {
    while (FSubmitted - FTaken >= FCapacity) TakeNext(Take, true);
    {
      const std::lock_guard Hold(FLock);
      FTasks.push_back(std::move(Task));
      ++FSubmitted;
    }
    FWork.notify_one();
    while (TakeNext(Take, false)) {
    }
  }

  template <class TTake>
  void Finish(TTake Take) {
    while (FTaken < FSubmitted) TakeNext(Take, true);
  }

private:
  TDone Work(const TTask& Task, TFrameConverter& Converter, TFrameReader& Reader, TRaster& Frame) {
    std::string Failure;
    try {
      Converter.Convert(Task.Frame, Frame);
    } catch (const std::exception& Error) {
      Failure = Error.what();
    }
    std::optional<TFrameBar> Bar;
    std::string Reason;
    {
      std::unique_lock Hold(FTurnLock);
      TurnOf(Task.Sequence).wait(Hold, [&] { return FTurn == Task.Sequence || FAbandoned; });
      if (FAbandoned) return TDone();
      try {
        if (Failure.empty()) Bar = FTracker.For(Frame, Reason);
      } catch (const std::exception& Error) {
        Failure = OptionMessage(Error, FTracker.Options());
      }
      ++FTurn;
    }
    TurnOf(Task.Sequence + 1).notify_one();
    if (!Failure.empty()) {
      TDone Done;
      Done.Error = Failure;
      return Done;
    }
    return Reader.Read(Task.Frame, Frame, Bar, Reason);
  }

  // Each frame in flight waits for its turn on a variable of its own, so
  // that a turn wakes the one thread whose frame is next.
  std::condition_variable& TurnOf(std::int64_t Sequence) {
    return FTurnTaken[static_cast<std::size_t>(Sequence % FCapacity)];
  }

  template <class TTake>
  bool TakeNext(TTake Take, bool Wait) {
    TDone Done;
    {
      std::unique_lock Hold(FLock);
      const auto Ready = [this] { return FResults.count(FTaken) != 0; };
      if (Wait) {
        FFinished.wait(Hold, Ready);
      } else if (!Ready()) {
        return false;
      }
      auto Found = FResults.find(FTaken);
      Done = std::move(Found->second);
      FResults.erase(Found);
    }
    ++FTaken;
    Take(Done);
    return true;
  }

  std::int64_t FCapacity;
  TBarTracker& FTracker;
  std::mutex FTurnLock;  // the tracker's, taken frame after frame
  std::vector<std::condition_variable> FTurnTaken;
  std::int64_t FTurn = 0;
  bool FAbandoned = false;  // the read stopped with frames still queued
  std::mutex FLock;
  std::condition_variable FWork;
  std::condition_variable FFinished;
  std::deque<TTask> FTasks;
  std::map<std::int64_t, TDone> FResults;
  bool FClosing = false;
  std::int64_t FSubmitted = 0;
  std::int64_t FTaken = 0;
  std::vector<std::thread> FThreads;
};

// About how many frames the selection will take, 0 when the file does not say.
std::int64_t ExpectedFrames(const TVideoInfo& Info, const TFrameSelection& Selection) {
  if (!(Info.FrameRate > 0)) return 0;
  double Duration = Info.Frames > 0 ? static_cast<double>(Info.Frames) / Info.FrameRate : Info.Duration;
  if (!std::isfinite(Duration)) return 0;
  const double Window = std::max(0.0, std::min(Duration, Selection.End) - Selection.Start);
  const double Step = Selection.EverySeconds > 0 ? std::max(1.0, Selection.EverySeconds * Info.FrameRate)
                                                 : static_cast<double>(std::max(1, Selection.EveryFrames));
  return static_cast<std::int64_t>(std::ceil(Window * Info.FrameRate / Step));
}

// Writes each frame's grid as it comes in order.
class TGridOutput {
public:
  TGridOutput(const TVideoOutputs& Outputs, const std::string& Video) : FOutputs(Outputs) {
    FStem = std::filesystem::path(Video).stem().string();
  }

  void Write(const TFrameReading& Reading, const TGrid& Grid, int Width, int Height) {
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
  void Offer(TDone& Frame) {
    const double Hottest = HottestOf(Frame.Reading);
    if (!FFirst) {
      FFirst = TKept{std::move(*Frame.Picture), std::move(*Frame.Grid), Frame.Reading, Hottest};
      return;
    }
    // The first frame stands for itself where it is the hottest too.
    if (!(Hottest > (FBest ? FBest->Hottest : FFirst->Hottest))) return;
    FBest = TKept{std::move(*Frame.Picture), std::move(*Frame.Grid), Frame.Reading, Hottest};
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
    TFrameReading Reading;
    double Hottest = 0;
  };

  // The highest of what the run reads: its regions' maxima and its points'
  // readings (a whole frame holds the bar, whose hot end reads the top).
  static double HottestOf(const TFrameReading& Reading) {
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

void ReadFrames(TVideoReader& Reader, const TVideoOutputs& Outputs, const TOptions& Options,
                const TFrameSelection& Selection, const TRunContext& Context,
                const std::function<void(std::int64_t, std::int64_t)>& Progress, TVideoResult& Result) {
  Result.Info = Reader.Info();
  const std::int64_t Expected = ExpectedFrames(Result.Info, Selection);
  TBarTracker Tracker(Options, Context, Result);
  TGridOutput Grids(Outputs, Result.File);
  TVideoPreview Preview;
  std::string Failure;
  std::int64_t Done = 0;
  const auto Take = [&](TDone& Frame) {
    if (!Failure.empty()) return;
    if (!Frame.Error.empty()) {
      Failure = Frame.Error;
      return;
    }
    if (Frame.LeftOut) {
      Result.LeftOut.push_back(*Frame.LeftOut);
    } else {
      if (Frame.Grid && !Outputs.Grid.empty()) Grids.Write(Frame.Reading, *Frame.Grid, Frame.Width, Frame.Height);
      if (Frame.Picture) Preview.Offer(Frame);
      ++Result.FramesRead;
      if (Outputs.EachFrame) Outputs.EachFrame(Frame.Reading);
      if (Outputs.KeepFrames) Result.Frames.push_back(std::move(Frame.Reading));
    }
    Progress(++Done, Expected);
  };
  {
    TFramePipeline Pipeline(std::max(1, Options.Jobs), Options, !Outputs.Grid.empty(), !Outputs.Preview.empty(),
                            Tracker);
    TTask Task;
    std::int64_t Sequence = 0;
    while (Failure.empty() && Reader.NextDecoded(Task.Frame)) {
      for (std::string& Warning : Reader.TakeWarnings()) Result.Warnings.push_back(std::move(Warning));
      Task.Sequence = Sequence++;
      Pipeline.Submit(std::move(Task), Take);
      Task = TTask();
    }
    Pipeline.Finish(Take);
  }
  for (std::string& Warning : Reader.TakeWarnings()) Result.Warnings.push_back(std::move(Warning));
  if (!Failure.empty()) throw EOptionError(Failure);
  Result.End = Reader.End();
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

std::string FrameText(std::int64_t Number, double Time) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "frame %lld (%.3f s)", static_cast<long long>(Number), Time);
  return Text;
}

TVideoResult ReadVideoJob(const std::string& File, const TVideoOutputs& Outputs, const TOptions& Options,
                          const TVideoOptions& VideoOptions, const TRunContext& Context,
                          const std::function<void(std::int64_t, std::int64_t)>& Progress) {
  TVideoResult Result;
  Result.File = File;
  try {
    TVideoLimits Limits;
    Limits.Threads = std::max(1, Options.Jobs);
    TVideoReader Reader(File, VideoOptions.Selection, Limits);
    ReadFrames(Reader, Outputs, Options, VideoOptions.Selection, Context, Progress, Result);
    if (!Outputs.Plot.empty() && Outputs.KeepFrames) {
      WriteVideoPlot(Result, Outputs.Plot, Options.Unit());
      Result.PlotPath = Outputs.Plot;
    }
    Result.Ok = true;
  } catch (const std::exception& Error) {
    Result.Error = OptionMessage(Error, Options);
  }
  return Result;
}
