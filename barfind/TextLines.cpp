#include "barfind/TextLines.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdlib>
#include <numeric>
#include <string>

namespace {

constexpr int MinDigitHeight = 5;
constexpr int MaxDigitHeight = 64;
constexpr int MinContrast = 50;
// Ink is at least this light (or dark), and this far above (below) the mean
// of the square of this radius around it.
constexpr int LightInk = 130;
constexpr int DarkInk = 110;
constexpr int InkLift = 25;
constexpr int NeighbourhoodRadius = 7;
// A decimal point of the smallest digits printed is a pixel or two, of the
// tallest a few more; at most this many across and down.
constexpr int SpeckSize = 4;

struct TShape {
  TPixelBox Box;
  int Pixels = 0;
  bool Cut = false;  // touches the region's edge inside the picture
  int Contrast = 0;  // how far its ink stands from the pixels around it
  std::vector<int> Members;  // region pixel indices
};

// The mean luma of each pixel's square neighbourhood, from a summed-area table.
std::vector<int> LocalMeans(const std::vector<std::uint8_t>& Luma, int Width, int Height) {
  const auto Stride = static_cast<std::size_t>(Width + 1);
  std::vector<long> Sums(Stride * static_cast<std::size_t>(Height + 1), 0);
  for (int Y = 0; Y < Height; ++Y) {
    long Row = 0;
    for (int X = 0; X < Width; ++X) {
      Row += Luma[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)];
      Sums[static_cast<std::size_t>(Y + 1) * Stride + static_cast<std::size_t>(X + 1)] = Sums[static_cast<std::size_t>(Y) * Stride + static_cast<std::size_t>(X + 1)] + Row;
    }
  }
  std::vector<int> Means(Luma.size());
  for (int Y = 0; Y < Height; ++Y) {
    const int Top = std::max(0, Y - NeighbourhoodRadius);
    const int Bottom = std::min(Height, Y + NeighbourhoodRadius + 1);
    for (int X = 0; X < Width; ++X) {
      const int Left = std::max(0, X - NeighbourhoodRadius);
      const int Right = std::min(Width, X + NeighbourhoodRadius + 1);
      const long Sum = Sums[static_cast<std::size_t>(Bottom) * Stride + static_cast<std::size_t>(Right)] -
                       Sums[static_cast<std::size_t>(Top) * Stride + static_cast<std::size_t>(Right)] -
                       Sums[static_cast<std::size_t>(Bottom) * Stride + static_cast<std::size_t>(Left)] +
                       Sums[static_cast<std::size_t>(Top) * Stride + static_cast<std::size_t>(Left)];
      Means[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)] =
          static_cast<int>(Sum / ((Bottom - Top) * (Right - Left)));
    }
  }
  return Means;
}

