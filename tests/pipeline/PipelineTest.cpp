// The pipeline's one call: a picture in memory reads as its file does, the
// grid's planes agree with one another and with the matcher, and each error
// carries what the faces word it from.
#include "pipeline/Pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string RealPictures = THERMAL_REAL_PICTURES_DIR;

// The picture's pixels as packed R, G, B bytes, Pad bytes after each row.
std::vector<std::uint8_t> RgbBytes(const TRaster& Picture, int Pad) {
  std::vector<std::uint8_t> Bytes;
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      const TColor Color = Picture.Pixel(X, Y);
      Bytes.insert(Bytes.end(), {static_cast<std::uint8_t>(RedOf(Color)), static_cast<std::uint8_t>(GreenOf(Color)),
                                 static_cast<std::uint8_t>(BlueOf(Color))});
    }
    Bytes.insert(Bytes.end(), static_cast<std::size_t>(Pad), 0xAB);
  }
  return Bytes;
}

bool SameBits(const TGrid& A, const TGrid& B) {
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(float)) == 0;
}

// A bar found and its range read off a camera picture, every plane, a point
// and a region.
TPlan CameraPlan() {
  TPlan Plan;
  Plan.Bar = TBarSource::Found;
  Plan.Range = TSource::Read;
  Plan.PrintedUnit = TPrintedUnit::Celsius;
  Plan.Points = {{100, 100}};
  Plan.Regions = {{}, TPlanRegion{TPixelBox{10, 10, 50, 40}}};
  Plan.Planes = PlaneTemperature | PlaneDistance | PlaneRow | PlaneFlags;
  return Plan;
}

// The bar in Box cut as given, its range given.
TPlan CutPlan(const TPixelBox& Box, double Top, double Bottom) {
  TPlan Plan;
  Plan.Bar = TBarSource::Cut;
  Plan.BarBox = Box;
  Plan.Range = TSource::Given;
  Plan.Top = Top;
  Plan.Bottom = Bottom;
  return Plan;
}

// A bar of two colours, white to black, from 40 to 20.
TPlan WhiteToBlackPlan() {
  TPlan Plan;
  Plan.Bar = TBarSource::Colors;
  Plan.BarColors = {RGB(255, 255, 255), RGB(0, 0, 0)};
  Plan.Range = TSource::Given;
  Plan.Top = 40;
  Plan.Bottom = 20;
  return Plan;
}

// A bar placed on a camera picture, a calibration point moving its map: the
// cut and the calibration read the pixels too.
TPlan PlacedPlan() {
  TPlan Plan = CutPlan({57, 225, 126, 7}, 64, 45);
  Plan.Calibration = {{118, 87, 60, "118,87=60"}};
  Plan.Points = {{118, 87}, {10, 200}};
  Plan.Regions = {TPlanRegion{TPixelBox{100, 60, 40, 50}}};
  Plan.Planes = PlaneTemperature | PlaneDistance | PlaneRow | PlaneFlags;
  return Plan;
}

