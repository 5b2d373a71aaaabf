/*
 * Checks how a colour bar is cut from a picture and resampled. A cut takes its direction from the
 * box's shape, reduces each row across the bar to one colour by a median per channel, and lists
 * the rows from the hot end to the cold one. Boxes that don't fit the picture or hold fewer than
 * two rows are refused with an exception that carries the box. The pictures are rasters built in
 * memory, so no file is read.
 */
#include "readings/Bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "pipeline/Errors.h"
#include "support/ColorRaster.h"
#include "support/ThermalScene.h"

namespace {

TRaster SceneRaster(const ThermalScene::TScene& Scene) { return RasterOf(Scene.Width, Scene.Height, Scene.Pixels); }

// The box takes in the grey frame, so a cut made with it begins and ends with frame rows.
TPixelBox FramedBar(const ThermalScene::TScene& Scene) {
  return {Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight};
}

TEST(Bar, TheCutKeepsEveryRowOfTheBoxFrameIncluded) {
  // Which rows are the bar's is the finder's to say (barfind's end
  // analysis); the cut takes the box as it is.
  const ThermalScene::TScene Scene = ThermalScene::MakeScene(160, 120, 96);
  const TBar Cut = CutBar(SceneRaster(Scene), FramedBar(Scene), THotEnd::Start);
  EXPECT_FALSE(Cut.Horizontal());
  // The 96 palette rows and two frame rows at either end.
  EXPECT_EQ(Cut.RowsCut, 100);
  EXPECT_EQ(Cut.TrimmedHot + Cut.TrimmedCold, 0);
  ASSERT_EQ(Cut.Colors.size(), 100u);
  EXPECT_EQ(Cut.Colors.front(), ThermalScene::FrameGrey);
  EXPECT_EQ(std::vector<TColor>(Cut.Colors.begin() + 2, Cut.Colors.end() - 2), Scene.Palette);
}

// The hot end is a matter of position, not of the colours found there: unreversed it is the right
// or the top, and the cut starts from that side. Tall is stored coldest at the top, so its
// unreversed cut comes out coldest first.
TEST(Bar, TheBoxesShapeSetsTheDirectionAndReversedSwapsTheEnds) {
  const std::vector<TColor> Palette = ThermalScene::IronPalette(30);  // hottest first
  std::vector<TColor> Reversed(Palette.rbegin(), Palette.rend());
  // Horizontal: coldest at the left, three rows high.
  std::vector<TColor> Across;
  for (int Y = 0; Y < 3; ++Y) Across.insert(Across.end(), Reversed.begin(), Reversed.end());
  const TRaster Wide = RasterOf(30, 3, Across);
  // Vertical, stored coldest at the top.
  std::vector<TColor> Down;
  for (const TColor Color : Reversed) Down.insert(Down.end(), 2, Color);
  const TRaster Tall = RasterOf(2, 30, Down);
  struct TCase {
    const char* Name;
    // Refers to Wide or Tall, which outlive the table.
    const TRaster& Picture;
    TPixelBox Box;
    bool Reversed;
    bool Horizontal;
    const char* HotSide;
    std::vector<TColor> Colors;
  };
  const TCase Cases[] = {
      {"horizontal", Wide, {0, 0, 30, 3}, false, true, "right", Palette},
      {"horizontal reversed", Wide, {0, 0, 30, 3}, true, true, "left", Reversed},
      {"vertical", Tall, {0, 0, 2, 30}, false, false, "top", Reversed},
      {"vertical reversed", Tall, {0, 0, 2, 30}, true, false, "bottom", Palette},
      {"square: vertical", Tall, {0, 0, 2, 2}, false, false, "top", {Reversed[0], Reversed[1]}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TBar Cut = CutBar(Case.Picture, Case.Box, HotEndOf(AxisOf(Case.Box), Case.Reversed));
    EXPECT_EQ(Cut.Horizontal(), Case.Horizontal);
    EXPECT_STREQ(Cut.HotSide(), Case.HotSide);
    EXPECT_EQ(Cut.Reversed(), Case.Reversed);
    EXPECT_EQ(Cut.Box, Case.Box);
    EXPECT_EQ(Cut.TrimmedHot + Cut.TrimmedCold, 0);
    EXPECT_EQ(Cut.Colors, Case.Colors);
  }
}

// The median need not be a colour of the picture. The five reds sort to 10, 11, 12, 200, 255 and
// give 12, while green gives 20 and blue 30, a mix no single pixel has. Without the last pixel the
// reds are 10, 11, 12, 200, and the lower middle one is 11.
TEST(Bar, EachRowIsTheMedianAcrossTheBarPerChannel) {
  // Across the bar: three of five agree per channel, the other two are off in
  // different channels; of four, the lower middle one is taken.
  const std::vector<TColor> Five = {RGB(10, 20, 30), RGB(200, 21, 31), RGB(11, 20, 250), RGB(12, 0, 30),
                                    RGB(255, 255, 29)};
  const std::vector<TColor> Four(Five.begin(), Five.begin() + 4);
  for (const auto& [Across, Median] : {std::pair{Five, RGB(12, 20, 30)}, std::pair{Four, RGB(11, 20, 30)}}) {
    std::vector<TColor> Pixels;
    // Six rows keep the box taller than it is wide, so the five pixels lie across the bar and not
    // along it.
    for (int Y = 0; Y < 6; ++Y) Pixels.insert(Pixels.end(), Across.begin(), Across.end());
    const int Width = static_cast<int>(Across.size());
    const TBar Cut = CutBar(RasterOf(Width, 6, Pixels), {0, 0, Width, 6}, THotEnd::Start);
    EXPECT_FALSE(Cut.Horizontal());
    EXPECT_EQ(Cut.Colors, std::vector<TColor>(6, Median));
  }
}

// Seven of the nine pixels agree, so the fifth in sorted order is one of them even when both stray
// values fall on the same side. The fixed seed gives the same noise on every run.
TEST(Bar, NoiseAcrossTheBarDoesNotMoveItsRows) {
  const std::vector<TColor> Palette = ThermalScene::IronPalette(50);
  std::mt19937 Random(3);
  std::vector<TColor> Pixels;
  for (const TColor Color : Palette) {
    for (int X = 0; X < 9; ++X) {
      // Two of nine pixels per row wildly off; the rest exact.
      Pixels.push_back(X == 2 || X == 6 ? static_cast<TColor>(Random() & 0xFFFFFF) : Color);
    }
  }
  EXPECT_EQ(CutBar(RasterOf(9, 50, Pixels), {0, 0, 9, 50}, THotEnd::Start).Colors, Palette);
}

// A box may touch the picture's edge but not pass it: 30 + 11 is 41 against a width of 40, and 25
// + 6 is 31 against a height of 30. A width of zero counts as not inside, while a 1 x 1 box lies
// inside and fails on its length.
TEST(Bar, ABoxOffThePictureOrTooShortIsRefusedNamingTheBox) {
  const TRaster Picture = RasterOf(40, 30, std::vector<TColor>(1200, clWhite));
  struct TCase {
    TPixelBox Box;
    std::string Message;
  };
  const TCase Cases[] = {
      {{30, 0, 11, 5}, "30,0,11,5: the box is not inside the picture (40 x 30)"},
      {{-1, 0, 5, 5}, "-1,0,5,5: the box is not inside the picture (40 x 30)"},
      {{0, 25, 2, 6}, "0,25,2,6: the box is not inside the picture (40 x 30)"},
      {{0, 0, 0, 6}, "0,0,0,6: the box is not inside the picture (40 x 30)"},
      {{3, 3, 1, 1}, "3,3,1,1: a bar needs at least two rows along its length"},
  };
  for (const TCase& Case : Cases) {
    try {
      CutBar(Picture, Case.Box, THotEnd::Start);
      ADD_FAILURE() << "no error for " << BoxText(Case.Box);
    } catch (const EUnfitBarBox& Error) {
      EXPECT_EQ(Error.what(), Case.Message);
      EXPECT_EQ(Error.Box, Case.Box);
      EXPECT_FALSE(Error.Found);
    }
  }
}

}  // namespace

namespace {

TEST(Bar, ResamplingKeepsTheEndsAndMixesBetweenRows) {
  const std::vector<TColor> Three = {RGB(200, 0, 0), RGB(100, 50, 0), RGB(0, 100, 255)};
  EXPECT_EQ(ResampleBar(Three, 3), Three);
  EXPECT_EQ(ResampleBar(Three, 2), (std::vector<TColor>{Three[0], Three[2]}));
  // Five rows from three step by (3 - 1) / (5 - 1), half a given row, so the second and fourth are
  // even mixes. The fourth's blue is 127.5, rounded up to 128.
  EXPECT_EQ(ResampleBar(Three, 5), (std::vector<TColor>{RGB(200, 0, 0), RGB(150, 25, 0), RGB(100, 50, 0),
                                                        RGB(50, 75, 128), RGB(0, 100, 255)}));
  // Fewer rows than given: each output row lands on or between given ones.
  const std::vector<TColor> Palette = ThermalScene::IronPalette(200);
  const std::vector<TColor> Small = ResampleBar(Palette, 96);
  ASSERT_EQ(Small.size(), 96u);
  EXPECT_EQ(Small.front(), Palette.front());
  EXPECT_EQ(Small.back(), Palette.back());
}

}  // namespace
