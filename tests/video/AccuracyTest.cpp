// End to end through each encoder: the scene of known temperatures, changing
// from frame to frame, painted through its bar, encoded, decoded and read
// back against the bar cut from each decoded frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "VideoFiles.h"
#include "readings/Bar.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/RowTemperatures.h"
#include "support/TempFolder.h"
#include "video/VideoReader.h"

namespace {

struct TErrors {
  int Frames = 0;
  int OverDerivedBound = 0;  // pixels whose error passes the bound derived below
  double Max = 0;
  double P99 = 0;       // 99 % of the pixels are within this
  double Mean = 0;
  double InnerMax = 0;  // away from the field's edges (8 pixels)
};

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int Rows = 96;
constexpr int Count = 12;

TErrors Measure(const std::string& File) {
  TVideoReader Reader(File);
  TErrors Result;
  std::vector<double> Errors;
  TVideoFrame Frame;
  while (Reader.Next(Frame)) {
    const ThermalScene::TScene Scene = VideoFiles::SceneOfFrame(Width, Height, Rows, static_cast<int>(Frame.Number), Count);
    ++Result.Frames;
    TBar Bar =
        CutBar(Frame.Picture, {Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight}, THotEnd::Start);
    // The box holds the bar's frame: a row above and below it.
    const auto FrameRows = static_cast<std::ptrdiff_t>(ThermalScene::FrameWidth);
    Bar.Colors = std::vector<TColor>(Bar.Colors.begin() + FrameRows, Bar.Colors.end() - FrameRows);
    EXPECT_EQ(Bar.Colors.size(), static_cast<std::size_t>(Rows)) << File << " frame " << Frame.Number;
    const int Cut = static_cast<int>(Bar.Colors.size());
    const TBarMatcher Matcher(Bar.Colors, RowTemperatures(Cut, {{0, Scene.Top}, {Cut - 1, Scene.Bottom}}), {});
    TColorValues Values(Matcher);
    const std::vector<float> Grid = ReadGrid(Values, Frame.Picture);
    // How far the encoder moved the bar's colours.
    double BarShift = 0;
    for (int I = 0; I < std::min(Cut, Rows); ++I) {
      BarShift = std::max(BarShift, ColorDistance(Bar.Colors[static_cast<std::size_t>(I)],
                                                  Scene.Palette[static_cast<std::size_t>(I)]));
    }
    const double Separation = ThermalScene::LeastSeparation(Scene.Palette);
    const double Row = (Scene.Top - Scene.Bottom) / (Rows - 1);
    for (int Y = 0; Y < Height; ++Y) {
      for (int X = 0; X < Scene.FieldWidth; ++X) {
        const std::size_t At = static_cast<std::size_t>(Y) * Width + X;
        const double Error = std::abs(Grid[At] - Scene.TruthAt(X, Y));
        // As for a still picture: the painted row t is within half a row of
        // the truth; the encoder moved the pixel's colour by Shift and each
        // bar row's by at most BarShift, so the row m read has
        // d(bar'[m], pixel') <= d(bar'[t], pixel') <= Shift + BarShift, and
        // the painted colours of m and t lie within 2 (Shift + BarShift):
        // |m - t| <= 2 (Shift + BarShift) / Separation rows.
        const double Shift = ColorDistance(Frame.Picture.Pixel(X, Y), Scene.Pixels[At]);
        const double Bound = (0.5 + 2 * (Shift + BarShift) / Separation) * Row + 1e-5;
        if (Error > Bound) ++Result.OverDerivedBound;
        Errors.push_back(Error / Row);
        if (X >= 8 && Y >= 8 && X < Scene.FieldWidth - 8 && Y < Height - 8) {
          Result.InnerMax = std::max(Result.InnerMax, Error / Row);
        }
      }
    }
  }
  if (Errors.empty()) return Result;
  std::sort(Errors.begin(), Errors.end());
  Result.Max = Errors.back();
  for (const double Error : Errors) Result.Mean += Error / static_cast<double>(Errors.size());
  Result.P99 = Errors[Errors.size() * 99 / 100];
  return Result;
}

// Every pixel of every frame must stay within the bound derived in Measure:
// for FFV1, which keeps the RGB pixels, that is half a row. The figures, in
// bar rows of 13 / 95 degrees, are the errors measured on this video with a
// margin, to catch a change for the worse: libx264 (CRF 18) max 2.75, 99 %
// within 1.67, mean 0.51, 2.75 inside the field; MPEG-4 part 2 (q 3) max
// 2.80, 1.66, 0.49, 2.80; MJPEG (q 3) max 2.77, 1.60, 0.50, 2.77. Most of it
// is the 4:2:0 chroma every lossy encoder here keeps: the iron palette's
// hue turns within a few pixels where the field is steep.
struct TBound {
  double Max, P99, Mean, InnerMax;  // in rows
};

struct TCodecCase {
  const char* Name;
  TVideoRecipe Recipe;
  TBound Bound;
};

TEST(VideoAccuracy, ReadingsOfEveryFrameStayWithinTheBoundOfEachEncoder) {
  auto Recipe = [](const char* Encoder, const char* Container, const char* Options) {
    TVideoRecipe R;
    R.Encoder = Encoder;
    R.Container = Container;
    R.Options = Options;
    R.Width = Width;
    R.Height = Height;
    return R;
  };
  const TCodecCase Cases[] = {
      {"ffv1", Recipe("ffv1", "matroska", ""), {0.5, 0.5, 0.3, 0.5}},
      {"libx264", Recipe("libx264", "mp4", "crf=18:preset=medium"), {3.25, 2.0, 0.6, 3.25}},
      {"mpeg4", Recipe("mpeg4", "avi", "qmin=3:qmax=3"), {3.25, 2.0, 0.6, 3.25}},
      {"mjpeg", Recipe("mjpeg", "avi", "qmin=3:qmax=3"), {3.25, 2.0, 0.6, 3.25}},
  };
  const TTempFolder Folder;
  for (const TCodecCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string File = (Folder.Path() / (std::string(Case.Name) + ".video")).string();
    VideoFiles::WriteSceneVideo(File, Case.Recipe, Rows, Count);
    const TErrors Errors = Measure(File);
    std::printf("%-8s frames %d  max %.3f  p99 %.3f  mean %.3f  inner max %.3f rows\n", Case.Name, Errors.Frames,
                Errors.Max, Errors.P99, Errors.Mean, Errors.InnerMax);
    EXPECT_EQ(Errors.Frames, Count);
    EXPECT_EQ(Errors.OverDerivedBound, 0);
    EXPECT_LE(Errors.Max, Case.Bound.Max);
    EXPECT_LE(Errors.P99, Case.Bound.P99);
    EXPECT_LE(Errors.Mean, Case.Bound.Mean);
    EXPECT_LE(Errors.InnerMax, Case.Bound.InnerMax);
  }
}

}  // namespace
