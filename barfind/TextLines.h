#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "barfind/Plane.h"

// A line of printed text, found as the connected shapes of ink (light on
// dark or dark on light) that stand side by side at one height.
struct TTextLine {
  TPixelBox Box;                  // picture pixels, all its shapes
  std::vector<TPixelBox> Shapes;  // each shape's box, left to right
  std::vector<std::uint8_t> Ink;  // Box.Width x Box.Height, 1 on a shape's pixel
  bool Light = true;              // light ink on a darker ground
  int Height = 0;                 // the height of its digits
  int Base = 0;                   // the row below its digits: they stand on it

  // A digit or a unit letter: of about the digits' height, standing on their
  // base line. A shape as tall that floats above it is no character.
  bool IsTall(const TPixelBox& Shape) const noexcept {
    const int Slack = Height / 6 > 2 ? Height / 6 : 2;
    const int Foot = Shape.Y + Shape.Height - Base;
    return 10 * Shape.Height >= 6 * Height && Foot <= Slack && -Foot <= Slack;
  }
};

// The text lines inside Region (clipped to the picture). Shapes cut by the
// region's edge are left out, unless that edge is the picture's.
std::vector<TTextLine> FindTextLines(const TPlane& Plane, const TPixelBox& Region);

// What the small shapes of a line are, by where they sit.
struct TLineMarks {
  int Tall = 0;        // digits and unit letters
  int Wide = 0;        // tall shapes wide enough to be two touching digits
  bool Minus = false;  // a short dash left of the first tall shape, at mid height
  int Points = 0;      // dots on the base line between tall shapes
  int TallBeforePoint = 0;
};
TLineMarks MarksOf(const TTextLine& Line);

// Each character of a number's text read against the tall shape it stands
// for, where they pair one to one: whether no shape contradicts the digit
// read there (its loops, a 4's top, a zero's dot or sides, a 5's upright).
bool CharactersFitShapes(const std::string& Text, const TTextLine& Line);