// 8-connected shapes of the mask, by a flood from each unvisited pixel.
std::vector<TShape> ShapesOf(const std::vector<std::uint8_t>& Mask, const std::vector<std::uint8_t>& Luma, bool Light,
                             const TPixelBox& Region, const TPlane& Plane) {
  std::vector<TShape> Shapes;
  std::vector<std::uint8_t> Seen(Mask.size(), 0);
  std::vector<int> Stack;
  for (int Start = 0; Start < static_cast<int>(Mask.size()); ++Start) {
    if (!Mask[static_cast<std::size_t>(Start)] || Seen[static_cast<std::size_t>(Start)]) continue;
    TShape Shape;
    int Left = Region.Width, Right = -1, Top = Region.Height, Bottom = -1;
    Stack.assign(1, Start);
    Seen[static_cast<std::size_t>(Start)] = 1;
    while (!Stack.empty()) {
      const int At = Stack.back();
      Stack.pop_back();
      Shape.Members.push_back(At);
      const int X = At % Region.Width;
      const int Y = At / Region.Width;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
      Top = std::min(Top, Y);
      Bottom = std::max(Bottom, Y);
      for (int Dy = -1; Dy <= 1; ++Dy) {
        for (int Dx = -1; Dx <= 1; ++Dx) {
          const int Nx = X + Dx;
          const int Ny = Y + Dy;
          if (Nx < 0 || Ny < 0 || Nx >= Region.Width || Ny >= Region.Height) continue;
          const int Next = Ny * Region.Width + Nx;
          if (Mask[static_cast<std::size_t>(Next)] && !Seen[static_cast<std::size_t>(Next)]) {
            Seen[static_cast<std::size_t>(Next)] = 1;
            Stack.push_back(Next);
          }
        }
      }
    }
    // The ground: the pixels just around the shape that are not ink. A mark
    // of a pixel or two (a decimal point) is blurred into that ground by the
    // camera's JPEG and only its core keeps the ink's level: its strength is
    // its strongest pixel's, a larger shape's the mean of its pixels.
    long InkSum = 0;
    int Strongest = Light ? 0 : 255;
    for (int At : Shape.Members) {
      const int Value = Luma[static_cast<std::size_t>(At)];
      InkSum += Value;
      Strongest = Light ? std::max(Strongest, Value) : std::min(Strongest, Value);
    }
    const bool Speck = Right - Left < SpeckSize && Bottom - Top < SpeckSize;
    long GroundSum = 0;
    long GroundCount = 0;
    for (int Y = std::max(0, Top - 1); Y <= std::min(Region.Height - 1, Bottom + 1); ++Y) {
      for (int X = std::max(0, Left - 1); X <= std::min(Region.Width - 1, Right + 1); ++X) {
        const auto At = static_cast<std::size_t>(Y * Region.Width + X);
        if (Mask[At]) continue;
        GroundSum += Luma[At];
        ++GroundCount;
      }
    }
    if (GroundCount > 0) {
      const long Level = Speck ? Strongest : InkSum / static_cast<long>(Shape.Members.size());
      const long Difference = Level - GroundSum / GroundCount;
      Shape.Contrast = static_cast<int>(Light ? Difference : -Difference);
    }
    Shape.Box = {Region.X + Left, Region.Y + Top, Right - Left + 1, Bottom - Top + 1};
    Shape.Pixels = static_cast<int>(Shape.Members.size());
    Shape.Cut = (Left == 0 && Region.X > 0) || (Top == 0 && Region.Y > 0) ||
                (Right == Region.Width - 1 && Region.X + Region.Width < Plane.Width) ||
                (Bottom == Region.Height - 1 && Region.Y + Region.Height < Plane.Height);
    Shapes.push_back(std::move(Shape));
  }
  return Shapes;
}

// Printed ink stands sharply from its ground, where a bright patch of the
// scene fades into it.
bool Printed(const TShape& Shape) { return !Shape.Cut && Shape.Contrast >= MinContrast; }

// A digit or a unit letter: strokes, neither a speck nor a solid block.
bool DigitLike(const TShape& Shape) {
  const TPixelBox& B = Shape.Box;
  const int Area = B.Width * B.Height;
  return Printed(Shape) && B.Height >= MinDigitHeight && B.Height <= MaxDigitHeight && B.Width * 2 <= B.Height * 5 &&
         Shape.Pixels * 8 >= Area && Shape.Pixels * 5 <= Area * 4;
}

bool Inside(const TPixelBox& Inner, const TPixelBox& Outer) {
  return Inner.X > Outer.X && Inner.Y > Outer.Y && Inner.X + Inner.Width < Outer.X + Outer.Width &&
         Inner.Y + Inner.Height < Outer.Y + Outer.Height;
}

// A label box's outline, or a ring around a spot, holds digits; a digit
// holds at most a dot (the slashed or dotted zero of some fonts).
bool Encloses(const std::vector<TShape>& Shapes, int Index) {
  const TPixelBox& Outer = Shapes[static_cast<std::size_t>(Index)].Box;
  return std::any_of(Shapes.begin(), Shapes.end(), [&](const TShape& Shape) { return DigitLike(Shape) && Inside(Shape.Box, Outer); });
}

int HorizontalGap(const TPixelBox& A, const TPixelBox& B) {
  return std::max(A.X, B.X) - std::min(A.X + A.Width, B.X + B.Width);
}

TPixelBox Union(const TPixelBox& A, const TPixelBox& B) {
  const int Left = std::min(A.X, B.X);
  const int Top = std::min(A.Y, B.Y);
  return {Left, Top, std::max(A.X + A.Width, B.X + B.Width) - Left, std::max(A.Y + A.Height, B.Y + B.Height) - Top};
}

