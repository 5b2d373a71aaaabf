// The colour tables: shared by threads and by the pictures of one bar, and
// every value in them what the full scan of the bar gives.
#include "readings/Grid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "readings/RowTemperatures.h"
#include "support/ThermalScene.h"

namespace {

std::vector<double> Linear(int Rows) { return RowTemperatures(Rows, {{0, 37}, {Rows - 1, 24}}); }

TBarMatcher MatcherOf(const std::vector<TColor>& Colors, TMatchOptions Options = {}) {
  return TBarMatcher(Colors, Linear(static_cast<int>(Colors.size())), Options);
}

void Put(TRaster& Picture, int X, int Y, TColor Color) {
  const std::uint32_t Word = OpaqueArgbFromColor(Color);
  std::memcpy(Picture.Line(Y) + 4 * X, &Word, 4);
}

// Noise around the bar's colours, as a JPEG's pixels lie around its rows,
// and some colours anywhere, Seed choosing which.
TRaster NoisyPicture(const std::vector<TColor>& Bar, int Width, int Height, unsigned Seed) {
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  std::mt19937 Random(Seed);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const TColor Row = Bar[Random() % Bar.size()];
      const auto Near = [&](int Channel) { return std::clamp(Channel + static_cast<int>(Random() % 9) - 4, 0, 255); };
      const TColor Noisy = RGB(Near(RedOf(Row)), Near(GreenOf(Row)), Near(BlueOf(Row)));
      Put(Picture, X, Y, X % 13 == 0 ? static_cast<TColor>(Random() & 0xFFFFFF) : Noisy);
    }
  }
  return Picture;
}

// Every pixel's value against the matcher's own reading of its colour.
void ExpectFullScan(const TBarMatcher& Matcher, const TRaster& Picture, const float* Grid) {
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      const float Full = static_cast<float>(Matcher.Read(Picture.Pixel(X, Y)).Temperature);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(Grid[static_cast<std::size_t>(Y) * Picture.Width() + X]),
                std::bit_cast<std::uint32_t>(Full))
          << X << "," << Y;
    }
  }
}

// Statistics counted by colour against those of the values listed one by
// one: equal, the sums to rounding.
void ExpectSameStats(const TRegionStats& Counted, const TRegionStats& Listed) {
  EXPECT_EQ(Counted.Count, Listed.Count);
  EXPECT_EQ(Counted.NoReading, Listed.NoReading);
  EXPECT_EQ(Counted.Min, Listed.Min);
  EXPECT_EQ(Counted.Max, Listed.Max);
  EXPECT_EQ(Counted.Median, Listed.Median);
  EXPECT_NEAR(Counted.Mean, Listed.Mean, 1e-9);
  EXPECT_NEAR(Counted.StandardDeviation, Listed.StandardDeviation, 1e-9);
}

// A picture of noise: every pixel its own colour nearly, far more colours
// than the table starts with, so that it grows many times over.
TRaster NoisePicture(int Width, int Height) {
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  std::mt19937 Random(11);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      // Runs of equal colours too, for the shortcut past the table.
      const std::uint32_t Word = X % 7 == 3 ? 0xFF000000u | (Random() & 0xFFFFFF) : 0xFF123456u;
      std::memcpy(Picture.Line(Y) + 4 * X, &Word, 4);
      if (X % 7 != 3 && X % 3 == 0) {
        const std::uint32_t Other = 0xFF000000u | (Random() & 0xFFFFFF);
        std::memcpy(Picture.Line(Y) + 4 * X, &Other, 4);
      }
    }
  }
  return Picture;
}

