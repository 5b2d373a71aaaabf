/*
 * Turns one picture file into a TPictureResult. ReadPictureJob runs Read inside a try block; Read
 * loads the picture, has PlanOf turn the options into a plan, gets the reading from the pipeline,
 * moves it into the result and then writes the grid and preview. The result is filled step by
 * step, so a failure keeps whatever was stored before it. PlanOf and TakePointsAndRegions, which
 * the video job also uses, must agree on the order of points and regions, since they are matched
 * by index alone.
 */
#include "cli/PictureJob.h"

#include <exception>

#include "cli/OptionMessages.h"
#include "outputs/GridFiles.h"
#include "outputs/Preview.h"
#include "pipeline/ReaderMessages.h"
#include "readings/Picture.h"

namespace {

// What the core read, with the options' own texts for the points and regions.
void TakeReading(TPictureReading&& Reading, const TOptions& Options, TPictureResult& Result) {
  Result.Bar = std::move(Reading.Bar);
  Result.Top = Reading.Top;
  Result.Bottom = Reading.Bottom;
  Result.RangeSource = Reading.RangeSource;
  Result.Printed = std::move(Reading.Printed);
  Result.PrintedUnit = std::move(Reading.PrintedUnit);
  Result.Anchors = std::move(Reading.Anchors);
  // Replaces the warnings Read stored before the reading; those stay only when the reading throws.
  Result.Warnings = std::move(Reading.Warnings);
  // The moves above leave Reading's points and regions untouched, so they can still be read here.
  TakePointsAndRegions(Reading, Options, Result.Points, Result.Regions);
}

// Must run after TakeReading: the preview takes the first and last of Result.Anchors, which must
// not be empty. Each path is recorded only after its writer returns, so a throw leaves that path
// empty.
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
  // The whole grid only when a file wants it, and freed once written.
  const bool WantGrid = !Outputs.Grid.empty() || !Outputs.Preview.empty();
  const TPlan Plan = PlanOf(Options, Context, WantGrid);
  // A warning stands even where the picture then fails.
  Result.Warnings = PictureWarnings(Picture);
  TPictureReading Reading = ReadPicture(Plan, Picture, Context.Reading());
  std::optional<TGrid> Grid = std::move(Reading.Grid.Temperature);
  TakeReading(std::move(Reading), Options, Result);
  // Without WantGrid the plan asks for no temperature plane, and with no grid there is nothing to
  // write.
  if (Grid) WriteOutputs(Picture, *Grid, Outputs, Options, Context.PictureThreads, Result);
}

}  // namespace

TPlan PlanOf(const TOptions& Options, const TRunContext& Context, bool WantGrid) {
  TPlan Plan;
  if (!Options.ColorMap.empty()) {
    Plan.Bar = TBarSource::Colors;
    Plan.BarColors = Context.ColorMapColors;
  } else if (Options.BarAuto) {
    Plan.Bar = TBarSource::Found;
  } else {
    Plan.Bar = Options.BarUnchecked ? TBarSource::Cut : TBarSource::Box;
    // With neither a colour map nor an automatic bar, Options.Bar must hold a box: it is
    // dereferenced unchecked.
    Plan.BarBox = *Options.Bar;
  }
  if (Options.BarReversed) Plan.Reversed = true;
  Plan.Range = Options.RangeSource;
  Plan.Top = Options.Top;
  Plan.Bottom = Options.Bottom;
  Plan.PrintedUnit = Options.PrintedUnit;
  Plan.Fahrenheit = Options.Fahrenheit;
  Plan.Calibration = Options.Calibration;
  Plan.Match = Options.Match;
  // Points and regions keep the options' order, because results and error messages find their
  // option text by index.
  for (const TPoint& Point : Options.Points) Plan.Points.push_back({Point.X, Point.Y});
  for (const TOptions::TRegion& Region : Options.Regions) Plan.Regions.push_back({Region.Box});
  // Without --at and --region, the whole picture's statistics.
  if (Options.Regions.empty() && Options.Points.empty()) Plan.Regions.push_back({});
  if (WantGrid) Plan.Planes = PlaneTemperature;
  return Plan;
}

void TakePointsAndRegions(const TPictureReading& Reading, const TOptions& Options, std::vector<TPointResult>& Points,
                          std::vector<TRegionResult>& Regions) {
  // The same test as in PlanOf: the region added there has no entry in Options.Regions, so
  // indexing for its text would run past the end.
  const bool WholePicture = Options.Regions.empty() && Options.Points.empty();
  for (std::size_t Index = 0; Index < Reading.Points.size(); ++Index) {
    const TPointReading& Point = Reading.Points[Index];
    Points.push_back({Options.Points[Index], Point.Color, Point.Reading, Point.InFile});
  }
  for (std::size_t Index = 0; Index < Reading.Regions.size(); ++Index) {
    const TRegionReading& Region = Reading.Regions[Index];
    Regions.push_back({WholePicture ? "all" : Options.Regions[Index].Given, Region.Box, Region.Stats});
  }
}

TPictureResult ReadPictureJob(const std::string& File, const TOutputNames& Outputs, const TOptions& Options,
                              const TRunContext& Context) {
  TPictureResult Result;
  Result.File = File;
  try {
    Read(File, Outputs, Options, Context, Result);
    // Set last, so a failed write of the grid or preview also leaves Ok false, even though the
    // reading is already in the result.
    Result.Ok = true;
  } catch (const std::exception& Error) {
    // The pointer form of dynamic_cast gives null on a mismatch, so this only picks the wording:
    // by the options for these two types, by the file for the others.
    const bool Core = dynamic_cast<const TReadingError*>(&Error) || dynamic_cast<const ENoPrintedRange*>(&Error);
    Result.Error = Core ? OptionMessage(Error, Options) : ReaderMessage(Error, File);
  }
  return Result;
}
