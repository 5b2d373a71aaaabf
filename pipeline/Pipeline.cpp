#include "pipeline/Pipeline.h"

#include <algorithm>
#include <cmath>

#include "readings/Calibration.h"

const char* SourceName(TSource Source) noexcept {
  switch (Source) {
    case TSource::Given: return "given";
    case TSource::Read: return "read";
    case TSource::Found: return "found";
    case TSource::Default: return "default";
  }
  return "?";
}

namespace {

// A picture in hand: its pixels where they lie, and what of them its file
// held.
struct TPictureInHand {
  TPixelView Pixels;
  const TLoadedPicture* File = nullptr;  // nothing: pixels in memory, every one real
  bool Holds(int X, int Y) const noexcept { return File == nullptr || File->Holds(X, Y); }
};

// A box the caller placed keeps the hot end the plan gives it: numbers
// printed the other way round are either a bar that runs the other way or a
// misread, and only the caller can tell which.
void CheckHotEnd(const TBar& Bar, const TBarRange& Printed) {
  const THotEnd PrintedEnd = Printed.HotEnd;
  if (PrintedEnd == Bar.HotEnd) return;
  throw EHotEndDisagrees(Bar.Box, Printed.Hot().Text, HotSideName(Bar.Axis, PrintedEnd), Bar.HotSide(),
                         Bar.Reversed());
}

}  // namespace

void CheckPlan(const TPlan& Plan) {
  if (Plan.Bar == TBarSource::Colors && Plan.BarColors.size() < 2) {
    throw EBadPlan("BarColors", "a bar of colours needs at least two, hottest first");
  }
  if (Plan.Bar == TBarSource::Colors && Plan.Range == TSource::Read) {
    throw EBadPlan("Range", "a bar of colours has no numbers printed beside it: give its top and bottom");
  }
  if (Plan.Range != TSource::Read && !(std::isfinite(Plan.Top) && std::isfinite(Plan.Bottom))) {
    throw EBadPlan("Top", "the top and bottom must be finite numbers");
  }
}

