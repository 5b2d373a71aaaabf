#include "pipeline/Frames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "readings/Calibration.h"
#include "readings/Grid.h"
#include "readings/RowTemperatures.h"

std::string FrameText(std::int64_t Number, double Time) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "frame %lld (%.3f s)", static_cast<long long>(Number), Time);
  return Text;
}

const char* TFrameLeftOut::WhyName(TWhy Why) noexcept {
  switch (Why) {
    case TWhy::NoBar: return "no_bar";
    case TWhy::BarGone: return "bar_gone";
    case TWhy::NoRange: return "no_range";
    case TWhy::NoUnit: return "no_unit";
    case TWhy::EndUnplaced: return "end_unplaced";
  }
  return "no_bar";
}

std::string TFrameLeftOut::Message() const {
  switch (Why) {
    case TWhy::NoBar: return "no colour bar found on the frame";
    case TWhy::BarGone: return "the bar is no longer at " + BoxText(Box) + " and no colour bar was found on the frame";
    case TWhy::NoUnit: return Unit ? Unit->what() : "the unit of the numbers beside the bar could not be settled";
    case TWhy::EndUnplaced: return EBarEndUnplaced(Box, Side).what();
    case TWhy::NoRange: break;
  }
  return Range ? Range->what() : SNoPrintedRange;
}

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

// Called with a box of the frame before its pixels are read, the whole
// frame's before a search: frames are converted only as far as they are read.
using TWantPixels = std::function<void(const TPixelBox&)>;

TPixelBox WholeOf(const TRaster& Frame) { return {0, 0, Frame.Width(), Frame.Height()}; }

// What a frame is read against, as the tracker settled it, shared by the
// frames that follow while it holds.
struct TSettledBar {
  std::shared_ptr<const TBarMatcher> Matcher;
  TBarUsed Bar;
  double Top = 0;
  double Bottom = 0;
  std::optional<TBarRange> Printed;
  std::optional<TUnitUsed> PrintedUnit;
  std::vector<TAnchor> Anchors;
};

// The bar and the range from frame to frame, taken frame after frame: the
// bar is cut again at the place it was last placed on and checked against
// its cut there; it is looked for again where it is no longer the same, and
// the range is read again where its printed numbers changed.
class TBarTracker {
public:
  explicit TBarTracker(const TPlan& Plan) : FPlan(Plan) {}

  // This frame's bar and range, or nothing with why the frame is left out.
  std::shared_ptr<const TSettledBar> For(const TRaster& Frame, const TWantPixels& Want, TFrameLeftOut& LeftOut) {
    std::vector<TPixelBox> Asked;
    const TWantPixels Record = [&](const TPixelBox& Box) {
      if (Box != WholeOf(Frame)) Asked.push_back(Box);
      Want(Box);
    };
    std::shared_ptr<const TSettledBar> Settled = Settle(Frame, Record, LeftOut);
    const std::lock_guard Hold(FExpectedLock);
    FExpected = std::move(Asked);
    return Settled;
  }

  // What the last frame's For looked at but its whole: the next frame's
  // thread converts it before its turn, in which the tracker takes its
  // frames one after another, so that the turn holds little more than the
  // comparison of the bar's colours.
  std::vector<TPixelBox> Expected() const {
    const std::lock_guard Hold(FExpectedLock);
    return FExpected;
  }

  std::atomic<int> Searches{0};
  std::atomic<int> RangeReads{0};

private:
  std::shared_ptr<const TSettledBar> Settle(const TRaster& Frame, const TWantPixels& Want, TFrameLeftOut& LeftOut) {
    if (!Locate(Frame, Want, LeftOut) || !ReadRange(Frame, Want, LeftOut)) return nullptr;
    const std::vector<TColor>& Colors = FBar.Colors;
    for (const TCalibrationPoint& Point : FPlan.Calibration) Want({Point.X, Point.Y, 1, 1});
    std::vector<TAnchor> Anchors = CalibrationAnchors(Colors, Frame, FTop, FBottom, FPlan.Calibration);
    if (!FMatcher || Colors != FMatcher->Colors() || Anchors != FAnchors) {
      FMatcher = std::make_shared<const TBarMatcher>(
          Colors, RowTemperatures(static_cast<int>(Colors.size()), Anchors), FPlan.Match);
      FAnchors = std::move(Anchors);
      FSettled.reset();
    }
    if (!FSettled) {
      FSettled = std::make_shared<const TSettledBar>(
          TSettledBar{FMatcher, FBar, FTop, FBottom, FPrinted, FUnit, FAnchors});
    }
    return FSettled;
  }

