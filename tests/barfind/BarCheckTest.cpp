// A box given as the bar, judged by the finder's own tests, and the one end
// analysis that takes a frame off found strips and given boxes alike: drawn
// bars whose every row is known, at the rule's exact boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "barfind/Plane.h"
#include "graphics/JPEGImage.h"
#include "support/ColorRaster.h"
#include "support/NoisyEndBar.h"
#include "support/ThermalScene.h"

namespace {

constexpr TColor Ground = 0x800080;  // far from every row of the bars below

// A picture of Ground with the bar's rows (hottest first) Across pixels wide
// at X, Y.
TRaster PictureWith(const std::vector<TColor>& Rows, int Across, int X = 20, int Y = 10) {
  const int Width = X + Across + 20;
  const int Height = Y + static_cast<int>(Rows.size()) + 10;
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  for (int Row = 0; Row < Height; ++Row) {
    for (int Column = 0; Column < Width; ++Column) {
      const bool OnBar = Column >= X && Column < X + Across && Row >= Y && Row < Y + static_cast<int>(Rows.size());
      const std::uint32_t Word = OpaqueArgbFromColor(OnBar ? Rows[static_cast<std::size_t>(Row - Y)] : Ground);
      std::memcpy(Picture.Line(Row) + 4 * Column, &Word, 4);
    }
  }
  return Picture;
}

// Rows that step by Step levels of one channel at a time: red up, then
// green, then blue; the median step is Step.
std::vector<TColor> Ramp(int Step, int Rows) {
  std::vector<TColor> Colors;
  int Channel[3] = {0, 0, 0};
  for (int Row = 0; Row < Rows; ++Row) {
    Colors.push_back(RGB(Channel[0], Channel[1], Channel[2]));
    int Which = 0;
    while (Which < 2 && Channel[Which] + Step > 255) ++Which;
    Channel[Which] += Step;
  }
  return Colors;
}

TEST(BarCheck, AFramedBoxLosesItsFrameAndMarginAndKeepsEveryRowOfTheBar) {
  const ThermalScene::TScene Scene = ThermalScene::MakeScene(160, 120, 96);
  const TRaster Picture = RasterOf(Scene.Width, Scene.Height, Scene.Pixels);
  const int Frame = ThermalScene::FrameWidth;
  const TPixelBox Inner{Scene.BarX + Frame, Scene.BarY + Frame, ThermalScene::BarWidth, Scene.Rows};
  const TPixelBox Framed{Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight};
  // Three rows of the background beyond the frame at each end: the margin
  // goes first, then the frame.
  const TPixelBox Margin{Scene.BarX, Scene.BarY - 3, Scene.BarBoxWidth, Scene.BarBoxHeight + 6};
  for (const TPixelBox& Box : {Framed, Margin, Inner}) {
    const TBarCheck Check = CheckColorBar(Picture, Box);
    EXPECT_EQ(Check.Failed, "");
    EXPECT_EQ(Check.Strip, Inner);
    EXPECT_EQ(Check.Trim.Start, Inner.Y - Box.Y);
    EXPECT_EQ(Check.Trim.End, Box.Y + Box.Height - Inner.Y - Inner.Height);
    EXPECT_EQ(Check.Trim.SideStart + Check.Trim.SideEnd, Box.Width - Inner.Width);
  }
}

TEST(BarCheck, AnEndPieceBeyondAJumpGoesWithinFourRowsAndStaysFromFive) {
  // Grey rows above an iron bar, as a frame or a band of label ground: up to
  // four (a frame two thick and JPEG's blending of two more) are cut off, a
  // fifth row makes the piece the bar's own.
  const std::vector<TColor> Bar = ThermalScene::IronPalette(100);
  for (const auto& [Piece, Cut] : {std::pair{1, 1}, std::pair{4, 4}, std::pair{5, 0}}) {
    SCOPED_TRACE(Piece);
    std::vector<TColor> Rows(static_cast<std::size_t>(Piece), ThermalScene::FrameGrey);
    Rows.insert(Rows.end(), Bar.begin(), Bar.end());
    const TRaster Picture = PictureWith(Rows, 8);
    const TBarCheck Check = CheckColorBar(Picture, {20, 10, 8, static_cast<int>(Rows.size())});
    EXPECT_EQ(Check.Trim.Start, Cut);
    EXPECT_EQ(Check.Trim.End, 0);
    // The finder's strips break at a step no bar takes: the grey is never its.
    const std::optional<TBar> Found = FindColorBar(Picture);
    ASSERT_TRUE(Found.has_value());
    EXPECT_EQ(Found->Box, (TPixelBox{20, 10 + Piece, 8, 100}));
  }
}

TEST(BarCheck, AGivenBarKeepsAJumpInItsMiddle) {
  // Red to yellow, then a jump to blue and on to cyan: the end analysis
  // looks at the ends alone, and a box given as this bar keeps every row.
  std::vector<TColor> Rows;
  for (int Row = 0; Row < 100; ++Row) Rows.push_back(Row < 50 ? RGB(255, 5 * Row, 0) : RGB(0, 5 * (Row - 50), 255));
  const TBarCheck Check = CheckColorBar(PictureWith(Rows, 8), {20, 10, 8, 100});
  EXPECT_EQ(Check.Failed, "");
  EXPECT_EQ(Check.Strip, (TPixelBox{20, 10, 8, 100}));
}

TEST(BarCheck, ALastStepUnderFourTimesTheMedianStepKeepsItsRow) {
  // A ramp of steps of 7 whose last step is 3.5 times that, one level under
  // four times, and four times: only the last is an edge. Of a ramp of steps
  // of 3, four times is 12 and a step under 24 levels is never an edge. Each
  // ramp climbs through red and green, so that it spans a palette's
  // lightness as a found bar must.
  struct TCase {
    int Step;
    int Last;
    int Cut;
  };
  for (const TCase& Case : {TCase{7, 24, 0}, TCase{7, 27, 0}, TCase{7, 28, 1}, TCase{3, 23, 0}, TCase{3, 24, 1}}) {
    SCOPED_TRACE(std::to_string(Case.Step) + " then " + std::to_string(Case.Last));
    const int Length = Case.Step == 7 ? 90 : 200;
    std::vector<TColor> Rows = Ramp(Case.Step, Length);
    const TColor End = Rows.back();
    Rows.push_back(RGB(RedOf(End), GreenOf(End), BlueOf(End) + Case.Last));
    const TRaster Picture = PictureWith(Rows, 8);
    const TBarCheck Check = CheckColorBar(Picture, {20, 10, 8, Length + 1});
    EXPECT_EQ(Check.Trim.Start, 0);
    EXPECT_EQ(Check.Trim.End, Case.Cut);
    EXPECT_EQ(Check.Trim.MedianStep, Case.Cut ? Case.Step : 0);
    const std::optional<TBar> Found = FindColorBar(Picture);
    ASSERT_TRUE(Found.has_value());
    EXPECT_EQ(Found->Box.Height, Length + 1 - Case.Cut);
  }
}

TEST(BarCheck, AnEdgeStandsOutOnBothSidesSoASteepPaletteEndKeepsItsRows) {
  // Steps of 6, but the first three 18, 16 and 24, as a rainbow's black end
  // into blue: its 24 is four times the median step, yet no edge beside the
  // 16 outside it. A white frame blended into the bar over two rows (steps
  // of 127 and 128) is one edge, and both rows go.
  std::vector<TColor> Steep = {RGB(0, 0, 0), RGB(0, 0, 18), RGB(0, 0, 34)};
  for (const TColor Color : Ramp(6, 88)) Steep.push_back(RGB(RedOf(Color), GreenOf(Color), 58 + BlueOf(Color)));
  std::vector<TColor> Blended = {clWhite, RGB(128, 128, 128)};
  for (const TColor Color : Ramp(6, 88)) Blended.push_back(Color);
  for (const auto& [Rows, Cut] : {std::pair{Steep, 0}, std::pair{Blended, 2}}) {
    const TBarCheck Check = CheckColorBar(PictureWith(Rows, 8), {20, 10, 8, static_cast<int>(Rows.size())});
    EXPECT_EQ(Check.Failed, "");
    EXPECT_EQ(Check.Trim.Start, Cut);
    EXPECT_EQ(Check.Trim.End, 0);
  }
}

TEST(BarCheck, ASteepLightEndThatGoesOnAsTheBarWentKeepsItsRowsAndLosesItsFrame) {
  // Iron's yellow into white with steps of 7, whose last four rows, as a
  // picture shrunk to three quarters draws them, step by 34, 17, 12 and 13
  // in blue: the 34 stands out against both its neighbours as a frame's
  // edge would, but past it the colour goes on the way the bar was going.
  // The black frame above is the edge.
  const std::vector<TColor> Palette = ThermalScene::IronPalette(180);
  const std::vector<TColor> Bar(Palette.begin() + 18, Palette.end());
  const int Top = BlueOf(Bar.front());
  std::vector<TColor> Rows(2, clBlack);
  for (const int Blue : {Top + 76, Top + 63, Top + 51, Top + 34}) Rows.push_back(RGB(255, 255, Blue));
  Rows.insert(Rows.end(), Bar.begin(), Bar.end());
  const TRaster Picture = PictureWith(Rows, 8);
  const TBarCheck Check = CheckColorBar(Picture, {20, 10, 8, static_cast<int>(Rows.size())});
  EXPECT_EQ(Check.Failed, "");
  EXPECT_EQ(Check.Trim.Start, 2);
  EXPECT_EQ(Check.Trim.End, 0);
  const std::optional<TBar> Found = FindColorBar(Picture);
  ASSERT_TRUE(Found.has_value());
  EXPECT_EQ(Found->Box, (TPixelBox{20, 12, 8, static_cast<int>(Rows.size()) - 2}));
}

TEST(BarCheck, ASteepEndWhoseJumpsGoOnPastTheStripIsNotCutRowByRow) {
  // A light end as a picture shrunk to half draws it: from the body's steps
  // of about 4, blue climbs by 13, 43, 18 and 45 into its first row, above
  // which lies the ground. Each 43 and 45 stands out against the step inside
  // it; past the 43 the colour goes on the way the bar went, past the 45 it
  // turns to the ground, so only the first row goes, with the 45. Once that
  // row was cut, the 43 stood at the strip's end and was cut too, for want
  // of the rows past it, and then the rows up to it: three rows lost.
  std::vector<TColor> Rows = {RGB(224, 241, 214), RGB(210, 220, 169), RGB(218, 216, 151), RGB(216, 221, 108)};
  for (int Row = 0; Row < 56; ++Row) Rows.push_back(RGB(214 - 7 * Row / 2, 217 - 7 * Row / 2, 95 - Row));
  const TRaster Picture = PictureWith(Rows, 8);
  const std::optional<TBar> Found = FindColorBar(Picture);
  ASSERT_TRUE(Found.has_value());
  EXPECT_EQ(Found->Box, (TPixelBox{20, 11, 8, static_cast<int>(Rows.size()) - 1}));
  EXPECT_FALSE(Found->UnplacedEnd.has_value());
  // Given back, the box reads the same rows past it and is cut as found.
  const TBarCheck Check = CheckColorBar(Picture, Found->Box);
  EXPECT_EQ(Check.Strip, Found->Box);
  EXPECT_EQ(Check.Trim.Start + Check.Trim.End, 0);
}

TEST(BarCheck, ABarWhoseColumnsStopAgreeingShortOfItsEndHasThatEndUnplaced) {
  // Up to two rows whose columns disagree are an edge's blend; from three
  // the bar goes on past where it was found, and says so, also where those
  // rows zigzag by more than a jump of a bar whose steps are small, yet
  // stay within JPEG's noise of its end's colour.
  struct TCase {
    int Noisy;
    int Rows;
    bool Zigzag;
    bool Unplaced;
  };
  for (const TCase& Case : {TCase{2, 100, false, false}, TCase{3, 100, false, true}, TCase{4, 100, false, true},
                            TCase{3, 400, true, true}}) {
    const auto [Noisy, Rows, Zigzag, Unplaced] = Case;
    SCOPED_TRACE(std::to_string(Noisy) + (Zigzag ? " zigzagging" : ""));
    const NoisyEndBar::TPicture Drawn = NoisyEndBar::Make(Noisy, Rows, Zigzag);
    const std::optional<TBar> Found = FindColorBar(RasterOf(Drawn.Width, Drawn.Height, Drawn.Pixels));
    ASSERT_TRUE(Found.has_value());
    const TPixelBox& Bar = Drawn.Bar;
    EXPECT_EQ(Found->Box, (TPixelBox{Bar.X, Bar.Y, Bar.Width, Bar.Height - Noisy}));
    EXPECT_EQ(Found->UnplacedEnd, Unplaced ? std::optional(THotEnd::End) : std::nullopt);
  }
}

TEST(BarCheck, AStripFromEdgeToEdgeOfThePictureIsNoBar) {
  // A bar through most of the iron palette, and at the picture's right side
  // a strip through all of it from the top to the bottom: longer and
  // ranging further, yet a camera prints its numbers beyond its bar's ends.
  const std::vector<TColor> Palette = ThermalScene::IronPalette(200);
  TRaster Picture = PictureWith(std::vector<TColor>(Palette.begin() + 20, Palette.begin() + 180), 8, 20, 50);
  const std::vector<TColor> Whole = ThermalScene::IronPalette(Picture.Height());
  for (int Row = 0; Row < Picture.Height(); ++Row) {
    const std::uint32_t Word = OpaqueArgbFromColor(Whole[static_cast<std::size_t>(Row)]);
    for (int X = Picture.Width() - 6; X < Picture.Width(); ++X) std::memcpy(Picture.Line(Row) + 4 * X, &Word, 4);
  }
  const std::optional<TBar> Found = FindColorBar(Picture);
  ASSERT_TRUE(Found.has_value());
  EXPECT_EQ(Found->Box, (TPixelBox{20, 50, 8, 160}));
}

TEST(BarCheck, AFoundBarLosesTheRowsItRanOnIntoTheSceneBeyondABlurredEnd) {
  // A frameless iron bar whose black end runs on, blended over six rows as
  // an enlarged picture blends it, into twelve rows of the scene painted in
  // the palette's red: no step is an edge, yet those rows show the red the
  // bar shows further in. The blend's dark rows may stay; the scene goes.
  const std::vector<TColor> Palette = ThermalScene::IronPalette(100);
  std::vector<TColor> Rows = Palette;
  const TColor Scene = Palette[40];
  for (int Row = 1; Row <= 6; ++Row) {
    const auto Mix = [Row](int Dark, int Light) { return Dark + (Light - Dark) * Row / 7; };
    Rows.push_back(RGB(Mix(RedOf(Palette.back()), RedOf(Scene)), Mix(GreenOf(Palette.back()), GreenOf(Scene)),
                       Mix(BlueOf(Palette.back()), BlueOf(Scene))));
  }
  Rows.insert(Rows.end(), 12, Scene);
  const std::optional<TBar> Found = FindColorBar(PictureWith(Rows, 8));
  ASSERT_TRUE(Found.has_value());
  EXPECT_EQ(Found->Box.Y, 10);
  EXPECT_GE(Found->Box.Height, 100);
  EXPECT_LE(Found->Box.Height, 106);
}

// The picture's rows as columns.
TRaster TransposedPicture(const TRaster& Picture) {
  TRaster Out = TRaster::Allocate(TPixelFormat::Rgb32, Picture.Height(), Picture.Width());
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) std::memcpy(Out.Line(X) + 4 * Y, Picture.Line(Y) + 4 * X, 4);
  }
  return Out;
}