TEST(Grid, EachColourMatchedOnceGivesExactlyWhatTheFullScanGives) {
  for (const bool Interpolate : {false, true}) {
    TMatchOptions Options;
    Options.Interpolate = Interpolate;
    Options.MaxDistance = 60;
    const TBarMatcher Matcher = MatcherOf(ThermalScene::IronPalette(96), Options);
    const TRaster Picture = NoisePicture(300, 200);
    TColorValues Values(Matcher);
    const std::vector<float> Grid = ReadGrid(Values, Picture);
    EXPECT_GT(Values.DistinctColors(), 20000u);
    for (int Y = 0; Y < Picture.Height(); ++Y) {
      for (int X = 0; X < Picture.Width(); ++X) {
        const float Full = static_cast<float>(Matcher.Read(Picture.Pixel(X, Y)).Temperature);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Grid[static_cast<std::size_t>(Y) * 300 + X]),
                  std::bit_cast<std::uint32_t>(Full))
            << X << "," << Y;
      }
    }
    const std::vector<float> Box = ReadBox(Values, Picture, {17, 33, 40, 9});
    for (int Y = 0; Y < 9; ++Y) {
      for (int X = 0; X < 40; ++X) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Box[static_cast<std::size_t>(Y) * 40 + X]),
                  std::bit_cast<std::uint32_t>(Grid[static_cast<std::size_t>(Y + 33) * 300 + X + 17]));
      }
    }
    // In three bands of rows on threads of their own, each with its table.
    TColorValues Banded(Matcher);
    const TGrid Whole = ReadWholeGrid(Banded, Picture, 3);
    ASSERT_EQ(Whole.size(), Grid.size());
    EXPECT_EQ(std::memcmp(Whole.data(), Grid.data(), Grid.size() * sizeof(float)), 0);
    // Counted by colour on a fresh table, which grows while it counts: the
    // statistics of the values themselves, on one thread and on three.
    TColorValues Fresh(Matcher);
    for (const TPixelBox Region : {TPixelBox{17, 33, 40, 9}, TPixelBox{0, 0, 300, 200}}) {
      const TRegionStats Listed = RegionStats(ReadBox(Values, Picture, Region));
      EXPECT_GT(Listed.NoReading, 0);
      ExpectSameStats(ReadBoxStats(Fresh, Picture, Region, Region.Height == 200 ? 3 : 1), Listed);
    }
  }
}

TEST(Grid, RegionStatisticsCountTheFarReadingsOfADrawnPicture) {
  // A 96-row iron bar's scene with a patch of a colour far from every row
  // and a patch a few units off a row, which is near.
  const std::vector<TColor> Bar = ThermalScene::IronPalette(96);
  const TBarMatcher Matcher = MatcherOf(Bar);
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, 40, 30);
  const TColor Near = RGB(RedOf(Bar[40]) ^ 3, GreenOf(Bar[40]), BlueOf(Bar[40]) ^ 2);
  const TColor Far = RGB(0, 255, 0);
  ASSERT_FALSE(Matcher.Read(Near).Far);
  ASSERT_TRUE(Matcher.Read(Far).Far);
  for (int Y = 0; Y < 30; ++Y) {
    for (int X = 0; X < 40; ++X) {
      const TColor Color = X < 10 && Y < 5 ? Far : X >= 30 ? Near : Bar[static_cast<std::size_t>((X + Y) % 96)];
      const std::uint32_t Word = OpaqueArgbFromColor(Color);
      std::memcpy(Picture.Line(Y) + 4 * X, &Word, 4);
    }
  }
  for (const int Threads : {1, 2}) {
    TColorValues Values(Matcher);
    const TRegionStats Whole = ReadBoxStats(Values, Picture, {0, 0, 40, 30}, Threads);
    EXPECT_EQ(Whole.Far, 50);
    EXPECT_EQ(Whole.NoReading, 0);
    EXPECT_EQ(ReadBoxStats(Values, Picture, {5, 0, 30, 30}, Threads).Far, 25);
    EXPECT_EQ(ReadBoxStats(Values, Picture, {10, 0, 30, 30}, Threads).Far, 0);
    EXPECT_TRUE(Values.Result(Far).Far);
    EXPECT_FALSE(Values.Result(Near).Far);
  }
}

TEST(Grid, APaletteRasterReadsThroughItsEntries) {
  const TBarMatcher Matcher = MatcherOf(ThermalScene::IronPalette(20));
  TRaster Picture = TRaster::Allocate(TPixelFormat::Indexed8, 5, 2);
  Picture.Palette()[3] = 0xFF0000FFu;  // blue
  Picture.Line(1)[4] = 3;
  TColorValues Values(Matcher);
  const std::vector<float> Grid = ReadGrid(Values, Picture);
  EXPECT_EQ(Grid[9], Matcher.Value(RGB(0, 0, 255)));
  EXPECT_EQ(Grid[0], Matcher.Value(clBlack));  // entry 0 is black
}

TEST(ColorValues, ALongBarOfRepeatedColoursMatchesAsTheFullScanTiesToTheLowestRow) {
  // 6000 rows of 96 colours, each held by a run of rows, and the hot end's
  // colour again near the cold end: the search over each colour once at its
  // lowest row finds the full scan's row for every colour.
  const std::vector<TColor> Iron = ThermalScene::IronPalette(96);
  std::vector<TColor> Bar;
  for (int Row = 0; Row < 6000; ++Row) Bar.push_back(Iron[static_cast<std::size_t>(Row * 96 / 6000)]);
  Bar[5990] = Iron[0];
  Bar[3000] = Bar[2999] | static_cast<TColor>(0x5A000000);  // top bytes count for nothing
  TColorScale Full;
  Full.ScaleColors = Bar;
  for (const bool Interpolate : {false, true}) {
    TMatchOptions Options;
    Options.Interpolate = Interpolate;
    const TBarMatcher Matcher = MatcherOf(Bar, Options);
    std::mt19937 Random(5);
    for (int I = 0; I < 3000; ++I) {
      const TColor Color = I % 3 == 0 ? Bar[Random() % Bar.size()] : static_cast<TColor>(Random() & 0xFFFFFF);
      ASSERT_EQ(Matcher.NearestRow(Color), Full.FindNearestColor(Color)) << std::hex << Color;
      ASSERT_EQ(Matcher.Read(Color).Row, Full.FindNearestColor(Color));
    }
  }
}