// A small printed shape (a degree ring, a point) in the gap between two
// digit-like shapes, at their height: "12.6 °C" is one line despite its space.
bool SmallBetween(const std::vector<TShape>& Shapes, const TPixelBox& P, const TPixelBox& Q, int Height) {
  const TPixelBox& Left = P.X < Q.X ? P : Q;
  const TPixelBox& Right = P.X < Q.X ? Q : P;
  return std::any_of(Shapes.begin(), Shapes.end(), [&](const TShape& Shape) {
    const TPixelBox& B = Shape.Box;
    return Printed(Shape) && 10 * B.Height <= 7 * Height && B.X >= Left.X + Left.Width && B.X + B.Width <= Right.X &&
           B.Y >= std::min(P.Y, Q.Y) - Height / 4 && B.Y + B.Height <= std::max(P.Y + P.Height, Q.Y + Q.Height);
  });
}

int Median(std::vector<int> Values) {
  std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2), Values.end());
  return Values[Values.size() / 2];
}

int Find(std::vector<int>& Parent, int At) {
  while (Parent[static_cast<std::size_t>(At)] != At) At = Parent[static_cast<std::size_t>(At)] = Parent[static_cast<std::size_t>(Parent[static_cast<std::size_t>(At)])];
  return At;
}

// Digit-like shapes of about one height, overlapping in height and close
// side by side, form a line; the small shapes near it (a sign, a point, a
// degree ring) join the line they sit beside.
std::vector<TTextLine> LinesOf(const std::vector<TShape>& Shapes, const TPixelBox& Region, bool Light) {
  std::vector<int> Digits;
  for (int Index = 0; Index < static_cast<int>(Shapes.size()); ++Index) {
    if (DigitLike(Shapes[static_cast<std::size_t>(Index)]) && !Encloses(Shapes, Index)) Digits.push_back(Index);
  }
  std::vector<int> Parent(Shapes.size());
  std::iota(Parent.begin(), Parent.end(), 0);
  for (int A : Digits) {
    for (int B : Digits) {
      if (B <= A) continue;
      const TPixelBox& P = Shapes[static_cast<std::size_t>(A)].Box;
      const TPixelBox& Q = Shapes[static_cast<std::size_t>(B)].Box;
      const int Lower = std::min(P.Height, Q.Height);
      const int Higher = std::max(P.Height, Q.Height);
      // Digits stand on one base line and reach one height.
      const int Slack = std::max(2, Higher / 6);
      const bool Aligned = std::abs(P.Y - Q.Y) <= Slack && std::abs(P.Y + P.Height - Q.Y - Q.Height) <= Slack;
      const int Apart = HorizontalGap(P, Q);
      const bool Close = Apart <= Higher || (Apart <= 2 * Higher && SmallBetween(Shapes, P, Q, Higher));
      if (5 * Higher <= 8 * Lower && Aligned && Close) {
        Parent[static_cast<std::size_t>(Find(Parent, A))] = Find(Parent, B);
      }
    }
  }
  std::vector<TTextLine> Lines;
  std::vector<int> LineOfRoot(Shapes.size(), -1);
  std::vector<std::vector<int>> Members;
  for (int Index : Digits) {
    const int Root = Find(Parent, Index);
    if (LineOfRoot[static_cast<std::size_t>(Root)] < 0) {
      LineOfRoot[static_cast<std::size_t>(Root)] = static_cast<int>(Lines.size());
      Lines.emplace_back();
      Lines.back().Box = Shapes[static_cast<std::size_t>(Index)].Box;
      Lines.back().Light = Light;
      Members.emplace_back();
    }
    const int Line = LineOfRoot[static_cast<std::size_t>(Root)];
    Lines[static_cast<std::size_t>(Line)].Box = Union(Lines[static_cast<std::size_t>(Line)].Box, Shapes[static_cast<std::size_t>(Index)].Box);
    Members[static_cast<std::size_t>(Line)].push_back(Index);
  }
  for (std::size_t Line = 0; Line < Lines.size(); ++Line) {
    std::vector<int> Heights;
    std::vector<int> Feet;
    for (int Index : Members[Line]) {
      const TPixelBox& B = Shapes[static_cast<std::size_t>(Index)].Box;
      Heights.push_back(B.Height);
      Feet.push_back(B.Y + B.Height);
    }
    Lines[Line].Height = Median(Heights);
    Lines[Line].Base = Median(Feet);
  }
  // The small shapes: each joins the first line whose band it lies in. A
  // degree ring may have passed for a digit of a line of its own.
  for (int Index = 0; Index < static_cast<int>(Shapes.size()); ++Index) {
    const TShape& Shape = Shapes[static_cast<std::size_t>(Index)];
    if (!Printed(Shape)) continue;
    for (std::size_t Line = 0; Line < Lines.size(); ++Line) {
      const TPixelBox& L = Lines[Line].Box;
      const int H = Lines[Line].Height;
      const TPixelBox& B = Shape.Box;
      const bool Small = 10 * B.Height <= 7 * H && B.Width <= H;
      const bool InBand = B.Y >= L.Y - H / 4 && B.Y + B.Height <= L.Y + L.Height + H / 8;
      const bool Beside = B.X + B.Width >= L.X - H && B.X <= L.X + L.Width + H;
      if (Small && InBand && Beside) {
        Members[Line].push_back(Index);
        break;
      }
    }
  }
  for (std::size_t Line = 0; Line < Lines.size(); ++Line) {
    TTextLine& Text = Lines[Line];
    std::sort(Members[Line].begin(), Members[Line].end(), [&](int A, int B) {
      return Shapes[static_cast<std::size_t>(A)].Box.X < Shapes[static_cast<std::size_t>(B)].Box.X;
    });
    for (int Index : Members[Line]) Text.Box = Union(Text.Box, Shapes[static_cast<std::size_t>(Index)].Box);
    Text.Ink.assign(static_cast<std::size_t>(Text.Box.Width) * static_cast<std::size_t>(Text.Box.Height), 0);
    for (int Index : Members[Line]) {
      const TShape& Shape = Shapes[static_cast<std::size_t>(Index)];
      Text.Shapes.push_back(Shape.Box);
      for (int At : Shape.Members) {
        const int X = Region.X + At % Region.Width - Text.Box.X;
        const int Y = Region.Y + At / Region.Width - Text.Box.Y;
        Text.Ink[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Text.Box.Width) + static_cast<std::size_t>(X)] = 1;
      }
    }
  }
  return Lines;
}

}  // namespace