  TBar Cut(const TRaster& Frame) const {
    // A given box that passed the bar's tests loses the frame it was found
    // to hold on the first frame; the overlay does not move within a box.
    return CutPlacedBar(Frame, FBar, FCheck);
  }

  // The bar cut at its box, hottest where the plan has it until its printed
  // numbers say otherwise.
  void Place(const TRaster& Frame) {
    FBar.Axis = AxisOf(FBar.Box);
    FBar.HotEnd = HotEndOf(FBar.Axis, FPlan.Reversed.value_or(false));
    FBar.HotEndSource = FPlan.Reversed ? TSource::Given : TSource::Default;
    Recut(Frame);
  }

  void Recut(const TRaster& Frame) {
    static_cast<TBar&>(FBar) = Cut(Frame);
    FReference = FBar.Colors;
    FPlaced = true;
    FSettled.reset();
  }

  bool Locate(const TRaster& Frame, const TWantPixels& Want, TFrameLeftOut& LeftOut) {
    if (FPlan.Bar == TBarSource::Colors) {
      if (!FPlaced) {
        FBar = BarOfColors(FPlan.BarColors);
        FPlaced = true;
      }
      return true;
    }
    // While the bar at its place is the bar it was, give or take the
    // codec's noise, frames are read against it as it was cut there: one
    // matcher, whose table of colours carries over from frame to frame.
    const bool InPlace = FPlaced && BoxInside(FBar.Box, Frame.Width(), Frame.Height());
    if (InPlace) Want(FCheck ? FCheck->Strip : FBar.Box);  // what Cut reads
    if (InPlace && SameBar(Cut(Frame).Colors, FReference)) return true;
    Want(WholeOf(Frame));
    if (!FPlaced && FPlan.Bar != TBarSource::Found) {
      // The box given, on the first frame: a box off it is the plan's fault.
      FBar.Box = FPlan.BarBox;
      FBar.Source = FPlan.Bar;
      if (FPlan.Bar == TBarSource::Box) FCheck = CheckGivenBar(Frame, FBar.Box);
      Place(Frame);
      return true;
    }
    ++Searches;
    const std::optional<TBar> Found = FindColorBar(Frame);
    if (!Found) {
      // The bar keeps its place and its cut there: where it comes back as
      // it was, it is the same bar.
      LeftOut.Why = FPlaced ? TFrameLeftOut::TWhy::BarGone : TFrameLeftOut::TWhy::NoBar;
      LeftOut.Box = FBar.Box;
      return false;
    }
    if (Found->UnplacedEnd) {
      // Read, its rows near that end would read wrong.
      LeftOut.Why = TFrameLeftOut::TWhy::EndUnplaced;
      LeftOut.Box = Found->Box;
      LeftOut.Side = HotSideName(Found->Axis, *Found->UnplacedEnd);
      return false;
    }
    FBar.Box = Found->Box;
    FBar.Source = TBarSource::Found;
    FRangeRead = false;  // a bar in a new place has its numbers beside it there
    Place(Frame);
    return true;
  }

