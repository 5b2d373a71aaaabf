#pragma once

// An iron bar inside a grey frame on a ground of its own, whose last Noisy
// rows differ by 32 levels between neighbouring columns, as JPEG's noise
// breaks up a bar's dark end: the finder's column pairs stop agreeing there,
// yet the median across each row still steps as the bar does. Zigzag: the
// bar's colours kept 20 levels from black and white, and its columns 15
// levels lighter and darker by turns, the median of a row lighter and of
// the next darker: its rows past the search's end zigzag by 30 levels
// around the end's colour, as JPEG's noise at a lower quality makes them.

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

inline TPicture Make(int Noisy, int Rows = 100, bool Zigzag = false) {
  constexpr int Across = 10;
  constexpr int Frame = 2;
  TPicture Picture;
  Picture.Bar = {20, 10 + Frame, Across, Rows};
  Picture.Width = Picture.Bar.X + Across + 20;
  Picture.Height = Picture.Bar.Y + Rows + Frame + 10;
  Picture.Pixels.assign(static_cast<std::size_t>(Picture.Width) * Picture.Height, Ground);
  const std::vector<TColor> Palette = ThermalScene::IronPalette(Rows);
  const auto Lift = [](int Level) { return 20 + Level * 215 / 255; };
  for (int Y = Picture.Bar.Y - Frame; Y < Picture.Bar.Y + Rows + Frame; ++Y) {
    for (int X = Picture.Bar.X; X < Picture.Bar.X + Across; ++X) {
      const int Row = Y - Picture.Bar.Y;
      const int Column = X - Picture.Bar.X;
      TColor Color = ThermalScene::FrameGrey;
      if (Row >= 0 && Row < Rows) {
        const TColor Bar = Palette[static_cast<std::size_t>(Row)];
        const bool Broken = Row >= Rows - Noisy;
        // Of ten columns five lighter, or with Zigzag on every other row four.
        const bool Lighter = Column % 2 == 1 && (!Zigzag || Row % 2 == 0 || Column < 9);
        const int Noise = !Broken ? 0 : !Zigzag ? (Lighter ? 32 : 0) : Lighter ? 15 : -15;
        const auto Level = [&](int Value) { return (Zigzag ? Lift(Value) : Value) + Noise; };
        Color = RGB(Level(RedOf(Bar)), Level(GreenOf(Bar)), Level(BlueOf(Bar)));
      }
      Picture.Pixels[static_cast<std::size_t>(Y) * Picture.Width + X] = Color;
    }
  }
  return Picture;
}

}  // namespace NoisyEndBar