// Pixels in memory are read where they lie, as the file's raster is: every
// number the same to the bit, packed tightly or with padding after each row.
TEST(Pipeline, PixelsInMemoryReadAsTheirFileTightOrStrided) {
  const struct {
    const char* File;
    TPlan Plan;
  } Cases[] = {{"unit_IMG_ROI.bmp", CameraPlan()}, {"flir_i7_ducks.jpg", PlacedPlan()}};
  for (const auto& Case : Cases) {
    const std::string File = RealPictures + "/" + Case.File;
    const TPictureReading FromFile = ReadPicture(Case.Plan, File, TReadingContext{});
    ASSERT_TRUE(FromFile.Grid.Temperature);
    const TLoadedPicture Picture = LoadPicture(File);
    for (const int Pad : {0, 5}) {
      const std::vector<std::uint8_t> Bytes = RgbBytes(Picture.Raster, Pad);
      const TRgbPixels Pixels{Picture.Raster.Width(), Picture.Raster.Height(), Bytes.data(),
                              Pad == 0 ? 0 : 3 * Picture.Raster.Width() + Pad};
      const TPictureReading FromMemory = ReadPicture(Case.Plan, Pixels, TReadingContext{});
      SCOPED_TRACE(std::string(Case.File) + ", pad " + std::to_string(Pad));
      EXPECT_EQ(FromMemory.Bar.Box, FromFile.Bar.Box);
      EXPECT_EQ(FromMemory.Bar.Colors, FromFile.Bar.Colors);
      EXPECT_EQ(FromMemory.Top, FromFile.Top);
      EXPECT_EQ(FromMemory.Bottom, FromFile.Bottom);
      EXPECT_EQ(FromMemory.Anchors, FromFile.Anchors);
      ASSERT_TRUE(FromMemory.Grid.Temperature);
      EXPECT_TRUE(SameBits(*FromMemory.Grid.Temperature, *FromFile.Grid.Temperature));
      EXPECT_EQ(FromMemory.Grid.Distance, FromFile.Grid.Distance);
      EXPECT_EQ(FromMemory.Grid.Row, FromFile.Grid.Row);
      EXPECT_EQ(FromMemory.Grid.Flags, FromFile.Grid.Flags);
      ASSERT_EQ(FromMemory.Regions.size(), FromFile.Regions.size());
      for (std::size_t Index = 0; Index < FromFile.Regions.size(); ++Index) {
        const TRegionStats &Memory = FromMemory.Regions[Index].Stats, &Filed = FromFile.Regions[Index].Stats;
        EXPECT_EQ(std::memcmp(&Memory, &Filed, sizeof Memory), 0) << "region " << Index;
      }
      ASSERT_EQ(FromMemory.Points.size(), FromFile.Points.size());
      for (std::size_t Index = 0; Index < FromFile.Points.size(); ++Index) {
        EXPECT_EQ(FromMemory.Points[Index].Color, FromFile.Points[Index].Color);
        EXPECT_EQ(FromMemory.Points[Index].Reading.Temperature, FromFile.Points[Index].Reading.Temperature);
      }
    }
  }
}

TEST(Pipeline, AFoundBarAndItsRangeReadOffACameraPicture) {
  const TPictureReading FromFile = ReadPicture(CameraPlan(), RealPictures + "/unit_IMG_ROI.bmp", TReadingContext{});
  EXPECT_EQ(FromFile.Bar.HotEndSource, TSource::Read);
  EXPECT_FALSE(FromFile.Bar.Horizontal());
  EXPECT_TRUE(FromFile.Bar.HotAtStart());
  EXPECT_STREQ(FromFile.Bar.HotSide(), "top");
  EXPECT_EQ(FromFile.RangeSource, TSource::Read);
  EXPECT_EQ(FromFile.Top, 63.5);
  EXPECT_EQ(FromFile.Bottom, 21.2);
}

// Whether the system reset the peak of the process's resident memory to
// what it holds now.
bool ResetPeak() {
  std::ofstream Refs("/proc/self/clear_refs");
  return static_cast<bool>(Refs << "5" << std::flush);
}

// The most resident memory the process has held since the peak was last
// reset, in bytes.
std::int64_t PeakBytes() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.rfind("VmHWM:", 0) == 0) return std::stoll(Line.substr(6)) * 1024;
  }
  return 0;
}

// Pixels in memory are not copied into a picture of their own before they
// are read: a read of a picture whose bar is given, its range too, holds
// about its grid (4 bytes a pixel) above what it held before, where a copy
// of the pixels as a raster would add 4 bytes a pixel more. The picture is
// large enough for each of those blocks to be fresh pages from the system,
// above what the allocator keeps for reuse however the tests before freed
// theirs (32 MiB at most), so that each counts in full when written.
TEST(Pipeline, PixelsInMemoryAreNotCopiedWhole) {
  constexpr int Width = 3072, Height = 3072;
  std::vector<std::uint8_t> Bytes(std::size_t{3} * Width * Height);
  for (std::size_t At = 0; At < Bytes.size(); ++At) Bytes[At] = static_cast<std::uint8_t>(At / 3 / Width);
  TPlan Plan = WhiteToBlackPlan();
  Plan.Planes = PlaneTemperature;
  const TRgbPixels Pixels{Width, Height, Bytes.data(), 0};
  if (!ResetPeak()) GTEST_SKIP() << "the system does not reset the peak of resident memory";
  const std::int64_t Before = PeakBytes();
  const TPictureReading Reading = ReadPicture(Plan, Pixels, TReadingContext{});
  const std::int64_t Added = PeakBytes() - Before;
  const std::int64_t PlaneBytes = std::int64_t{4} * Width * Height;
  ASSERT_TRUE(Reading.Grid.Temperature);
  EXPECT_GE(Added, PlaneBytes / 2) << "the grid was not written: the peak measures nothing";
  EXPECT_LT(Added, PlaneBytes + PlaneBytes / 2) << "more than the grid was held";
}

