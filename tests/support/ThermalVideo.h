#pragma once

// Frames of a thermal video with a known temperature at every field pixel:
// the scene of ThermalScene.h at a phase that turns over the video, its bar
// at the right and the bar's range printed above and below it in the pixel
// font, white on dark label boxes, as cameras burn theirs in, with the
// scale's unit above them. The bar may move and the range change from frame
// to frame. For the video tests, the benchmark and the demonstration video.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/Raster.h"
#include "outputs/PixelFont.h"
#include "support/ColorRaster.h"
#include "support/ThermalScene.h"
#include "video/VideoWriter.h"

namespace ThermalVideo {

inline constexpr int DefaultLabelScale = 2;

struct TFrameLayout {
  int Width = 320;
  int Height = 240;
  int Rows = 96;
  double Phase = 0;  // radians
  double Top = 37;
  double Bottom = 24;
  int BarDown = 0;  // pixels the bar and its labels sit lower than the scene puts them
  // Screen pixels per font pixel. The range reader leaves digits under 8
  // pixels high unread, so the 5 x 7 font is drawn twice as large; even so
  // its slashed 0 is not read: ranges without a 0 in them read.
  int LabelScale = DefaultLabelScale;
  bool WithBar = true;  // false: the overlay is off, bar and labels
  // The bar's last rows whose every other column is 32 levels lighter, as
  // JPEG's noise breaks up a dark end.
  int NoisyEnd = 0;
  // The scale's unit, "°C" or "°F", printed once above its top number as
  // cameras head their scales; "" for none, the numbers' unit then to be
  // given. (The recogniser reads the pixel font's "37 °C" as "FC" or "C"
  // once libx264 has blurred it, and "37°C" not even losslessly, while it
  // reads the unit on a line of its own through libx264, MJPEG and MPEG-4.)
  std::string Unit = "°C";
  // A spot readout printed at the top left, as cameras print one, e.g.
  // "31 °F" (a unit printed away from the bar); "" for none.
  std::string Readout;
};

inline std::string LabelText(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, Value == std::floor(Value) ? "%.0f" : "%.1f", Value);
  return Text;
}

inline constexpr TColor LabelGround = 0x181818;

// The scene with its labels; Truth and Pixels as ThermalScene gives them,
// the bar's box moved down by BarDown, and no truth where a label covers
// the field (the bar lies near the picture's edge, and the labels are
// wider than it).
inline ThermalScene::TScene MakeFrame(const TFrameLayout& Layout) {
  ThermalScene::TScene Scene =
      ThermalScene::MakeScene(Layout.Width, Layout.Height, Layout.Rows, Layout.Top, Layout.Bottom, Layout.Phase);
  auto At = [&Scene](int X, int Y) -> TColor& { return Scene.Pixels[static_cast<std::size_t>(Y) * Scene.Width + X]; };
  if (Layout.BarDown != 0) {
    std::vector<TColor> Box;
    for (int Y = 0; Y < Scene.BarBoxHeight; ++Y) {
      for (int X = 0; X < Scene.BarBoxWidth; ++X) {
        Box.push_back(At(Scene.BarX + X, Scene.BarY + Y));
        At(Scene.BarX + X, Scene.BarY + Y) = ThermalScene::Background;
      }
    }
    Scene.BarY += Layout.BarDown;
    for (int Y = 0; Y < Scene.BarBoxHeight; ++Y) {
      for (int X = 0; X < Scene.BarBoxWidth; ++X) {
        At(Scene.BarX + X, Scene.BarY + Y) = Box[static_cast<std::size_t>(Y) * Scene.BarBoxWidth + X];
      }
    }
  }
  // Text on its ground box, 3 pixels wider all round, from Left, Top.
  const auto Print = [&](const std::string& Words, int Left, int Top) {
    const PixelFont::TText Text = PixelFont::Render(Words, Layout.LabelScale);
    for (int Y = -3; Y < Text.Height + 3; ++Y) {
      for (int X = -3; X < Text.Width + 3; ++X) {
        const int Px = Left + X, Py = Top + Y;
        if (Px < 0 || Py < 0 || Px >= Scene.Width || Py >= Scene.Height) continue;
        const bool Ink = X >= 0 && Y >= 0 && X < Text.Width && Y < Text.Height && Text.At(X, Y);
        At(Px, Py) = Ink ? clWhite : LabelGround;
        Scene.Truth[static_cast<std::size_t>(Py) * Scene.Width + Px] = std::nan("");
      }
    }
  };
  // Each label centred over (or under) the bar, Off pixels off its frame.
  const auto Label = [&](const std::string& Words, bool Above, int Off) {
    const PixelFont::TText Text = PixelFont::Render(Words, Layout.LabelScale);
    const int Middle = Scene.BarX + Scene.BarBoxWidth / 2;
    const int Left = std::clamp(Middle - Text.Width / 2, 3, Scene.Width - Text.Width - 4);
    Print(Words, Left, Above ? Scene.BarY - Off - Text.Height : Scene.BarY + Scene.BarBoxHeight + Off);
  };
  if (!Layout.WithBar) {
    for (int Y = 0; Y < Scene.BarBoxHeight; ++Y) {
      for (int X = 0; X < Scene.BarBoxWidth; ++X) At(Scene.BarX + X, Scene.BarY + Y) = ThermalScene::Background;
    }
    return Scene;
  }
  Label(LabelText(Layout.Top), true, 6);
  Label(LabelText(Layout.Bottom), false, 6);
  // A line above the top number, its ground 4 pixels clear of the number's.
  const int LineHeight = PixelFont::GlyphHeight * Layout.LabelScale;
  if (!Layout.Unit.empty()) Label(Layout.Unit, true, 6 + LineHeight + 10);
  if (!Layout.Readout.empty()) Print(Layout.Readout, 6, 6);
  const int Edge = ThermalScene::FrameWidth;
  for (int Y = Scene.BarY + Edge + Layout.Rows - Layout.NoisyEnd; Y < Scene.BarY + Edge + Layout.Rows; ++Y) {
    for (int X = Scene.BarX + Edge + 1; X < Scene.BarX + Scene.BarBoxWidth - Edge; X += 2) {
      const TColor Color = At(X, Y);
      At(X, Y) = RGB(RedOf(Color) + 32, GreenOf(Color) + 32, BlueOf(Color) + 32);
    }
  }
  return Scene;
}

inline TRaster RasterOf(const ThermalScene::TScene& Scene) { return ::RasterOf(Scene.Width, Scene.Height, Scene.Pixels); }

// Count frames of Layout, frame I at phase 2 pi I / Count (one turn over the
// video), the layout changed per frame by Vary(I, Layout) where given.
template <class TVary>
void WriteVideo(const std::string& FileName, TVideoRecipe Recipe, TFrameLayout Layout, int Count, TVary Vary) {
  Recipe.Width = Layout.Width;
  Recipe.Height = Layout.Height;
  TVideoWriter Writer(FileName, Recipe);
  for (int Index = 0; Index < Count; ++Index) {
    TFrameLayout Frame = Layout;
    Frame.Phase = 2 * M_PI * Index / Count;
    Vary(Index, Frame);
    Writer.Write(RasterOf(MakeFrame(Frame)));
  }
  Writer.Finish();
}

inline void WriteVideo(const std::string& FileName, const TVideoRecipe& Recipe, const TFrameLayout& Layout, int Count) {
  WriteVideo(FileName, Recipe, Layout, Count, [](int, TFrameLayout&) {});
}

}  // namespace ThermalVideo