  bool ReadRange(const TRaster& Frame, const TWantPixels& Want, TFrameLeftOut& LeftOut) {
    if (FPlan.Range != TSource::Read) {
      FTop = FPlan.Top;
      FBottom = FPlan.Bottom;
      return true;
    }
    if (FRangeRead) {
      for (const TPixelBox& Box : FLabels.Boxes) Want(Box);
      if (!FLabels.ChangedOn(Frame)) return true;
    }
    Want(WholeOf(Frame));
    ++RangeReads;
    FRangeRead = false;
    FSettled.reset();
    std::optional<THotEnd> HotEnd;
    if (!FBar.Found()) HotEnd = HotEndOf(FBar.Axis, FPlan.Reversed.value_or(false));
    const TPlane Plane = PlaneOf(Frame);
    // Neither refusal is a failure of the read: the frame is left out, never
    // read with an earlier frame's numbers or in a unit guessed, and the
    // next one has its numbers read again.
    try {
      FPrinted = ReadRangeOrFail(Plane, FBar.Box, HotEnd);
    } catch (const ENoPrintedRange& Error) {
      LeftOut.Why = TFrameLeftOut::TWhy::NoRange;
      LeftOut.Range = std::make_shared<const ENoPrintedRange>(Error);
      return false;
    }
    // The unit is settled as a picture's is, afresh with each read of the
    // numbers: a unit the frame prints elsewhere (a spot readout's) is not
    // watched between reads, as its numbers change while the range holds.
    try {
      FUnit = ResolvePrintedUnit(Plane, FBar.Box, *FPrinted, FPlan.PrintedUnit);
    } catch (const EPrintedUnit& Error) {
      LeftOut.Why = TFrameLeftOut::TWhy::NoUnit;
      LeftOut.Unit = std::make_shared<const EPrintedUnit>(Error);
      return false;
    }
    FBar.HotEndSource = TSource::Read;
    if (FPrinted->HotEnd != FBar.HotEnd) {
      FBar.HotEnd = FPrinted->HotEnd;
      Recut(Frame);
    }
    FTop = InRunUnit(FPrinted->Hot().Value, FUnit->Unit, FPlan.Fahrenheit);
    FBottom = InRunUnit(FPrinted->Cold().Value, FUnit->Unit, FPlan.Fahrenheit);
    FLabels = TLabelPixels::Of(Frame, *FPrinted);
    FRangeRead = true;
    return true;
  }

  const TPlan& FPlan;
  TBarUsed FBar;
  bool FPlaced = false;             // a box where the bar was last seen
  std::optional<TBarCheck> FCheck;  // a given box's, from the first frame
  std::vector<TColor> FReference;   // its colours when it was placed there
  bool FRangeRead = false;
  std::optional<TBarRange> FPrinted;
  std::optional<TUnitUsed> FUnit;  // the unit FPrinted's numbers are in
  TLabelPixels FLabels;
  double FTop = 0;
  double FBottom = 0;
  std::shared_ptr<const TBarMatcher> FMatcher;
  std::vector<TAnchor> FAnchors;
  std::shared_ptr<const TSettledBar> FSettled;  // nothing once anything in it changed
  mutable std::mutex FExpectedLock;
  std::vector<TPixelBox> FExpected;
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

// One frame's readings, on a matching thread: the colour table is kept from
// frame to frame while the bar stays the same, as most colours recur.
class TFrameMatching {
public:
  TFrameMatching(const TPlan& Plan, bool KeepPictures) : FPlan(Plan), FKeepPictures(KeepPictures) {}