// Every pixel's planes say what the matcher says of its colour, and a pixel
// is flagged not in the file exactly where the file did not hold it; the
// number of pixels without a reading and far is returned.
struct TPlaneCounts {
  int NoReading = 0;
  int Far = 0;
};
TPlaneCounts ExpectPlanesOfTheMatcher(const TPictureReading& Reading, const TLoadedPicture& Picture,
                                      const TPlan& Plan) {
  const TBarMatcher Matcher(Reading.Bar.Colors,
                            RowTemperatures(static_cast<int>(Reading.Bar.Colors.size()), Reading.Anchors),
                            Plan.Match);
  const TGridPlanes& Grid = Reading.Grid;
  TPlaneCounts Counts;
  EXPECT_EQ(Grid.Width, Picture.Raster.Width());
  EXPECT_EQ(Grid.Height, Picture.Raster.Height());
  const std::size_t Size = static_cast<std::size_t>(Grid.Width) * Grid.Height;
  EXPECT_EQ(Grid.Temperature->size(), Size);
  EXPECT_EQ(Grid.Distance.size(), Size);
  EXPECT_EQ(Grid.Row.size(), Size);
  EXPECT_EQ(Grid.Flags.size(), Size);
  if (::testing::Test::HasFailure()) return Counts;
  for (int Y = 0; Y < Grid.Height; ++Y) {
    for (int X = 0; X < Grid.Width; ++X) {
      const std::size_t At = static_cast<std::size_t>(Y) * Grid.Width + X;
      const TReading Read = Matcher.Read(Picture.Raster.Pixel(X, Y));
      const auto Where = [&] { return std::to_string(X) + "," + std::to_string(Y); };
      EXPECT_EQ(Grid.Row[At], Read.Row) << Where();
      EXPECT_EQ(Grid.Distance[At], static_cast<float>(Read.Distance)) << Where();
      EXPECT_EQ((Grid.Flags[At] & FlagNoReading) != 0, Read.NoReading) << Where();
      EXPECT_EQ((Grid.Flags[At] & FlagFar) != 0, Read.Far) << Where();
      EXPECT_EQ(std::isnan((*Grid.Temperature)[At]), Read.NoReading) << Where();
      EXPECT_EQ((Grid.Flags[At] & FlagNotInFile) != 0, !Picture.Holds(X, Y)) << Where();
      if (::testing::Test::HasFailure()) return Counts;
      Counts.NoReading += Read.NoReading;
      Counts.Far += Read.Far;
    }
  }
  return Counts;
}

// Whichever band read a pixel, and the whole-picture region is the pass's
// statistics.
TEST(Pipeline, ThePlanesAgreeWithTheMatcherPixelByPixel) {
  const TLoadedPicture Picture = LoadPicture(RealPictures + "/flir_i7_ducks.jpg");
  TPlan Plan = CameraPlan();
  Plan.PrintedUnit = TPrintedUnit::None;
  Plan.Match.MaxDistance = 12;  // a JPEG's noise leaves some pixels without a reading
  // In bands on three threads, each with its own colours matched.
  TReadingContext Bands;
  Bands.Threads = 3;
  const TPictureReading Reading = ReadPicture(Plan, Picture, Bands);
  // A horizontal bar, hottest at its right: the end of it.
  EXPECT_TRUE(Reading.Bar.Horizontal());
  EXPECT_FALSE(Reading.Bar.HotAtStart());
  EXPECT_STREQ(Reading.Bar.HotSide(), "right");
  const TGridPlanes& Grid = Reading.Grid;
  const TPlaneCounts Counts = ExpectPlanesOfTheMatcher(Reading, Picture, Plan);
  EXPECT_GT(Counts.NoReading, 0);
  EXPECT_EQ(Reading.Regions[0].Stats.NoReading, Counts.NoReading);
  EXPECT_EQ(Reading.Regions[0].Stats.Far, Counts.Far);
  EXPECT_EQ(Reading.Regions[0].Box, (TPixelBox{0, 0, Grid.Width, Grid.Height}));
  // A region asked for afterwards, from the planes, gives the same numbers
  // as one of the plan.
  for (const TRegionReading& Region : Reading.Regions) {
    const TRegionStats Again = RegionOf(Grid, Region.Box);
    EXPECT_EQ(std::memcmp(&Again, &Region.Stats, sizeof Again), 0) << BoxText(Region.Box);
  }
}