namespace {

// The bar of one picture and its range: the colours given, the box cut, or
// the bar found on it; the range given, assumed, or read beside the bar.
void ResolveBar(const TPixelView& Picture, const TPlan& Plan, TPictureReading& Result) {
  TBarUsed& Bar = Result.Bar;
  Bar.Source = Plan.Bar;
  Result.Top = Plan.Top;
  Result.Bottom = Plan.Bottom;
  Result.RangeSource = Plan.Range;
  if (Plan.Bar == TBarSource::Colors) {
    Bar = BarOfColors(Plan.BarColors);
    return;
  }
  // The finder and the range reader search one plane of the picture, made
  // when the first of them needs it; the tests of a given box read only its
  // part of the picture, so that a box and a range given cost no plane of
  // the picture's size.
  std::optional<TPlane> Searched;
  const auto Plane = [&]() -> const TPlane& {
    if (!Searched) Searched.emplace(PlaneOf(Picture));
    return *Searched;
  };
  const bool Found = Plan.Bar == TBarSource::Found;
  Bar.Box = Found ? FindBarOrFail(Plane(), Plan.Range == TSource::Read).Box : Plan.BarBox;
  Bar.Axis = AxisOf(Bar.Box);
  // A given box must hold a bar, as a found one does, unless the caller says
  // that it does.
  std::optional<TBarCheck> Checked;
  if (Plan.Bar == TBarSource::Box) Checked = CheckGivenBar(Picture, Bar.Box);
  Bar.HotEnd = HotEndOf(Bar.Axis, Plan.Reversed.value_or(false));
  Bar.HotEndSource = Plan.Reversed ? TSource::Given : TSource::Default;
  const auto Cut = [&] { static_cast<TBar&>(Bar) = CutPlacedBar(Picture, Bar, Checked); };
  // An unchecked box is cut first, for the cut checks it is on the picture;
  // a given box's hot end does not move.
  if (Plan.Bar == TBarSource::Cut) Cut();
  if (Plan.Range == TSource::Read) {
    Result.Printed = ReadRangeOrFail(Plane(), Bar.Box, std::nullopt);
    if (!Found) CheckHotEnd(Bar, *Result.Printed);
    Bar.HotEnd = Result.Printed->HotEnd;
    Bar.HotEndSource = TSource::Read;
    Result.PrintedUnit = ResolvePrintedUnit(Plane(), Bar.Box, *Result.Printed, Plan.PrintedUnit);
    Result.Top = InRunUnit(Result.Printed->Hot().Value, Result.PrintedUnit->Unit, Plan.Fahrenheit);
    Result.Bottom = InRunUnit(Result.Printed->Cold().Value, Result.PrintedUnit->Unit, Plan.Fahrenheit);
  }
  if (Plan.Bar != TBarSource::Cut) Cut();
}

void ReadPoints(const TPictureInHand& Picture, const TBarMatcher& Matcher, const TPlan& Plan,
                TPictureReading& Result) {
  const int Width = Picture.Pixels.Width(), Height = Picture.Pixels.Height();
  for (std::size_t Index = 0; Index < Plan.Points.size(); ++Index) {
    const TPlanPoint& Point = Plan.Points[Index];
    if (Point.X < 0 || Point.Y < 0 || Point.X >= Width || Point.Y >= Height) {
      throw EPointOffPicture(static_cast<int>(Index), Width, Height);
    }
    TPointReading Read;
    Read.Point = Point;
    Read.Color = Picture.Pixels.Pixel(Point.X, Point.Y);
    Read.Reading = Matcher.Read(Read.Color);
    Read.InFile = Picture.Holds(Point.X, Point.Y);
    Result.Points.push_back(Read);
  }
}

// Whole: the whole picture's statistics when they are read already.
void ReadRegions(const TPixelView& Picture, TColorValues& Values, const TPlan& Plan, int Threads,
                 const std::optional<TRegionStats>& Whole, TPictureReading& Result) {
  const TPixelBox All{0, 0, Picture.Width(), Picture.Height()};
  for (std::size_t Index = 0; Index < Plan.Regions.size(); ++Index) {
    const TPixelBox Box = Plan.Regions[Index].Box.value_or(All);
    if (!BoxInside(Box, Picture.Width(), Picture.Height())) {
      throw ERegionOffPicture(static_cast<int>(Index), Picture.Width(), Picture.Height());
    }
    Result.Regions.push_back({Box, Box == All && Whole ? *Whole : ReadBoxStats(Values, Picture, Box, Threads)});
  }
}

// The distance, row and flags planes asked for, made for the grid's pass to
// write into.
TOtherPlanes OtherPlanes(const TPictureInHand& Picture, unsigned Planes, TGridPlanes& Grid) {
  const std::size_t Size = static_cast<std::size_t>(Grid.Width) * static_cast<std::size_t>(Grid.Height);
  TOtherPlanes Others;
  if (Planes & PlaneDistance) Others.Distance = (Grid.Distance.resize(Size), Grid.Distance.data());
  if (Planes & PlaneRow) Others.Row = (Grid.Row.resize(Size), Grid.Row.data());
  if (Planes & PlaneFlags) Others.Flags = (Grid.Flags.resize(Size), Grid.Flags.data());
  if (Picture.File != nullptr) {
    Others.WholeRows = Picture.File->WholeRows;
    Others.WholeColumns = Picture.File->WholeColumns;
  }
  return Others;
}

// The caller's pixels as they lie. Their grid and planes take as much
// memory as a raster of them would, and are held to the same cap.
TPixelView ViewOf(const TRgbPixels& Pixels) {
  if (Pixels.Width < 0 || Pixels.Height < 0) throw EBadPlan("Pixels", "the pixels' width and height must not be negative");
  const std::ptrdiff_t Stride = Pixels.Stride == 0 ? std::ptrdiff_t{3} * Pixels.Width : Pixels.Stride;
  if (Stride < std::ptrdiff_t{3} * Pixels.Width) throw EBadPlan("Pixels", "the rows overlap: the stride is below 3 x width");
  if (Pixels.Rgb == nullptr && Pixels.Width > 0 && Pixels.Height > 0) throw EBadPlan("Pixels", "no pixels given");
  TRaster::CheckSize(TPixelFormat::Rgb32, Pixels.Width, Pixels.Height);
  return TPixelView::OfRgbBytes(Pixels.Rgb, Pixels.Width, Pixels.Height, Stride);
}

// The points, regions and planes the plan asks for, against the bar that
// Result holds.
void ReadInHandAgainstBar(const TPlan& Plan, const TPictureInHand& Picture, const TBarMatcher& Matcher,
                          TColorValues& Values, int Threads, TPictureReading& Result) {
  const TPixelView& Pixels = Picture.Pixels;
  Result.Width = Pixels.Width();
  Result.Height = Pixels.Height();
  ReadPoints(Picture, Matcher, Plan, Result);
  // The planes asked for and the whole picture's statistics from one pass
  // (the temperature plane is read for it even when not asked for).
  std::optional<TRegionStats> Whole;
  Result.Grid.Width = Result.Width;
  Result.Grid.Height = Result.Height;
  if (Plan.Planes != 0) {
    const TOtherPlanes Others = OtherPlanes(Picture, Plan.Planes, Result.Grid);
    TGrid Temperature = ReadWholeGrid(Values, Pixels, Threads, &Whole.emplace(), Others);
    if (Plan.Planes & PlaneTemperature) Result.Grid.Temperature.emplace(std::move(Temperature));
  }
  ReadRegions(Pixels, Values, Plan, Threads, Whole, Result);
}

TPictureReading ReadInHand(const TPlan& Plan, const TPictureInHand& Picture, const TReadingContext& Context) {
  CheckPlan(Plan);
  TPictureReading Result;
  const TPixelView& Pixels = Picture.Pixels;
  Result.Width = Pixels.Width();
  Result.Height = Pixels.Height();
  if (Picture.File != nullptr) Result.Warnings = PictureWarnings(*Picture.File);
  if (Pixels.Empty()) throw EEmptyPicture();
  ResolveBar(Pixels, Plan, Result);
  const std::vector<TColor>& Colors = Result.Bar.Colors;
  Result.Anchors = CalibrationAnchors(Colors, Pixels, Result.Top, Result.Bottom, Plan.Calibration);
  const TBarMatcher Matcher(Colors, RowTemperatures(static_cast<int>(Colors.size()), Result.Anchors), Plan.Match);
  const std::shared_ptr<TColorValues> Values = Context.Tables->For(Matcher);
  ReadInHandAgainstBar(Plan, Picture, Matcher, *Values, Context.Threads, Result);
  return Result;
}

}  // namespace