  TFrameReading Read(const TDecodedFrame& Decoded, const TLoadedPicture& Frame, const TSettledBar& Bar) {
    // The table's colours are counted over its index, 256 KiB: every few
    // frames, which bring some thousands of colours each at the most.
    const bool Full = ++FFramesRead % CountEvery == 0 && FValues && FValues->DistinctColors() > MaxTableColors;
    if (!FValues || &FValues->Matcher() != Bar.Matcher.get() || Full) {
      FValues.reset();
      FMatcher = Bar.Matcher;
      FValues = std::make_unique<TColorValues>(*FMatcher);
      // This thread's own table, frame after frame: a frame's colours
      // mostly recur in the frames that follow, so its front table keeps
      // them, up to an eighth of the table's own bound, in 64 Ki slots
      // (512 KiB of entries, within the processor's second-level cache).
      // Holding a picture's few thousand, it started afresh every few
      // frames and filled again from this table: the pass over a frame's
      // region took 14 % longer, the whole read 5 % more processor time
      // (measured).
      FValues->KeepInFront(MaxTableColors / 8);
    }
    TFrameReading Read;
    Read.Number = Decoded.Number;
    Read.Time = Decoded.Time;
    TPictureReading& Reading = Read.Reading;
    Reading.Bar = Bar.Bar;
    Reading.Top = Bar.Top;
    Reading.Bottom = Bar.Bottom;
    Reading.RangeSource = FPlan.Range;
    Reading.Printed = Bar.Printed;
    Reading.PrintedUnit = Bar.PrintedUnit;
    Reading.Anchors = Bar.Anchors;
    // Frames are read on threads of their own, each in one band.
    ReadAgainstBar(FPlan, Frame, *FMatcher, *FValues, 1, Reading);
    if (FKeepPictures) Read.Picture = CopyOf(Frame.Raster);
    return Read;
  }