// A thread keeps the colours of a small picture's pass for the next one read
// against the same bar: a pass that asks for the other planes after one that
// asked for temperatures alone must not take their results as known. And a
// file cut short (here rows 30-129 and columns 200-219 held) has the rest of
// its pixels flagged.
TEST(Pipeline, ThePlanesAfterAPassOfTemperaturesAloneAndOfAFileCutShort) {
  TLoadedPicture Picture = LoadPicture(RealPictures + "/unit_IMG_ROI.bmp");  // about 3,000 colours
  Picture.WholeRows = {30, 100};
  Picture.WholeColumns = {200, 20};
  TPlan Plan = CameraPlan();
  Plan.Match.MaxDistance = 6;
  const TReadingContext OneThread;
  for (const unsigned First : {unsigned{PlaneTemperature}, unsigned{PlaneRow}}) {
    SCOPED_TRACE("after a pass of planes " + std::to_string(First));
    Plan.Planes = First;
    ReadPicture(Plan, Picture, OneThread);
    Plan.Planes = PlaneTemperature | PlaneDistance | PlaneRow | PlaneFlags;
    const TPictureReading Reading = ReadPicture(Plan, Picture, OneThread);
    const TPlaneCounts Counts = ExpectPlanesOfTheMatcher(Reading, Picture, Plan);
    EXPECT_GT(Counts.NoReading, 0);
  }
}

TEST(Pipeline, NoPlaneAskedForIsMade) {
  TPlan Plan = WhiteToBlackPlan();
  Plan.Planes = PlaneRow;
  const std::vector<std::uint8_t> Grey(3 * 4 * 2, 128);
  const TPictureReading Reading = ReadPicture(Plan, TRgbPixels{4, 2, Grey.data(), 0}, TReadingContext{});
  EXPECT_FALSE(Reading.Grid.Temperature);
  EXPECT_TRUE(Reading.Grid.Distance.empty());
  EXPECT_TRUE(Reading.Grid.Flags.empty());
  EXPECT_EQ(Reading.Grid.Row, std::vector<std::int32_t>(8, 0));  // 128 is nearer white, the lower row of equals
  EXPECT_TRUE(Reading.Regions.empty());
  EXPECT_EQ(Reading.Bar.Source, TBarSource::Colors);
}

// A small picture in memory: a white-to-black bar of 60 rows at the left,
// grey elsewhere.
struct TBarPicture {
  static constexpr int Width = 40, Height = 70;
  std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(3 * Width * Height, 90);
  TBarPicture() {
    for (int Y = 5; Y < 65; ++Y) {
      for (int X = 2; X < 8; ++X) {
        const auto Level = static_cast<std::uint8_t>(255 - (Y - 5) * 4);
        std::uint8_t* Pixel = &Bytes[3 * (static_cast<std::size_t>(Y) * Width + X)];
        Pixel[0] = Level;
        Pixel[1] = static_cast<std::uint8_t>(Level / 2);
        Pixel[2] = static_cast<std::uint8_t>(255 - Level);
      }
    }
  }
  TRgbPixels Pixels() const { return {Width, Height, Bytes.data(), 0}; }
};

// Its bar cut as given.
TPlan CutPlan() { return CutPlan({2, 5, 6, 60}, 40, 20); }

template <class TError>
TError Raised(const TPlan& Plan, const TRgbPixels& Pixels) {
  try {
    ReadPicture(Plan, Pixels, TReadingContext{});
  } catch (const TError& Error) {
    return Error;
  }
  ADD_FAILURE() << "no error raised";
  throw std::logic_error("no error");
}