TEST(ColorValues, ThreadsFillingOneTableAtOnceReadTheFullScan) {
  const std::vector<TColor> Bar = ThermalScene::IronPalette(96);
  TMatchOptions Options;
  Options.MaxDistance = 40;
  const TBarMatcher Matcher = MatcherOf(Bar, Options);
  const TRaster Picture = NoisyPicture(Bar, 200, 400, 3);
  TColorValues Values(Matcher);
  // Four bands on one empty table, and four threads of whole grids at once.
  const TGrid Banded = ReadWholeGrid(Values, Picture, 4);
  ExpectFullScan(Matcher, Picture, Banded.data());
  TColorValues Shared(Matcher);
  std::vector<std::vector<float>> Grids(4);
  std::vector<std::thread> Threads;
  for (std::size_t I = 0; I < Grids.size(); ++I) {
    Threads.emplace_back([&, I] { Grids[I] = ReadGrid(Shared, Picture); });
  }
  for (std::thread& Thread : Threads) Thread.join();
  for (const std::vector<float>& Grid : Grids) ExpectFullScan(Matcher, Picture, Grid.data());
  EXPECT_EQ(Shared.DistinctColors(), Values.DistinctColors());
}

TEST(ColorValues, ASecondPictureOfTheBarReadsFromTheTableAndOtherTablesBetweenChangeNothing) {
  const std::vector<TColor> Iron = ThermalScene::IronPalette(96);
  const TBarMatcher Matcher = MatcherOf(Iron);
  const TBarMatcher Other = MatcherOf(ThermalScene::IronPalette(40));
  const TRaster First = NoisyPicture(Iron, 120, 90, 1), Second = NoisyPicture(Iron, 120, 90, 2);
  TColorValues Values(Matcher), OtherValues(Other);
  const std::vector<float> Grid = ReadGrid(Values, First);
  const std::size_t Colors = Values.DistinctColors();
  // The same picture again matches nothing new; another bar's table read on
  // this thread in between leaves its values its own.
  const std::vector<float> OtherGrid = ReadGrid(OtherValues, First);
  ExpectFullScan(Other, First, OtherGrid.data());
  EXPECT_EQ(ReadGrid(Values, First), Grid);
  EXPECT_EQ(Values.DistinctColors(), Colors);
  const std::vector<float> Next = ReadGrid(Values, Second);
  ExpectFullScan(Matcher, Second, Next.data());
  EXPECT_GT(Values.DistinctColors(), Colors);
  EXPECT_GT(Values.Bytes(), Colors * sizeof(float));
}

TEST(ColorValues, TheGridsPassCountsTheWholePictureAsTheStatisticsPassDoes) {
  const std::vector<TColor> Bar = ThermalScene::IronPalette(96);
  for (const bool Interpolate : {false, true}) {
    TMatchOptions Options;
    Options.Interpolate = Interpolate;
    Options.MaxDistance = 60;
    const TBarMatcher Matcher = MatcherOf(Bar, Options);
    const TRaster Picture = NoisyPicture(Bar, 150, 260, 9);
    TColorValues Values(Matcher);
    TRegionStats FromGrid;
    const TGrid Grid = ReadWholeGrid(Values, Picture, 3, &FromGrid);
    const TRegionStats Counted = ReadBoxStats(Values, Picture, {0, 0, 150, 260}, 2);
    const TRegionStats Listed = RegionStats(Grid);
    EXPECT_GT(Listed.NoReading, 0);
    for (const TRegionStats& Stats : {FromGrid, Counted}) ExpectSameStats(Stats, Listed);
    EXPECT_EQ(FromGrid.Far, Counted.Far);
    EXPECT_GT(FromGrid.Far, 0);
    EXPECT_EQ(FromGrid.Mean, Counted.Mean);
  }
}