TEST(BarCheck, TheBoxAloneJudgesAsThePicturesPlaneDoes) {
  // The check of a box reads the box's own pixels, from a raster or from
  // packed R, G, B bytes: at any place on the picture, either way along, it
  // judges as the plane of the whole picture does.
  const std::vector<TColor> Rows = ThermalScene::IronPalette(100);
  const TRaster Upright = PictureWith(Rows, 8, 31, 17);
  const TRaster Across = TransposedPicture(Upright);
  TJPEGImage Jpeg;
  Jpeg.LoadFromFile(std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg");
  struct TCase {
    const char* Name;
    const TRaster& Picture;
    TPixelBox Box;
    TPixelBox Strip;  // the bar's, or empty for a box that holds none
  };
  const TCase Cases[] = {
      {"vertical", Upright, {30, 15, 10, 104}, {31, 17, 8, 100}},
      {"horizontal", Across, {15, 30, 104, 10}, {17, 31, 100, 8}},
      {"no bar", Jpeg.Raster(), {10, 10, 30, 30}, {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::uint8_t> Rgb;
    for (int Y = 0; Y < Case.Picture.Height(); ++Y) {
      for (int X = 0; X < Case.Picture.Width(); ++X) {
        const TColor Color = Case.Picture.Pixel(X, Y);
        Rgb.insert(Rgb.end(), {static_cast<std::uint8_t>(RedOf(Color)), static_cast<std::uint8_t>(GreenOf(Color)),
                               static_cast<std::uint8_t>(BlueOf(Color))});
      }
    }
    const TPixelView Bytes =
        TPixelView::OfRgbBytes(Rgb.data(), Case.Picture.Width(), Case.Picture.Height(), 3 * Case.Picture.Width());
    const TBarCheck Whole = CheckColorBar(PlaneOf(Case.Picture), Case.Box);
    EXPECT_EQ(Whole.Failed.empty(), Case.Strip.Width != 0);
    if (Whole.Failed.empty()) {
      EXPECT_EQ(Whole.Strip, Case.Strip);
    }
    for (const TPixelView& Picture : {TPixelView(Case.Picture), Bytes}) {
      const TBarCheck Check = CheckColorBar(Picture, Case.Box);
      EXPECT_EQ(Check.Failed, Whole.Failed);
      EXPECT_EQ(Check.Strip, Whole.Strip);
      EXPECT_EQ(Check.Trim.Start, Whole.Trim.Start);
      EXPECT_EQ(Check.Trim.End, Whole.Trim.End);
      EXPECT_EQ(Check.Trim.SideStart, Whole.Trim.SideStart);
      EXPECT_EQ(Check.Trim.SideEnd, Whole.Trim.SideEnd);
    }
  }
}

TEST(BarCheck, ABoxThatHoldsNoBarNamesTheTestItFailed) {
  const std::string Camera = std::string(THERMAL_REAL_PICTURES_DIR) + "/flir_e60_moving_car.jpg";
  TJPEGImage Jpeg;
  Jpeg.LoadFromFile(Camera);
  // A strip that comes back: red to blue, back to red and on to blue.
  std::vector<TColor> Back;
  for (int Row = 0; Row < 150; ++Row) {
    const int Along = std::min(Row % 100, 99 - Row % 100);
    Back.push_back(RGB(255 - 5 * Along, 0, 5 * Along));
  }
  const TRaster BackAgain = PictureWith(Back, 6);
  const TRaster Flat = PictureWith(std::vector<TColor>(60, RGB(90, 90, 90)), 6);
  const TRaster Thin = PictureWith(Ramp(7, 90), 1);
  struct TCase {
    const char* Name;
    const TRaster& Picture;
    TPixelBox Box;
    std::string Failed;
  };
  const TCase Cases[] = {
      {"one pixel high", Jpeg.Raster(), {306, 69, 8, 1},
       "it is 8 rows long and 1 across: a bar is at least 48 rows long and 3 times as long as it is across"},
      {"the whole picture", Jpeg.Raster(), {0, 0, 320, 240}, "it is not of one colour across: its pixels lie "},
      {"a patch of scene", Jpeg.Raster(), {10, 10, 30, 30}, "it is 30 rows long and 21 across: "},
      {"comes back", BackAgain, {20, 10, 6, 150}, "it comes back to colours it has left, as a bar never does"},
      {"flat", Flat, {20, 10, 6, 60}, "its colours range too little: 16 rows spread along it lie 0 levels apart"},
      {"one column", Thin, {20, 10, 1, 90}, "it is 1 pixel across: a bar is at least 2"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(CheckColorBar(Case.Picture, Case.Box).Failed.substr(0, Case.Failed.size()), Case.Failed);
  }
}

}  // namespace