  // The boxes Read reads of a frame of this size, or nothing for the whole
  // frame. Each box is a libswscale call, and a window converted and copied
  // out: past a dozen boxes, or half the frame, the whole frame is cheaper.
  std::optional<std::vector<TPixelBox>> Reads(int Width, int Height) const {
    if (FPlan.Planes != 0 || FKeepPictures || FPlan.Regions.size() + FPlan.Points.size() > 12) return std::nullopt;
    std::vector<TPixelBox> Boxes;
    std::int64_t Area = 0;
    for (const TPlanRegion& Region : FPlan.Regions) {
      if (!Region.Box) return std::nullopt;  // the whole frame's
      Boxes.push_back(*Region.Box);
      Area += std::int64_t{Region.Box->Width} * Region.Box->Height;
    }
    if (2 * Area > std::int64_t{Width} * Height) return std::nullopt;
    for (const TPlanPoint& Point : FPlan.Points) Boxes.push_back({Point.X, Point.Y, 1, 1});
    return Boxes;
  }

private:
  const TPlan& FPlan;
  bool FKeepPictures;
  std::shared_ptr<const TBarMatcher> FMatcher;  // held while its table lives
  std::unique_ptr<TColorValues> FValues;
  static constexpr int CountEvery = 16;
  std::int64_t FFramesRead = 0;
};

struct TTask {
  std::int64_t Sequence = 0;
  TDecodedFrame Frame;
};

struct TDone {
  TFrame Frame;
  std::int64_t Number = 0;  // the frame's, for a failure
  double Time = 0;
  std::exception_ptr Failure;
};

// Decoded frames handed to the threads and their results taken back in
// order, at most Capacity in flight, so that memory holds a few frames
// whatever the video's length. Each thread converts its frame to RGB, takes
// its turn at the bar tracker (frame after frame, as the tracker follows
// the bar), and matches it.
class TFramePipeline {
public:
  TFramePipeline(int Threads, const TPlan& Plan, bool KeepPictures, TBarTracker& Tracker)
      : FCapacity(2 * Threads), FTracker(Tracker), FTurnTaken(static_cast<std::size_t>(FCapacity)) {
    for (int I = 0; I < Threads; ++I) {
      FThreads.emplace_back([this, &Plan, KeepPictures] {
        TFrameMatching Matching(Plan, KeepPictures);
        TFrameConverter Converter;
        TLoadedPicture Frame;  // this thread's, frame after frame
        for (;;) {
          TTask Task;
          {
            std::unique_lock Hold(FLock);
            FWork.wait(Hold, [this] { return FClosing || !FTasks.empty(); });
            if (FTasks.empty()) return;
            Task = std::move(FTasks.front());
            FTasks.pop_front();
          }
          TDone Done = Work(Task, Converter, Matching, Frame);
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

  bool Full() const noexcept { return FSubmitted - FTaken >= FCapacity; }
  bool Empty() const noexcept { return FSubmitted == FTaken; }

  void Submit(TTask Task) {
    {
      const std::lock_guard Hold(FLock);
      Task.Sequence = FSubmitted++;
      FTasks.push_back(std::move(Task));
    }
    FWork.notify_one();
  }

  // The result next in order, once it is there; the pipeline is not Empty.
  TDone TakeNext() {
    std::unique_lock Hold(FLock);
    FFinished.wait(Hold, [this] { return FResults.count(FTaken) != 0; });
    auto Found = FResults.find(FTaken);
    TDone Done = std::move(Found->second);
    FResults.erase(Found);
    ++FTaken;
    return Done;
  }

private:
  TDone Work(const TTask& Task, TFrameConverter& Converter, TFrameMatching& Matching, TLoadedPicture& Frame) {
    TDone Done;
    Done.Number = Task.Frame.Number;
    Done.Time = Task.Frame.Time;
    // The frame is converted as far as it is read: the plan's regions and
    // points and what the tracker looked at on the frame before, then what
    // else it looks at, in its turn. Each box is converted once, and may
    // write over the frame's other pixels, which nothing reads before asking
    // for them.
    bool Whole = false;
    std::vector<TPixelBox> Converted;
    const TWantPixels Want = [&](const TPixelBox& Box) {
      if (Whole || std::any_of(Converted.begin(), Converted.end(),
                               [&Box](const TPixelBox& Earlier) { return BoxHolds(Earlier, Box); })) {
        return;
      }
      Converter.Convert(Task.Frame, Frame.Raster, Box, Converted);
      Converted.push_back(Box);
      Whole = Box == WholeOf(Frame.Raster);
    };
    try {
      const std::optional<std::vector<TPixelBox>> Boxes = Matching.Reads(Task.Frame.Width(), Task.Frame.Height());
      if (Boxes) {
        for (const TPixelBox& Box : *Boxes) Want(Box);
        for (const TPixelBox& Box : FTracker.Expected()) Want(Box);
      } else {
        Converter.Convert(Task.Frame, Frame.Raster);
        Whole = true;
      }
      Frame.WholeRows = {0, Frame.Raster.Height()};
      Frame.WholeColumns = {0, Frame.Raster.Width()};
    } catch (const std::exception&) {
      // Carried to the caller's thread, which raises it in its turn.
      Done.Failure = std::current_exception();
    }
    std::shared_ptr<const TSettledBar> Bar;
    TFrameLeftOut LeftOut;
    {
      std::unique_lock Hold(FTurnLock);
      TurnOf(Task.Sequence).wait(Hold, [&] { return FTurn == Task.Sequence || FAbandoned; });
      if (FAbandoned) return TDone();
      try {
        if (!Done.Failure) Bar = FTracker.For(Frame.Raster, Want, LeftOut);
      } catch (const std::exception&) {
        Done.Failure = std::current_exception();
      }
      ++FTurn;
    }
    TurnOf(Task.Sequence + 1).notify_one();
    if (Done.Failure) return Done;
    if (!Bar) {
      LeftOut.Number = Task.Frame.Number;
      LeftOut.Time = Task.Frame.Time;
      Done.Frame.LeftOut = std::move(LeftOut);
      return Done;
    }
    try {
      Done.Frame.Read = Matching.Read(Task.Frame, Frame, *Bar);
    } catch (const std::exception&) {
      Done.Failure = std::current_exception();
    }
    return Done;
  }

  // Each frame in flight waits for its turn on a variable of its own, so
  // that a turn wakes the one thread whose frame is next.
  std::condition_variable& TurnOf(std::int64_t Sequence) {
    return FTurnTaken[static_cast<std::size_t>(Sequence % FCapacity)];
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
  std::int64_t FSubmitted = 0;  // the caller's alone
  std::int64_t FTaken = 0;
  std::vector<std::thread> FThreads;
};

// A frame's matching costs less than its decode (a 640 x 480 H.264 frame's
// region of 400 x 300 about half), and a frame waits for its turn at the
// tracker on its thread: as many matching threads as the decoder's kept
// more frames in flight than keep up with it, whose threads took the cores
// the decoder's were waiting for. On 8 cores, 8 matching threads took 7 %
// longer than 4 over a 400 x 300 region, and about as long over the whole
// frame (measured).
int MatchingThreads(const TFramePlan& Frames) { return std::max(1, (Frames.Threads + 1) / 2); }

TVideoLimits LimitsOf(const TFramePlan& Frames) {
  TVideoLimits Limits;
  Limits.Threads = std::max(1, Frames.Threads);
  return Limits;
}

}  // namespace

struct TFrameReader::TState {
  TState(const std::string& File, const TPlan& ThePlan, const TFramePlan& TheFrames)
      : Plan(ThePlan), Frames(TheFrames), Video(File, Frames.Selection, LimitsOf(Frames)), Tracker(Plan),
        Pipeline(MatchingThreads(Frames), Plan, Frames.KeepPictures, Tracker) {}

  void TakeVideoWarnings() {
    for (std::string& Warning : Video.TakeWarnings()) Warnings.push_back(std::move(Warning));
  }

  // Declared in the order they are made, and undone the other way: the
  // threads stop before the tracker and the plan they read go.
  const TPlan Plan;
  const TFramePlan Frames;
  TVideoReader Video;
  TBarTracker Tracker;
  TFramePipeline Pipeline;
  std::vector<std::string> Warnings;
  bool Decoded = false;  // every frame is handed over
  bool Stopped = false;  // a frame failed
};

TFrameReader::TFrameReader(const std::string& File, const TPlan& Plan, const TFramePlan& Frames) {
  CheckPlan(Plan);
  F = std::make_unique<TState>(File, Plan, Frames);
}

TFrameReader::~TFrameReader() = default;

const TVideoInfo& TFrameReader::Info() const noexcept { return F->Video.Info(); }

std::int64_t TFrameReader::ExpectedFrames() const noexcept {
  const TVideoInfo& Info = F->Video.Info();
  const TFrameSelection& Selection = F->Frames.Selection;
  if (!(Info.FrameRate > 0)) return 0;
  double Duration = Info.Frames > 0 ? static_cast<double>(Info.Frames) / Info.FrameRate : Info.Duration;
  if (!std::isfinite(Duration)) return 0;
  const double Window = std::max(0.0, std::min(Duration, Selection.End) - Selection.Start);
  const double Step = Selection.EverySeconds > 0 ? std::max(1.0, Selection.EverySeconds * Info.FrameRate)
                                                 : static_cast<double>(std::max(1, Selection.EveryFrames));
  return static_cast<std::int64_t>(std::ceil(Window * Info.FrameRate / Step));
}

bool TFrameReader::Next(TFrame& Frame) {
  TState& S = *F;
  if (S.Stopped) return false;
  // The threads kept busy: frames handed over while there is room.
  while (!S.Decoded && !S.Pipeline.Full()) {
    TTask Task;
    if (!S.Video.NextDecoded(Task.Frame)) {
      S.Decoded = true;
    } else {
      S.Pipeline.Submit(std::move(Task));
    }
    S.TakeVideoWarnings();
  }
  if (S.Pipeline.Empty()) return false;
  TDone Done = S.Pipeline.TakeNext();
  if (Done.Failure) {
    S.Stopped = true;
    std::string Text;
    try {
      std::rethrow_exception(Done.Failure);
    } catch (const std::exception& Raised) {
      Text = Raised.what();
    }
    throw EFrameFailed(Done.Number, Done.Time, Done.Failure, Text);
  }
  Frame = std::move(Done.Frame);
  return true;
}

std::vector<std::string> TFrameReader::TakeWarnings() {
  std::vector<std::string> Taken;
  Taken.swap(F->Warnings);
  return Taken;
}

const TVideoEnd& TFrameReader::End() const noexcept { return F->Video.End(); }

int TFrameReader::BarSearches() const noexcept { return F->Tracker.Searches; }

int TFrameReader::RangeReads() const noexcept { return F->Tracker.RangeReads; }
