#include "cli/PictureJob.h"

#include <exception>

#include "cli/Found.h"
#include "cli/ReaderMessages.h"
#include "readings/Calibration.h"
#include "readings/Grid.h"
#include "readings/OptionError.h"
#include "readings/Picture.h"
#include "outputs/GridFiles.h"
#include "outputs/Preview.h"

namespace {

std::string PictureSize(const TRaster& Raster) {
  return std::to_string(Raster.Width()) + " x " + std::to_string(Raster.Height());
}

// A box the user placed keeps the hot end the options give it: numbers
// printed the other way round are either a bar that runs the other way or a
// misread, and only the user can tell which.
void CheckHotEnd(const TPixelBox& Box, bool Reversed, bool BarReversed, const TBarRange& Printed) {
  const bool PrintedReversed = ReversedFor(Box, Printed.HotAtStart);
  if (PrintedReversed == Reversed) return;
  throw EOptionError("--bar " + BoxText(Box) + ": the larger number printed beside the bar (\"" + Printed.Hot().Text +
                     "\") is at its " + HotEndName(Box, PrintedReversed) + ", but the options put the hot end at the " +
                     HotEndName(Box, Reversed) + ": " + (BarReversed ? "leave out" : "give") +
                     " --bar-reversed if the bar is hottest at its " + HotEndName(Box, PrintedReversed) +
                     ", or give --top and --bottom");
}

// The bar of one picture and its range: the run's colour map, the box cut
// from it, or the bar found on it; the range given, the window's default, or
// read beside the bar.
void ResolveBar(const TLoadedPicture& Picture, const TOptions& Options, const TRunContext& Context,
                TPictureResult& Result) {
  TBarUsed& Bar = Result.Bar;
  Result.Top = Options.Top;
  Result.Bottom = Options.Bottom;
  Result.RangeSource = Options.RangeSource;
  if (!Options.ColorMap.empty()) {
    Bar.FromColorMap = true;
    Bar.Cut.Colors = Context.ColorMapColors;
    Bar.Cut.RowsCut = static_cast<int>(Bar.Cut.Colors.size());
    return;
  }
  Bar.Found = Options.BarAuto;
  Bar.Box = Options.BarAuto ? FindBarOrFail(Picture.Raster, Options.RangeSource == TSource::Read).Box : *Options.Bar;
  // A given box must hold a bar, as a found one does, unless the user says
  // that it does.
  std::optional<TBarCheck> Checked;
  if (!Options.BarAuto && !Options.BarUnchecked) Checked = CheckGivenBar(Picture.Raster, Bar.Box, "--bar");
  bool Reversed = Options.BarReversed;
  Bar.HotEnd = Options.BarReversed ? TSource::Given : TSource::Default;
  // An unchecked box is cut first, for the cut checks it is on the picture;
  // a given box's hot end does not move.
  if (!Options.BarAuto && !Checked) Bar.Cut = CutBar(Picture.Raster, Bar.Box, Reversed, "--bar");
  if (Options.RangeSource == TSource::Read) {
    Result.Printed = ReadRangeOrFail(Picture.Raster, Bar.Box, std::nullopt);
    if (!Options.BarAuto) CheckHotEnd(Bar.Box, Reversed, Options.BarReversed, *Result.Printed);
    Reversed = ReversedFor(Bar.Box, Result.Printed->HotAtStart);
    Bar.HotEnd = TSource::Read;
    Result.PrintedUnit = ResolvePrintedUnit(Picture.Raster, Bar.Box, *Result.Printed, Options.PrintedUnit);
    Result.Top = InRunUnit(Result.Printed->Hot().Value, Result.PrintedUnit->Unit, Options.Fahrenheit);
    Result.Bottom = InRunUnit(Result.Printed->Cold().Value, Result.PrintedUnit->Unit, Options.Fahrenheit);
  }
  Bar.Reversed = Reversed;
  // A found strip is the bar already; a checked box loses its frame.
  if (Checked) {
    Bar.Cut = CutCheckedBar(Picture.Raster, Bar.Box, *Checked, Reversed, "--bar");
  } else if (Options.BarAuto) {
    Bar.Cut = CutBar(Picture.Raster, Bar.Box, Reversed, "--bar auto");
  }
}

void ReadPoints(const TLoadedPicture& Picture, const TBarMatcher& Matcher, const TOptions& Options,
                TPictureResult& Result) {
  for (const TPoint& Point : Options.Points) {
    if (Point.X >= Picture.Raster.Width() || Point.Y >= Picture.Raster.Height()) {
      throw EOptionError("--at " + Point.Given + ": the point is not on the picture (" +
                         PictureSize(Picture.Raster) + ")");
    }
    TPointResult Read;
    Read.Point = Point;
    Read.Color = Picture.Raster.Pixel(Point.X, Point.Y);
    Read.Reading = Matcher.Read(Read.Color);
    Read.InFile = Picture.Holds(Point.X, Point.Y);
    Result.Points.push_back(Read);
  }
}

// Whole: the whole picture's statistics when they are read already.
void ReadRegions(const TLoadedPicture& Picture, TColorValues& Values, const TOptions& Options, int Threads,
                 const std::optional<TRegionStats>& Whole, TPictureResult& Result) {
  std::vector<TOptions::TRegion> Regions = Options.Regions;
  if (Regions.empty() && Options.Points.empty()) {
    Regions.push_back({{0, 0, Picture.Raster.Width(), Picture.Raster.Height()}, "all"});
  }
  for (const TOptions::TRegion& Region : Regions) {
    if (!BoxInside(Region.Box, Picture.Raster.Width(), Picture.Raster.Height())) {
      throw EOptionError("--region " + Region.Given + ": the region is not inside the picture (" +
                         PictureSize(Picture.Raster) + ")");
    }
    const bool All = Region.Box.X == 0 && Region.Box.Y == 0 && Region.Box.Width == Picture.Raster.Width() &&
                     Region.Box.Height == Picture.Raster.Height();
    Result.Regions.push_back({Region.Given, Region.Box,
                              All && Whole ? *Whole : ReadBoxStats(Values, Picture.Raster, Region.Box, Threads)});
  }
}

void WriteOutputs(const TLoadedPicture& Picture, const TGrid& Grid, const TOutputNames& Outputs,
                  const TOptions& Options, int Threads, TPictureResult& Result) {
  const int Width = Picture.Raster.Width(), Height = Picture.Raster.Height();
  if (!Outputs.Grid.empty()) {
    WriteGrid(Outputs.Grid, Grid, Width, Height, Threads);
    Result.GridPath = Outputs.Grid;
  }
  if (!Outputs.Preview.empty()) {
    // The legend spans the bar's ends, which calibration points may have moved.
    WritePreviewPng(Outputs.Preview, Picture.Raster, Grid, Width, Height, Result.Anchors.back().Temperature,
                    Result.Anchors.front().Temperature, Options.Unit());
    Result.PreviewPath = Outputs.Preview;
  }
}

void Read(const std::string& File, const TOutputNames& Outputs, const TOptions& Options, const TRunContext& Context,
          TPictureResult& Result) {
  const TLoadedPicture Picture = LoadPicture(File);
  Result.Width = Picture.Raster.Width();
  Result.Height = Picture.Raster.Height();
  if (Picture.CutShort()) {
    Result.Warnings.push_back("the file ends early: it holds " + DescribeWholeRows(Picture) +
                              " whole; the readings of the others are not real");
  }
  if (Picture.Raster.Empty()) throw EOptionError("the picture is empty (0 x 0)");
  ResolveBar(Picture, Options, Context, Result);
  const std::vector<TColor>& Colors = Result.Bar.Cut.Colors;
  Result.Anchors = CalibrationAnchors(Colors, Picture.Raster, Result.Top, Result.Bottom, Options.Calibration);
  const TBarMatcher Matcher(Colors, RowTemperatures(static_cast<int>(Colors.size()), Result.Anchors),
                            Options.Match);
  TColorValues& Values = *Context.Tables->For(Matcher);
  ReadPoints(Picture, Matcher, Options, Result);
  // The whole grid only when a file wants it, with the whole picture's
  // statistics from the same pass, and freed once written.
  std::optional<TGrid> Grid;
  std::optional<TRegionStats> Whole;
  if (!Outputs.Grid.empty() || !Outputs.Preview.empty()) {
    Grid.emplace(ReadWholeGrid(Values, Picture.Raster, Context.PictureThreads, &Whole.emplace()));
  }
  ReadRegions(Picture, Values, Options, Context.PictureThreads, Whole, Result);
  if (Grid) WriteOutputs(Picture, *Grid, Outputs, Options, Context.PictureThreads, Result);
}

}  // namespace

TPictureResult ReadPictureJob(const std::string& File, const TOutputNames& Outputs, const TOptions& Options,
                              const TRunContext& Context) {
  TPictureResult Result;
  Result.File = File;
  try {
    Read(File, Outputs, Options, Context, Result);
    Result.Ok = true;
  } catch (const std::exception& Error) {
    Result.Error = ReaderMessage(Error, File);
  }
  return Result;
}