void ReadAgainstBar(const TPlan& Plan, const TLoadedPicture& Picture, const TBarMatcher& Matcher,
                    TColorValues& Values, int Threads, TPictureReading& Result) {
  ReadInHandAgainstBar(Plan, {Picture.Raster, &Picture}, Matcher, Values, Threads, Result);
}

TBarUsed BarOfColors(const std::vector<TColor>& Colors) {
  TBarUsed Bar;
  Bar.Source = TBarSource::Colors;
  Bar.Colors = Colors;
  Bar.RowsCut = static_cast<int>(Colors.size());
  return Bar;
}

TBar CutPlacedBar(const TPixelView& Picture, const TBarUsed& Bar, const std::optional<TBarCheck>& Checked) {
  // A found strip is the bar already; a checked box loses its frame.
  if (Checked) return CutCheckedBar(Picture, Bar.Box, *Checked, Bar.HotEnd);
  return CutBar(Picture, Bar.Box, Bar.HotEnd, Bar.Found() ? TBoxOrigin::Found : TBoxOrigin::Given);
}

std::vector<std::string> PictureWarnings(const TLoadedPicture& Picture) {
  if (!Picture.CutShort()) return {};
  return {"the file ends early: it holds " + DescribeWholeRows(Picture) +
          " whole; the readings of the others are not real"};
}

TPictureReading ReadPicture(const TPlan& Plan, const TLoadedPicture& Picture, const TReadingContext& Context) {
  return ReadInHand(Plan, {Picture.Raster, &Picture}, Context);
}

TPictureReading ReadPicture(const TPlan& Plan, const std::string& File, const TReadingContext& Context) {
  return ReadPicture(Plan, LoadPicture(File), Context);
}

TPictureReading ReadPicture(const TPlan& Plan, const TRgbPixels& Pixels, const TReadingContext& Context) {
  return ReadInHand(Plan, {ViewOf(Pixels), nullptr}, Context);
}

TRegionStats RegionOf(const TGridPlanes& Grid, const TPixelBox& Box) {
  if (!Grid.Temperature) throw EBadPlan("Planes", "a region's statistics need the temperature plane");
  if (!BoxInside(Box, Grid.Width, Grid.Height)) throw ERegionOffPicture(0, Grid.Width, Grid.Height);
  // Counted by value, as the pass counts them: the statistics sort and merge
  // the values, so the order they come in does not change a bit.
  std::vector<TValueCount> Counts;
  Counts.reserve(static_cast<std::size_t>(Box.Width) * static_cast<std::size_t>(Box.Height));
  for (int Y = Box.Y; Y < Box.Y + Box.Height; ++Y) {
    const std::size_t Row = static_cast<std::size_t>(Y) * static_cast<std::size_t>(Grid.Width);
    for (int X = Box.X; X < Box.X + Box.Width; ++X) {
      const std::size_t At = Row + static_cast<std::size_t>(X);
      const bool Far = !Grid.Flags.empty() && (Grid.Flags[At] & FlagFar) != 0;
      Counts.push_back({(*Grid.Temperature)[At], 1, Far});
    }
  }
  return RegionStats(Counts);
}
