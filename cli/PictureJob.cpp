#include "cli/PictureJob.h"

#include <exception>

#include "cli/Found.h"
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

// The bar of one picture and its range: the run's colour map, the box cut
// from it, or the bar found on it; the range given or read beside the bar.
void ResolveBar(const TLoadedPicture& Picture, const TOptions& Options, const TRunContext& Context,
                TPictureResult& Result) {
  TBarUsed& Bar = Result.Bar;
  Result.Top = Options.Top;
  Result.Bottom = Options.Bottom;
  if (!Options.ColorMap.empty()) {
    Bar.FromColorMap = true;
    Bar.Cut.Colors = Context.ColorMapColors;
    Bar.Cut.RowsCut = static_cast<int>(Bar.Cut.Colors.size());
    return;
  }
  Bar.Found = Options.BarAuto;
  Bar.Box = Options.BarAuto ? FindBarOrFail(Picture.Raster).Box : *Options.Bar;
  bool Reversed = Options.BarReversed;
  if (Options.RangeAuto) {
    // A bar the user placed keeps the hot end the options give it; a found
    // one takes the end with the larger number.
    std::optional<bool> HotAtStart;
    if (!Options.BarAuto) HotAtStart = IsHorizontal(Bar.Box) == Reversed;
    Result.Printed = ReadRangeOrFail(Picture.Raster, Bar.Box, HotAtStart);
    Reversed = ReversedFor(Bar.Box, Result.Printed->HotAtStart);
    Result.PrintedUnit = ResolvePrintedUnit(Picture.Raster, Bar.Box, *Result.Printed, Options.PrintedUnit);
    Result.Top = InRunUnit(Result.Printed->Hot().Value, Result.PrintedUnit->Unit, Options.Fahrenheit);
    Result.Bottom = InRunUnit(Result.Printed->Cold().Value, Result.PrintedUnit->Unit, Options.Fahrenheit);
  }
  Bar.Reversed = Reversed;
  // A found strip's ends were trimmed by the search; the cut's own trim
  // would take true rows off a bar whose steps are uneven.
  Bar.Cut = Options.BarAuto ? CutBar(Picture.Raster, Bar.Box, Reversed, "--bar auto", false)
                            : CutBar(Picture.Raster, Bar.Box, Reversed, "--bar");
}

void ReadPoints(const TLoadedPicture& Picture, const TBarMatcher& Matcher, const TOptions& Options,
                TPictureResult& Result) {
  const TRowSpan Whole = Picture.WholeRows;
  for (const TPoint& Point : Options.Points) {
    if (Point.X >= Picture.Raster.Width() || Point.Y >= Picture.Raster.Height()) {
      throw EOptionError("--at " + Point.Given + ": the point is not on the picture (" +
                         PictureSize(Picture.Raster) + ")");
    }
    TPointResult Read;
    Read.Point = Point;
    Read.Color = Picture.Raster.Pixel(Point.X, Point.Y);
    Read.Reading = Matcher.Read(Read.Color);
    Read.InFile = Point.Y >= Whole.First && Point.Y < Whole.First + Whole.Count;
    Result.Points.push_back(Read);
  }
}

void ReadRegions(const TLoadedPicture& Picture, TColorValues& Values, const TOptions& Options, int Threads,
                 TPictureResult& Result) {
  std::vector<TOptions::TRegion> Regions = Options.Regions;
  if (Regions.empty() && Options.Points.empty()) {
    Regions.push_back({{0, 0, Picture.Raster.Width(), Picture.Raster.Height()}, "all"});
  }
  for (const TOptions::TRegion& Region : Regions) {
    if (!BoxInside(Region.Box, Picture.Raster.Width(), Picture.Raster.Height())) {
      throw EOptionError("--region " + Region.Given + ": the region is not inside the picture (" +
                         PictureSize(Picture.Raster) + ")");
    }
    Result.Regions.push_back({Region.Given, Region.Box, ReadBoxStats(Values, Picture.Raster, Region.Box, Threads)});
  }
}

// The whole grid, only when a file wants it, and freed once written.
void WriteOutputs(const TLoadedPicture& Picture, TColorValues& Values, const TOutputNames& Outputs,
                  const TOptions& Options, int Threads, TPictureResult& Result) {
  if (Outputs.Grid.empty() && Outputs.Preview.empty()) return;
  const TGrid Grid = ReadWholeGrid(Values, Picture.Raster, Threads);
  const int Width = Picture.Raster.Width(), Height = Picture.Raster.Height();
  if (!Outputs.Grid.empty()) {
    WriteGrid(Outputs.Grid, Grid, Width, Height);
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
  TColorValues Values(Matcher);
  ReadPoints(Picture, Matcher, Options, Result);
  ReadRegions(Picture, Values, Options, Context.PictureThreads, Result);
  WriteOutputs(Picture, Values, Outputs, Options, Context.PictureThreads, Result);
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
    Result.Error = Error.what();
  }
  return Result;
}