std::vector<TTextLine> FindTextLines(const TPlane& Plane, const TPixelBox& Wanted) {
  const int Left = std::max(0, Wanted.X);
  const int Top = std::max(0, Wanted.Y);
  const int Right = std::min(Plane.Width, Wanted.X + Wanted.Width);
  const int Bottom = std::min(Plane.Height, Wanted.Y + Wanted.Height);
  if (Right - Left < MinDigitHeight || Bottom - Top < MinDigitHeight) return {};
  const TPixelBox Region{Left, Top, Right - Left, Bottom - Top};
  std::vector<std::uint8_t> Luma(static_cast<std::size_t>(Region.Width) * static_cast<std::size_t>(Region.Height));
  for (int Y = 0; Y < Region.Height; ++Y) {
    for (int X = 0; X < Region.Width; ++X) {
      Luma[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Region.Width) + static_cast<std::size_t>(X)] =
          static_cast<std::uint8_t>(LumaOf(Plane.At(Region.X + X, Region.Y + Y)));
    }
  }
  const std::vector<int> Around = LocalMeans(Luma, Region.Width, Region.Height);
  std::vector<TTextLine> Lines;
  // Light ink is what cameras print; dark ink on a light ground is looked for
  // too. Ink stands out from its neighbourhood, whatever the scene's level.
  for (const bool Light : {true, false}) {
    std::vector<std::uint8_t> Mask(Luma.size());
    for (std::size_t At = 0; At < Luma.size(); ++At) {
      Mask[At] = Light ? Luma[At] >= std::max(LightInk, Around[At] + InkLift) : Luma[At] <= std::min(DarkInk, Around[At] - InkLift);
    }
    for (TTextLine& Line : LinesOf(ShapesOf(Mask, Luma, Light, Region, Plane), Region, Light)) Lines.push_back(std::move(Line));
  }
  return Lines;
}

namespace {

// A printed point takes room of its own: the digits either side of it stand
// farther apart than the closest others of the line with nothing between
// them (and no narrow 1 beside them). A speck of the scene between two digits at their usual spacing is no
// point.
bool TakesRoom(const TTextLine& Line, const TPixelBox& Point) {
  std::vector<TPixelBox> Tall;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (Line.IsTall(Shape)) Tall.push_back(Shape);
  }
  int Around = -1;
  int Closest = -1;
  for (std::size_t Index = 1; Index < Tall.size(); ++Index) {
    const int From = Tall[Index - 1].X + Tall[Index - 1].Width;
    const int To = Tall[Index].X;
    if (Point.X >= From && Point.X < To) {
      Around = To - From;
      continue;
    }
    const bool Empty = std::none_of(Line.Shapes.begin(), Line.Shapes.end(), [&](const TPixelBox& Shape) {
      return !Line.IsTall(Shape) && Shape.X >= From && Shape.X < To;
    });
    // A narrow digit (a 1) stands in the room of a wide one: its gaps are no
    // measure of the spacing.
    const bool Narrow = 2 * Tall[Index - 1].Width < Tall[Index - 1].Height || 2 * Tall[Index].Width < Tall[Index].Height;
    if (Empty && !Narrow && (Closest < 0 || To - From < Closest)) Closest = To - From;
  }
  return Closest < 0 || Around > Closest;
}

}  // namespace

