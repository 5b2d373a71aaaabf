#pragma once

// An iron bar inside a grey frame on a ground of its own, whose last Noisy
// rows differ by 32 levels between neighbouring columns, as JPEG's noise
// breaks up a bar's dark end: the finder's column pairs stop agreeing there,
// yet the median across each row still steps as the bar does.

#include <vector>

#include "graphics/PixelBox.h"
#include "graphics/TColor.h"
#include "support/ThermalScene.h"

namespace NoisyEndBar {

inline constexpr TColor Ground = 0x800080;  // far from every row of the bar

struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;  // top row first
  TPixelBox Bar;               // the coloured strip, without its frame
};

inline TPicture Make(int Noisy, int Rows = 100) {
  constexpr int Across = 10;
  constexpr int Frame = 2;
  TPicture Picture;
  Picture.Bar = {20, 10 + Frame, Across, Rows};
  Picture.Width = Picture.Bar.X + Across + 20;
  Picture.Height = Picture.Bar.Y + Rows + Frame + 10;
  Picture.Pixels.assign(static_cast<std::size_t>(Picture.Width) * Picture.Height, Ground);
  const std::vector<TColor> Palette = ThermalScene::IronPalette(Rows);
  for (int Y = Picture.Bar.Y - Frame; Y < Picture.Bar.Y + Rows + Frame; ++Y) {
    for (int X = Picture.Bar.X; X < Picture.Bar.X + Across; ++X) {
      const int Row = Y - Picture.Bar.Y;
      TColor Color = ThermalScene::FrameGrey;
      if (Row >= 0 && Row < Rows) {
        Color = Palette[static_cast<std::size_t>(Row)];
        if (Row >= Rows - Noisy && (X - Picture.Bar.X) % 2 == 1) {
          Color = RGB(RedOf(Color) + 32, GreenOf(Color) + 32, BlueOf(Color) + 32);
        }
      }
      Picture.Pixels[static_cast<std::size_t>(Y) * Picture.Width + X] = Color;
    }
  }
  return Picture;
}

}  // namespace NoisyEndBar
