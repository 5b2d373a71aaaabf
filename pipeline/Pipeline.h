#pragma once

// One picture's reading, whichever face asks for it (thermal-grid, the
// Python module): a plan says where the bar and its range come from and what
// to compute; ReadPicture applies it to a picture, a file or pixels in
// memory, and returns everything read, or raises what stopped it
// (pipeline/Errors.h, the range reader's ENoPrintedRange, and the picture
// readers' own errors). Nothing here names an option or a parameter of a
// face.
//
// TPlan, field by field:
//   Bar         where the bar's colours come from:
//                 Found     the finder looks for the bar on each picture;
//                 Box       BarBox holds the bar, and must pass the finder's
//                           tests of a bar, whose trim takes its frame off;
//                 Cut       BarBox is cut as given, frame and all, untested;
//                 Colors    BarColors, e.g. a colour map's rows, hottest
//                           first, at least two; the picture holds no bar.
//   BarBox      Box and Cut: the box on the picture.
//   BarColors   Colors: the bar's colours, hottest first.
//   Reversed    a bar on the picture: nothing for the usual hot end (the
//               top of a vertical bar, the right of a horizontal one), or
//               whether the bar is reversed, as given. A range read off the picture puts
//               the hot end where the larger number is, and must agree with
//               a given box's hot end (EHotEndDisagrees).
//   Range       Read: the numbers printed beside the bar's ends (not with
//               Colors); Given: Top and Bottom; Default: Top and Bottom,
//               reported as assumed rather than given.
//   Top, Bottom the temperatures of the bar's hot and cold ends, in the
//               output unit, for a range not read.
//   PrintedUnit the unit of printed numbers that carry none (None: the
//               picture must print one, beside the bar or elsewhere).
//   Fahrenheit  the output unit: °C, or °F when true; printed numbers are
//               converted into it.
//   Calibration temperatures known at picture points, each moving the
//               row-to-temperature map through the bar row its pixel matches.
//   Match       interpolation between rows and the distance limit.
//   Points      the points whose colour, row and temperature are read.
//   Regions     the boxes whose statistics are read; a region without a box
//               is the whole picture.
//   Planes      which of the grid's planes to compute (TGridPlane bits);
//               none for no grid. All planes come from one pass over the
//               picture, with the statistics of the whole picture counted in
//               it as well.
//
// The shared state (TReadingContext) may serve calls on several threads at
// once: its colour tables fill as they go, each safely.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/TColor.h"
#include "pipeline/Errors.h"
#include "pipeline/Found.h"
#include "readings/Bar.h"
#include "readings/Calibration.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/Picture.h"
#include "readings/RowTemperatures.h"
#include "readings/Stats.h"

// Where a fact a reading rests on came from.
enum class TSource {
  Given,    // by the caller
  Read,     // off the picture: printed beside its bar
  Found,    // on the picture by the search
  Default,  // assumed: the usual range, the bar's usual hot end, no distance limit
};

// "given", "read", "found" or "default".
const char* SourceName(TSource Source) noexcept;

enum class TBarSource { Found, Box, Cut, Colors };

// The planes of a grid, as bits of TPlan::Planes.
enum TGridPlane : unsigned {
  PlaneTemperature = 1u << 0,  // float, the temperature, NaN where there is no reading
  PlaneDistance = 1u << 1,     // float, RGB units from the pixel to its nearest bar row's colour
  PlaneRow = 1u << 2,          // int32, that row, 0 at the hot end
  PlaneFlags = 1u << 3,        // uint8, TPixelFlag bits (readings/Grid.h)
};

struct TPlanPoint {
  int X = 0;
  int Y = 0;
};

struct TPlanRegion {
  std::optional<TPixelBox> Box;  // nothing: the whole picture
};

struct TPlan {
  TBarSource Bar = TBarSource::Found;
  TPixelBox BarBox;
  std::vector<TColor> BarColors;
  std::optional<bool> Reversed;

  TSource Range = TSource::Read;
  double Top = 0;
  double Bottom = 0;
  TPrintedUnit PrintedUnit = TPrintedUnit::None;
  bool Fahrenheit = false;

  std::vector<TCalibrationPoint> Calibration;
  TMatchOptions Match;

  std::vector<TPlanPoint> Points;
  std::vector<TPlanRegion> Regions;
  unsigned Planes = 0;
};

// Pixels in memory: Height rows of Width pixels, each 3 bytes R, G, B, rows
// Stride bytes apart (3 * Width when packed tightly). Read in place during
// the call only, never copied whole nor kept: the finder's plane, the bar's
// cut and the grid's pass read them where they lie, as they read a decoded
// file's raster.
struct TRgbPixels {
  int Width = 0;
  int Height = 0;
  const std::uint8_t* Rgb = nullptr;
  std::ptrdiff_t Stride = 0;  // 0: 3 * Width
};