TLineMarks MarksOf(const TTextLine& Line) {
  TLineMarks Marks;
  const int H = Line.Height;
  int FirstTall = -1;
  int LastTall = -1;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (!Line.IsTall(Shape)) continue;
    if (FirstTall < 0) FirstTall = Shape.X;
    LastTall = Shape.X + Shape.Width;
  }
  const int Base = Line.Base;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (Line.IsTall(Shape)) {
      ++Marks.Tall;
      if (20 * Shape.Width > 17 * Shape.Height) ++Marks.Wide;
      continue;
    }
    const int Middle = 2 * Shape.Y + Shape.Height;  // twice the centre row
    const bool Dash = 10 * Shape.Width >= 14 * Shape.Height && 10 * Shape.Height <= 3 * H &&
                      Shape.X + Shape.Width <= FirstTall && Middle >= 2 * (Base - H) + 2 * H * 3 / 10 &&
                      Middle <= 2 * (Base - H) + 2 * H * 8 / 10;
    const bool Point = 20 * Shape.Width <= 7 * H && 20 * Shape.Height <= 7 * H &&
                       Base - (Shape.Y + Shape.Height) <= H / 5 + 1 && Shape.X > FirstTall && Shape.X < LastTall;
    if (Dash) Marks.Minus = true;
    if (Point && TakesRoom(Line, Shape)) {
      ++Marks.Points;
      Marks.TallBeforePoint = 0;
      for (const TPixelBox& Other : Line.Shapes) {
        if (Line.IsTall(Other) && Other.X < Shape.X) ++Marks.TallBeforePoint;
      }
    }
  }
  return Marks;
}

