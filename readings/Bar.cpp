/*
 * Turns a box on a picture into a colour bar, hottest row first. The box is checked, its longer
 * side gives the direction, the pixels across each bar row are reduced to one colour, and the list
 * is turned round when the hot end comes last in picture order. The axis, hot-end and box helpers
 * are plain functions of their arguments, and nothing here keeps state between calls. Resampling
 * works on a finished colour list and needs no picture.
 */
#include "readings/Bar.h"

#include <algorithm>
#include <utility>
#include <array>
#include <cstdint>

#include "pipeline/Errors.h"

namespace {

// The lower middle of the values.
int MedianOf(std::vector<int>& Values) {
  // Values must not be empty, and nth_element leaves them reordered. For 9, 1, 7, 3 the index is
  // (4 - 1) / 2 = 1, which gives 3.
  const auto Middle = Values.begin() + static_cast<std::ptrdiff_t>((Values.size() - 1) / 2);
  std::nth_element(Values.begin(), Middle, Values.end());
  return *Middle;
}

// The colours along the bar's length, in picture order (top to bottom or left
// to right), each the median across the bar.
std::vector<TColor> MedianRows(const TPixelView& Picture, const TPixelBox& Box, bool Horizontal) {
  const int Length = Horizontal ? Box.Width : Box.Height;
  const int Across = Horizontal ? Box.Height : Box.Width;
  std::vector<TColor> Rows(static_cast<std::size_t>(Length));
  std::array<std::vector<int>, 3> Channels;
  // The three buffers serve every bar row: each slot is overwritten before the next medians, so
  // the reordering by MedianOf does no harm.
  for (auto& Channel : Channels) Channel.resize(static_cast<std::size_t>(Across));
  for (int Along = 0; Along < Length; ++Along) {
    for (int Step = 0; Step < Across; ++Step) {
      const TColor Color = Horizontal ? Picture.Pixel(Box.X + Along, Box.Y + Step)
                                      : Picture.Pixel(Box.X + Step, Box.Y + Along);
      const auto At = static_cast<std::size_t>(Step);
      Channels[0][At] = RedOf(Color);
      Channels[1][At] = GreenOf(Color);
      Channels[2][At] = BlueOf(Color);
    }
    // The channels are judged apart, so the result may be a colour no pixel has: pure red, green
    // and blue across a row give black.
    Rows[static_cast<std::size_t>(Along)] =
        RGB(MedianOf(Channels[0]), MedianOf(Channels[1]), MedianOf(Channels[2]));
  }
  return Rows;
}

}  // namespace

std::string BoxText(const TPixelBox& Box) {
  return std::to_string(Box.X) + "," + std::to_string(Box.Y) + "," + std::to_string(Box.Width) + "," +
         std::to_string(Box.Height);
}

bool BoxInside(const TPixelBox& Box, int Width, int Height) noexcept {
  // The sums are taken in 64 bits, as X + Width could overflow an int.
  return Box.X >= 0 && Box.Y >= 0 && Box.Width > 0 && Box.Height > 0 &&
         std::int64_t{Box.X} + Box.Width <= Width && std::int64_t{Box.Y} + Box.Height <= Height;
}

std::vector<TColor> ResampleBar(const std::vector<TColor>& Colors, int Rows) {
  std::vector<TColor> Result;
  const auto Last = static_cast<std::int64_t>(Colors.size()) - 1;
  for (std::int64_t Row = 0; Row < Rows; ++Row) {
    // In integers: Row * Last / (Rows - 1) = Below + Part / (Rows - 1).
    const std::int64_t Scaled = Row * Last;
    // Three colours to five rows: row 1 has Scaled 2, so Below is 0 and Part 2 of 4, halfway
    // between the first two colours.
    const std::int64_t Below = Scaled / (Rows - 1), Part = Scaled % (Rows - 1);
    const TColor A = Colors[static_cast<std::size_t>(Below)];
    // The last row lands on Last with Part 0, where Below + 1 would lie past the end.
    const TColor B = Colors[static_cast<std::size_t>(std::min(Below + 1, Last))];
    const auto Mix = [&](int From, int To) {
      // Half the divisor is added to round: from 10 to 21 at Part 2 of 4, (20 + 42 + 2) / 4 = 16.
      return static_cast<int>((From * (Rows - 1 - Part) + To * Part + (Rows - 1) / 2) / (Rows - 1));
    };
    Result.push_back(RGB(Mix(RedOf(A), RedOf(B)), Mix(GreenOf(A), GreenOf(B)), Mix(BlueOf(A), BlueOf(B))));
  }
  return Result;
}

void RefuseUnfitBox(const TPixelView& Picture, const TPixelBox& Box, TBoxOrigin Origin) {
  const auto Refuse = [&](EUnfitBarBox::TWhy Why) {
    throw EUnfitBarBox(Box, Why, Picture.Width(), Picture.Height(), Origin == TBoxOrigin::Found);
  };
  if (!BoxInside(Box, Picture.Width(), Picture.Height())) Refuse(EUnfitBarBox::TWhy::NotInside);
  // Both sides are at least 1 by now, so this refuses just a box of one pixel.
  if (std::max(Box.Width, Box.Height) < 2) Refuse(EUnfitBarBox::TWhy::OneRow);
}

TBarAxis AxisOf(const TPixelBox& Box) noexcept {
  return Box.Width > Box.Height ? TBarAxis::Horizontal : TBarAxis::Vertical;
}

THotEnd HotEndOf(TBarAxis Axis, bool Reversed) noexcept {
  const bool UsualAtStart = Axis == TBarAxis::Vertical;
  return UsualAtStart != Reversed ? THotEnd::Start : THotEnd::End;
}

const char* HotSideName(TBarAxis Axis, THotEnd HotEnd) noexcept {
  const bool Start = HotEnd == THotEnd::Start;
  if (Axis == TBarAxis::Horizontal) return Start ? "left" : "right";
  return Start ? "top" : "bottom";
}

TBar CutBar(const TPixelView& Picture, const TPixelBox& Box, THotEnd HotEnd, TBoxOrigin Origin) {
  // Must come first: MedianRows takes for granted that the box is on the picture and has pixels
  // across it.
  RefuseUnfitBox(Picture, Box, Origin);
  TBar Bar;
  Bar.Box = Box;
  Bar.Axis = AxisOf(Box);
  Bar.HotEnd = HotEnd;
  Bar.Colors = MedianRows(Picture, Box, Bar.Horizontal());
  // Picture order is start first.
  if (HotEnd == THotEnd::End) std::reverse(Bar.Colors.begin(), Bar.Colors.end());
  Bar.RowsCut = static_cast<int>(Bar.Colors.size());
  return Bar;
}