TEST(ColorValues, AFrontTableKeptFromPictureToPictureCountsEachPictureAlone) {
  // As a video's frames are read on one thread: the thread's front table
  // keeps the colours of the pictures before, more than a picture's
  // default, and is emptied in place once it holds more than it keeps
  // (each picture some 2,000 colours of its own); each picture's grid and
  // counts are its own all the same.
  const std::vector<TColor> Iron = ThermalScene::IronPalette(96);
  const TBarMatcher Matcher = MatcherOf(Iron);
  TColorValues Kept(Matcher);
  Kept.KeepInFront(2 * TColorValues::DefaultFrontColors);
  const TPixelBox Box{3, 2, 70, 50};
  for (unsigned Seed = 1; Seed <= 6; ++Seed) {
    const TRaster Picture = NoisyPicture(Iron, 80, 60, Seed);
    TColorValues Fresh(Matcher);
    ExpectSameStats(ReadBoxStats(Kept, Picture, Box), RegionStats(ReadBox(Fresh, Picture, Box)));
    TRegionStats Whole;
    const TGrid Grid = ReadWholeGrid(Kept, Picture, 1, &Whole);
    ExpectFullScan(Matcher, Picture, Grid.data());
    ExpectSameStats(Whole, RegionStats(Grid));
  }
  EXPECT_GT(Kept.DistinctColors(), Kept.FrontColors());  // emptied at least once
}

TEST(ColorTables, PicturesOfOneBarShareATableAndAnythingThatChangesAResultDoesNot) {
  const std::vector<TColor> Iron = ThermalScene::IronPalette(96);
  TColorTables Tables;
  const TBarMatcher Bar = MatcherOf(Iron);
  const std::shared_ptr<TColorValues> Table = Tables.For(Bar);
  EXPECT_EQ(Tables.For(MatcherOf(Iron)), Table);  // another picture's cut of the same colours

  std::vector<TColor> OneRowOff = Iron;
  OneRowOff[50] ^= 1;
  TMatchOptions Interpolating, Limited;
  Interpolating.Interpolate = true;
  Limited.MaxDistance = 30;
  std::vector<double> Bent = Linear(96);
  Bent[40] += 0.5;
  const TBarMatcher Others[] = {MatcherOf(OneRowOff), MatcherOf(Iron, Interpolating), MatcherOf(Iron, Limited),
                                TBarMatcher(Iron, Bent, {})};
  for (const TBarMatcher& Other : Others) EXPECT_NE(Tables.For(Other), Table);
  // Its own copy of the bar: the table outlives the picture's matcher.
  EXPECT_NE(&Table->Matcher(), &Bar);
  EXPECT_EQ(Table->Matcher().Colors(), Iron);

  // At most Kept bars: the least recently used goes first.
  EXPECT_EQ(Tables.For(Bar), Table);
  for (std::size_t Index = 0; Index + 1 < TColorTables::Kept; ++Index) {
    std::vector<TColor> Colors = Iron;
    Colors[0] = static_cast<TColor>(Index);
    Tables.For(MatcherOf(Colors));
  }
  EXPECT_EQ(Tables.For(Bar), Table);
  std::vector<TColor> Newer = Iron;
  Newer[1] = 0x123456;
  Tables.For(MatcherOf(Newer));
  EXPECT_EQ(Tables.For(Bar), Table);
  EXPECT_NE(Tables.For(MatcherOf(OneRowOff)), nullptr);
  EXPECT_GE(Tables.Bytes(), TColorTables::Kept * Table->Bytes() / 2);
}

TEST(ColorTables, TheLeastRecentlyUsedGoOnceTheirMemoryPassesTheBoundAndTheOneAskedForStays) {
  const std::vector<TColor> Iron = ThermalScene::IronPalette(96);
  const auto Bar = [&Iron](TColor First) {
    std::vector<TColor> Colors = Iron;
    Colors[0] = First;
    return MatcherOf(Colors);
  };
  const std::size_t Empty = TColorTables().For(Bar(0))->Bytes();  // its index alone: no colour met
  // Room for two tables that have met no colour.
  TColorTables Tables(Empty * 5 / 2);
  const std::shared_ptr<TColorValues> First = Tables.For(Bar(1));
  const std::shared_ptr<TColorValues> Second = Tables.For(Bar(2));
  EXPECT_EQ(Tables.For(Bar(1)), First);
  Tables.For(Bar(3));  // Second, used the least recently, goes
  EXPECT_EQ(Tables.For(Bar(1)), First);
  EXPECT_NE(Tables.For(Bar(2)), Second);
  EXPECT_LE(Tables.Bytes(), Empty * 5 / 2);

  // A table larger than the bound on its own is kept while it is asked for.
  TColorTables Small(1);
  const std::shared_ptr<TColorValues> Only = Small.For(Bar(1));
  EXPECT_EQ(Small.For(Bar(1)), Only);
  Small.For(Bar(2));
  EXPECT_NE(Small.For(Bar(1)), Only);
}

}  // namespace