namespace {

// The enclosed holes of a shape's ink: runs of ground, joined side by side,
// that do not reach its box's edge. A digit's loop spans a third of its width
// and a fifth of its height, two pixels at least from 9 pixels up: a single
// pixel there is a pinhole JPEG left in a stroke, no loop.
int HolesOf(const TTextLine& Line, const TPixelBox& Shape) {
  const int Smallest = Shape.Height >= 9 ? 2 : 1;
  const int W = Shape.Width;
  const int H = Shape.Height;
  auto Ink = [&](int X, int Y) {
    return Line.Ink[static_cast<std::size_t>(Shape.Y - Line.Box.Y + Y) * static_cast<std::size_t>(Line.Box.Width) +
                    static_cast<std::size_t>(Shape.X - Line.Box.X + X)] != 0;
  };
  std::vector<std::uint8_t> Seen(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
  std::vector<int> Stack;
  int Holes = 0;
  for (int Start = 0; Start < W * H; ++Start) {
    if (Seen[static_cast<std::size_t>(Start)] || Ink(Start % W, Start / W)) continue;
    bool Open = false;
    int Area = 0;
    Stack.assign(1, Start);
    Seen[static_cast<std::size_t>(Start)] = 1;
    while (!Stack.empty()) {
      const int At = Stack.back();
      Stack.pop_back();
      const int X = At % W;
      const int Y = At / W;
      ++Area;
      Open = Open || X == 0 || Y == 0 || X == W - 1 || Y == H - 1;
      for (const auto& [Dx, Dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int Nx = X + Dx;
        const int Ny = Y + Dy;
        if (Nx < 0 || Ny < 0 || Nx >= W || Ny >= H || Ink(Nx, Ny)) continue;
        const auto Next = static_cast<std::size_t>(Ny * W + Nx);
        if (!Seen[Next]) {
          Seen[Next] = 1;
          Stack.push_back(Ny * W + Nx);
        }
      }
    }
    Holes += !Open && Area >= Smallest;
  }
  return Holes;
}

// Whether a row of ink runs unbroken across three quarters of the shape's
// width within its top rows: the bar of a 5 or a 7.
bool TopBar(const TTextLine& Line, const TPixelBox& Shape) {
  const int Rows = std::max(1, Shape.Height / 6);
  for (int Y = 0; Y < Rows; ++Y) {
    int Run = 0;
    int Longest = 0;
    for (int X = 0; X < Shape.Width; ++X) {
      const bool Ink = Line.Ink[static_cast<std::size_t>(Shape.Y - Line.Box.Y + Y) * static_cast<std::size_t>(Line.Box.Width) +
                                static_cast<std::size_t>(Shape.X - Line.Box.X + X)] != 0;
      Run = Ink ? Run + 1 : 0;
      Longest = std::max(Longest, Run);
    }
    if (4 * Longest >= 3 * Shape.Width) return true;
  }
  return false;
}

// Whether ink stands at both the left and the right edge of the shape on
// every row of its middle fifth: the sides of a 0, where an 8's two loops meet
// at a waist narrower than the digit (by a pixel a side, once it is 5 wide).
bool StraightSides(const TTextLine& Line, const TPixelBox& Shape) {
  if (Shape.Width < 5) return false;
  auto Ink = [&](int X, int Y) {
    return Line.Ink[static_cast<std::size_t>(Shape.Y - Line.Box.Y + Y) * static_cast<std::size_t>(Line.Box.Width) +
                    static_cast<std::size_t>(Shape.X - Line.Box.X + X)] != 0;
  };
  for (int Y = Shape.Height * 2 / 5; Y <= Shape.Height * 3 / 5; ++Y) {
    if (!Ink(0, Y) || !Ink(Shape.Width - 1, Y)) return false;
  }
  return true;
}

// Whether ink stands at the shape's left edge between three tenths and two
// fifths of its height down: the upright of a 5, where a 3 is open on the
// left below its top (whose end may curl down to a quarter).
bool UpperLeftStroke(const TTextLine& Line, const TPixelBox& Shape) {
  const int Columns = std::max(1, Shape.Width / 4);
  for (int Y = Shape.Height * 3 / 10; Y <= Shape.Height * 2 / 5; ++Y) {
    for (int X = 0; X < Columns; ++X) {
      if (Line.Ink[static_cast<std::size_t>(Shape.Y - Line.Box.Y + Y) * static_cast<std::size_t>(Line.Box.Width) +
                   static_cast<std::size_t>(Shape.X - Line.Box.X + X)] != 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Each character read against the tall shape it stands for, where they pair
// one to one. A shape holds at most the holes of the digit read (blur and
// breaks in thin strokes only close or open loops, never add one): an 8 read
// as 0, a 6 as 5, a closed 4 as 1 does not pass. A 4 has no bar across its
// top: a 7 read as 4 does not pass. (A small 1's flag may span its top.) Only
// a zero has a dot inside, or straight sides through its middle; a 3 has no
// upright at its upper left, as a 5 has.
bool CharactersFitShapes(const std::string& Text, const TTextLine& Line) {
  std::string Characters;
  for (char C : Text) {
    if (std::isdigit(static_cast<unsigned char>(C)) || C == 'C' || C == 'F') Characters += C;
  }
  std::vector<TPixelBox> Tall;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (Line.IsTall(Shape)) Tall.push_back(Shape);
  }
  if (Tall.size() != Characters.size()) return true;  // touching digits: the counts were checked
  // The most holes each character is printed with: a slashed zero has two.
  constexpr int MostHoles[] = {2, 0, 0, 0, 1, 0, 1, 0, 2, 1};
  for (std::size_t Index = 0; Index < Tall.size(); ++Index) {
    const char C = Characters[Index];
    const int Most = std::isdigit(static_cast<unsigned char>(C)) ? MostHoles[C - '0'] : 0;
    if (HolesOf(Line, Tall[Index]) > Most) return false;
    if (C == '4' && TopBar(Line, Tall[Index])) return false;
    // A mark inside a digit is the dot of a dotted zero, which the
    // recogniser takes for an 8 or a 6.
    const TPixelBox& Outer = Tall[Index];
    const bool Dotted = std::any_of(Line.Shapes.begin(), Line.Shapes.end(), [&](const TPixelBox& Shape) {
      return !(Shape == Outer) && Shape.X > Outer.X && Shape.Y > Outer.Y && Shape.X + Shape.Width < Outer.X + Outer.Width &&
             Shape.Y + Shape.Height < Outer.Y + Outer.Height;
    });
    if (Dotted && C != '0') return false;
    if (C == '8' && StraightSides(Line, Outer)) return false;
    if (C == '3' && UpperLeftStroke(Line, Outer)) return false;
  }
  return true;
}
