#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "cli/Found.h"
#include "cli/Options.h"
#include "cli/OutputNames.h"
#include "pipeline/Pipeline.h"
#include "readings/Bar.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/RowTemperatures.h"
#include "readings/Stats.h"

// What the whole run shares, read-only once the jobs start.
struct TRunContext {
  std::vector<TColor> ColorMapColors;  // with --colormap: its rows, hottest first
  // The threads each picture's grid and statistics are read on: the jobs
  // that fewer pictures than jobs leave idle.
  int PictureThreads = 1;
  // Each bar's colours as matched so far, for the pictures that share it.
  std::shared_ptr<TColorTables> Tables = std::make_shared<TColorTables>();

  TReadingContext Reading() const { return {PictureThreads, Tables}; }
};

struct TPointResult {
  TPoint Point;
  TColor Color = 0;
  TReading Reading;
  bool InFile = true;  // on a row the file held whole
};

struct TRegionResult {
  std::string Given;  // as written, or "all" for the whole picture
  TPixelBox Box;
  TRegionStats Stats;
};

// Everything read off one picture, or why it could not be.
struct TPictureResult {
  std::string File;
  bool Ok = false;
  std::string Error;  // the reader's or the option's message
  int Width = 0;
  int Height = 0;
  TBarUsed Bar;
  double Top = 0;  // the range the bar was read with, in the run's unit
  double Bottom = 0;
  TSource RangeSource = TSource::Given;
  std::optional<TBarRange> Printed;  // a range read: what was read, as printed
  std::optional<TUnitUsed> PrintedUnit;  // a range read: the unit of what was read
  std::vector<TAnchor> Anchors;  // the row-to-temperature map's
  std::vector<std::string> Warnings;
  std::vector<TPointResult> Points;
  std::vector<TRegionResult> Regions;
  std::string GridPath;
  std::string PreviewPath;
};

// The plan the options make for each picture (pipeline/Pipeline.h): with
// WantGrid, the temperature plane for the grid and the preview.
TPlan PlanOf(const TOptions& Options, const TRunContext& Context, bool WantGrid);

// The core's points and regions with the options' own texts for them, the
// whole picture's region named "all".
void TakePointsAndRegions(const TPictureReading& Reading, const TOptions& Options, std::vector<TPointResult>& Points,
                          std::vector<TRegionResult>& Regions);

// Reads one picture as the options say, through the pipeline, and writes its
// outputs. Every failure of it ends up in the result, in the command line's
// words: this is the edge of one picture's work, and the batch goes on.
TPictureResult ReadPictureJob(const std::string& File, const TOutputNames& Outputs, const TOptions& Options,
                              const TRunContext& Context);