TEST(Pipeline, ErrorsCarryWhatWentWrong) {
  const TBarPicture Picture;
  {
    TPlan Plan = CutPlan();
    Plan.Points = {{1, 1}, {40, 3}};
    const EPointOffPicture Error = Raised<EPointOffPicture>(Plan, Picture.Pixels());
    EXPECT_EQ(Error.Index, 1);
    EXPECT_STREQ(Error.what(), "the point is not on the picture (40 x 70)");
  }
  {
    TPlan Plan = CutPlan();
    Plan.Regions = {{}, TPlanRegion{TPixelBox{30, 60, 11, 5}}};
    EXPECT_EQ(Raised<ERegionOffPicture>(Plan, Picture.Pixels()).Index, 1);
  }
  {
    TPlan Plan = CutPlan();
    Plan.Calibration = {{20, 20, 30, ""}, {4, 30, 35, ""}, {21, 20, 31, ""}};
    const ECalibration Error = Raised<ECalibration>(Plan, Picture.Pixels());
    EXPECT_EQ(Error.Kind, ECalibration::TKind::SameRow);
    EXPECT_EQ(Error.First.Point, 0);
    EXPECT_EQ(Error.Second.Point, 2);
  }
  {
    TPlan Plan = CutPlan();
    Plan.Calibration = {{4, 10, 50, ""}};
    const ECalibration Error = Raised<ECalibration>(Plan, Picture.Pixels());
    EXPECT_EQ(Error.Kind, ECalibration::TKind::OutOfOrder);
    EXPECT_EQ(Error.First.Point, TCalibrationEnd::TopEnd);
    EXPECT_EQ(Error.First.Temperature, 40);
    EXPECT_EQ(Error.Second.Point, 0);
  }
  {
    TPlan Plan = CutPlan();
    Plan.Bar = TBarSource::Box;
    Plan.BarBox = {10, 5, 20, 60};  // grey: no bar in it
    const ENotABar Error = Raised<ENotABar>(Plan, Picture.Pixels());
    EXPECT_EQ(Error.Box, Plan.BarBox);
    EXPECT_FALSE(Error.Failed.empty());
  }
  {
    TPlan Plan = CutPlan();
    Plan.BarBox = {35, 5, 6, 60};
    const EUnfitBarBox Error = Raised<EUnfitBarBox>(Plan, Picture.Pixels());
    EXPECT_EQ(Error.Why, EUnfitBarBox::TWhy::NotInside);
    EXPECT_EQ(Error.Box, Plan.BarBox);
    EXPECT_FALSE(Error.Found);
  }
  {
    TPlan Plan = CutPlan();
    Plan.Bar = TBarSource::Found;
    const std::vector<std::uint8_t> Grey(3 * 60 * 60, 90);
    Raised<ENoBarFound>(Plan, TRgbPixels{60, 60, Grey.data(), 0});
  }
  {
    const std::vector<std::uint8_t> None;
    Raised<EEmptyPicture>(CutPlan(), TRgbPixels{0, 0, None.data(), 0});
  }
}

TEST(Pipeline, APlanThatCannotHoldIsRefusedNamingItsField) {
  const TBarPicture Picture;
  const struct {
    std::function<void(TPlan&)> Change;
    std::string Field;
  } Cases[] = {
      {[](TPlan& Plan) { Plan.Bar = TBarSource::Colors, Plan.BarColors = {RGB(1, 2, 3)}; }, "BarColors"},
      {[](TPlan& Plan) {
         Plan.Bar = TBarSource::Colors, Plan.BarColors = {0, 0xFFFFFF}, Plan.Range = TSource::Read;
       },
       "Range"},
      {[](TPlan& Plan) { Plan.Top = std::nan(""); }, "Top"},
  };
  for (const auto& Case : Cases) {
    TPlan Plan = CutPlan();
    Case.Change(Plan);
    EXPECT_EQ(Raised<EBadPlan>(Plan, Picture.Pixels()).Parameter, Case.Field);
  }
  TRgbPixels Overlapping = Picture.Pixels();
  Overlapping.Stride = 3 * TBarPicture::Width - 1;
  EXPECT_EQ(Raised<EBadPlan>(CutPlan(), Overlapping).Parameter, "Pixels");
}

}  // namespace
