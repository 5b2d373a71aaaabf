// End to end: a scene of known temperatures painted through a palette with
// its bar beside it, saved as a bitmap, a PNG and JPEGs, read back through
// the bar cut from the picture itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "readings/Bar.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/Picture.h"
#include "readings/RowTemperatures.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TempFolder.h"
#include "support/ThermalScene.h"

namespace {

struct TErrors {
  int OverDerivedBound = 0;  // pixels whose error passes the bound derived below
  double Max = 0;
  double Mean = 0;
  double P99 = 0;  // 99 % of the pixels are within this
  double InnerMax = 0;  // away from the field's edges (8 pixels)
};

TErrors Measure(const ThermalScene::TScene& Scene, const std::string& File) {
  const TLoadedPicture Picture = LoadPicture(File);
  EXPECT_FALSE(Picture.CutShort());
  // The framed box's rows inside the frame, which the trim of a --bar box
  // takes off.
  TBar Bar = CutBar(Picture.Raster, {Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight}, THotEnd::Start);
  const auto Frame = static_cast<std::ptrdiff_t>(ThermalScene::FrameWidth);
  Bar.Colors = std::vector<TColor>(Bar.Colors.begin() + Frame, Bar.Colors.end() - Frame);
  EXPECT_EQ(Bar.Colors.size(), static_cast<std::size_t>(Scene.Rows)) << File;
  const int Rows = static_cast<int>(Bar.Colors.size());
  const TBarMatcher Matcher(Bar.Colors, RowTemperatures(Rows, {{0, Scene.Top}, {Rows - 1, Scene.Bottom}}), {});
  TColorValues Values(Matcher);
  const std::vector<float> Grid = ReadGrid(Values, Picture.Raster);
  // How far the file moved the bar's colours.
  double BarShift = 0;
  for (int I = 0; I < Rows; ++I) {
    BarShift = std::max(BarShift, ColorDistance(Bar.Colors[static_cast<std::size_t>(I)],
                                                Scene.Palette[static_cast<std::size_t>(I)]));
  }
  const double Separation = ThermalScene::LeastSeparation(Scene.Palette);
  const double Row = (Scene.Top - Scene.Bottom) / (Rows - 1);
  std::vector<double> Errors;
  TErrors Result;
  for (int Y = 0; Y < Scene.Height; ++Y) {
    for (int X = 0; X < Scene.FieldWidth; ++X) {
      const std::size_t At = static_cast<std::size_t>(Y) * Scene.Width + X;
      const double Error = std::abs(Grid[At] - Scene.TruthAt(X, Y));
      // The derived bound. The painted row t is within half a row of the
      // truth. The file moved the pixel's colour by Shift and each bar row's
      // by at most BarShift, so the row m read satisfies
      // d(bar'[m], pixel') <= d(bar'[t], pixel') <= Shift + BarShift, and the
      // painted colours of m and t lie within 2 (Shift + BarShift) of each
      // other: |m - t| <= 2 (Shift + BarShift) / Separation.
      const double Shift = ColorDistance(Picture.Raster.Pixel(X, Y), Scene.Pixels[At]);
      const double Bound = (0.5 + 2 * (Shift + BarShift) / Separation) * Row + 1e-5;
      if (Error > Bound) ++Result.OverDerivedBound;
      Errors.push_back(Error);
      if (X >= 8 && Y >= 8 && X < Scene.FieldWidth - 8 && Y < Scene.Height - 8) {
        Result.InnerMax = std::max(Result.InnerMax, Error);
      }
    }
  }
  std::sort(Errors.begin(), Errors.end());
  Result.Max = Errors.back();
  for (const double Error : Errors) Result.Mean += Error / static_cast<double>(Errors.size());
  Result.P99 = Errors[Errors.size() * 99 / 100];
  return Result;
}

std::vector<std::uint8_t> Jpeg(const ThermalScene::TScene& Scene, int Quality) {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = Scene.Width;
  Recipe.Height = Scene.Height;
  Recipe.Samples = ThermalScene::RgbSamples(Scene.Pixels);
  Recipe.Quality = Quality;
  return JpegWriter::WriteJpeg(Recipe);
}

// Every pixel must stay within the bound derived in Measure: for lossless
// files (no shift) that is half a row, the rounding of the painted colour to
// its row. The figures below, in bar rows of 13 / 95 degrees, are the
// measured errors of this scene with a margin, to catch a change for the
// worse: lossless exactly half a row; JPEG 95 max 3.1 (where the field meets
// its surroundings, whose sharp edges ring), 99 % within 0.75, mean 0.27,
// 1.3 inside the field; JPEG 75 max 2.1, 99 % within 1.43, mean 0.48, 1.9
// inside.
struct TBound {
  const char* Name;
  double Max, P99, Mean, InnerMax;  // in rows
};

TEST(Accuracy, ReadingsOfASceneStayWithinTheBoundOfEachFileKind) {
  const ThermalScene::TScene Scene = ThermalScene::MakeScene(320, 240, 96);
  const double Row = (Scene.Top - Scene.Bottom) / (Scene.Rows - 1);
  const TTempFolder Folder;
  const struct {
    TBound Bound;
    std::vector<std::uint8_t> File;
    const char* Name;
  } Cases[] = {
      {{"bmp", 0.5, 0.5, 0.3, 0.5}, BmpWriter::WriteBmp24(Scene.Width, Scene.Height, Scene.Pixels), "scene.bmp"},
      {{"png", 0.5, 0.5, 0.3, 0.5}, PngWriter::WritePngRgb(Scene.Width, Scene.Height, Scene.Pixels), "scene.png"},
      {{"jpeg 95", 3.5, 1.0, 0.35, 1.5}, Jpeg(Scene, 95), "scene95.jpg"},
      {{"jpeg 75", 2.5, 1.75, 0.6, 2.25}, Jpeg(Scene, 75), "scene75.jpg"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Bound.Name);
    const TErrors Errors = Measure(Scene, Folder.Write(Case.Name, Case.File));
    std::printf("%-8s max %.3f  p99 %.3f  mean %.3f  inner max %.3f rows\n", Case.Bound.Name, Errors.Max / Row,
                Errors.P99 / Row, Errors.Mean / Row, Errors.InnerMax / Row);
    EXPECT_EQ(Errors.OverDerivedBound, 0);
    const double Slack = 1e-5;  // a float's rounding at these temperatures
    EXPECT_LE(Errors.Max, Case.Bound.Max * Row + Slack);
    EXPECT_LE(Errors.P99, Case.Bound.P99 * Row + Slack);
    EXPECT_LE(Errors.Mean, Case.Bound.Mean * Row + Slack);
    EXPECT_LE(Errors.InnerMax, Case.Bound.InnerMax * Row + Slack);
  }
}

}  // namespace