// What the calls of a batch share: the threads one picture's grid and
// statistics are read on, and the colour tables of the bars met so far (the
// pictures of one camera share their bar, and each colour is matched once).
struct TReadingContext {
  int Threads = 1;
  std::shared_ptr<TColorTables> Tables = std::make_shared<TColorTables>();
};

// The bar a picture was read with (Found, Box, Cut: its box is the strip
// found or the box given), and where it and its hot end came from.
struct TBarUsed : TBar {
  TBarSource Source = TBarSource::Found;
  // Read: the printed numbers put it there (or agreed with a box's);
  // given: Reversed given; default: the top, or the right.
  TSource HotEndSource = TSource::Default;
  bool FromColorMap() const noexcept { return Source == TBarSource::Colors; }
  bool Found() const noexcept { return Source == TBarSource::Found; }
};

struct TPointReading {
  TPlanPoint Point;
  TColor Color = 0;
  TReading Reading;
  bool InFile = true;  // on a row or column the file held whole
};

struct TRegionReading {
  TPixelBox Box;  // the whole picture's for a region without one
  TRegionStats Stats;
};

// A picture's grid: one value per pixel in each plane asked for, row-major,
// Width x Height; the planes not asked for are empty.
struct TGridPlanes {
  int Width = 0;
  int Height = 0;
  std::optional<TGrid> Temperature;
  std::vector<float> Distance;
  std::vector<std::int32_t> Row;
  std::vector<std::uint8_t> Flags;
};

struct TPictureReading {
  int Width = 0;
  int Height = 0;
  TBarUsed Bar;
  double Top = 0;  // the range the bar was read with, in the output unit
  double Bottom = 0;
  TSource RangeSource = TSource::Given;
  std::optional<TBarRange> Printed;      // a range read: what was read, as printed
  std::optional<TUnitUsed> PrintedUnit;  // a range read: the unit of what was read
  std::vector<TAnchor> Anchors;          // the row-to-temperature map's, hot end first
  std::vector<std::string> Warnings;
  std::vector<TPointReading> Points;     // one per TPlan::Points, in order
  std::vector<TRegionReading> Regions;   // one per TPlan::Regions, in order
  TGridPlanes Grid;
};

// EBadPlan for a plan that does not hold together, whatever the picture:
// fewer than two colours for a bar of colours, a range to read beside one,
// a range given that is not finite. ReadPicture checks its plan so.
void CheckPlan(const TPlan& Plan);

// The pieces of the bar's resolution that a face reading frame after frame
// (thermal-grid's videos) shares with ReadPicture:
// a bar of given colours, hottest first, as the Colors plan uses it;
TBarUsed BarOfColors(const std::vector<TColor>& Colors);
// and the bar at its placed box (Bar's Box, Source and HotEnd) cut: a
// checked box's strip without its frame, any other box (found, or given
// unchecked) whole.
TBar CutPlacedBar(const TPixelView& Picture, const TBarUsed& Bar, const std::optional<TBarCheck>& Checked);

// ReadPicture's last step, for a face that settles the bar and its range
// itself (a video's frames, pipeline/Frames.h): Result holds the bar, the
// range and the anchors, Matcher reads against them and Values is a table of
// Matcher's bar; the points, regions and planes the plan asks for are read
// into Result, on Threads threads.
void ReadAgainstBar(const TPlan& Plan, const TLoadedPicture& Picture, const TBarMatcher& Matcher,
                    TColorValues& Values, int Threads, TPictureReading& Result);

// What a reading of the picture warns of before anything is read: a file
// cut short. ReadPicture's warnings begin with these.
std::vector<std::string> PictureWarnings(const TLoadedPicture& Picture);

// The reading of a picture already loaded (LoadPicture), which stays the
// caller's.
TPictureReading ReadPicture(const TPlan& Plan, const TLoadedPicture& Picture, const TReadingContext& Context);
// A picture file, as LoadPicture reads it.
TPictureReading ReadPicture(const TPlan& Plan, const std::string& File, const TReadingContext& Context);
// Pixels in memory.
TPictureReading ReadPicture(const TPlan& Plan, const TRgbPixels& Pixels, const TReadingContext& Context);

// The statistics of Box (on the grid) from a reading's planes, the same
// numbers, bit for bit, as a region of the plan gives: for regions asked for
// after the reading. It needs the temperature plane (EBadPlan "Planes"
// without it), and a box on the grid (ERegionOffPicture, index 0, for one
// off it); the far readings are counted from the flags plane, and are 0
// without it.
TRegionStats RegionOf(const TGridPlanes& Grid, const TPixelBox& Box);
