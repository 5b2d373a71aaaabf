#include "graphics/Orientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

int Valid(int Orientation) noexcept { return Orientation >= 1 && Orientation <= 8 ? Orientation : 1; }

// The stored pixel shown at (X, Y) is (X0 + DxX * X + DxY * Y,
// Y0 + DyX * X + DyY * Y): one affine map per orientation, so that the copy
// is a single loop for all eight.
struct TShownToStored {
  int X0, DxX, DxY;
  int Y0, DyX, DyY;
};

TShownToStored MapOf(int Orientation, int W, int H) noexcept {
  switch (Valid(Orientation)) {
    case 2: return {W - 1, -1, 0, 0, 0, 1};
    case 3: return {W - 1, -1, 0, H - 1, 0, -1};
    case 4: return {0, 1, 0, H - 1, 0, -1};
    case 5: return {0, 0, 1, 0, 1, 0};
    case 6: return {0, 0, 1, H - 1, -1, 0};
    case 7: return {W - 1, 0, -1, H - 1, -1, 0};
    case 8: return {W - 1, 0, -1, 0, 1, 0};
    default: return {0, 1, 0, 0, 0, 1};
  }
}

// Rows counted from the other end.
TRowSpan Reversed(TRowSpan Span, int Length) noexcept {
  return Span.Count == 0 ? TRowSpan{} : TRowSpan{Length - Span.First - Span.Count, Span.Count};
}

}  // namespace

bool SwapsSides(int Orientation) noexcept { return Valid(Orientation) >= 5; }

TRaster ShowUpright(const TRaster& Stored, int Orientation) {
  const int W = Stored.Width(), H = Stored.Height();
  const bool Swap = SwapsSides(Orientation);
  TRaster Shown = TRaster::Allocate(Stored.Format(), Swap ? H : W, Swap ? W : H);
  Shown.Palette() = Stored.Palette();
  if (Shown.Empty()) return Shown;
  const std::ptrdiff_t Size = Stored.Format() == TPixelFormat::Indexed8 ? 1 : 4;
  const TShownToStored Map = MapOf(Orientation, W, H);
  for (int Y = 0; Y < Shown.Height(); ++Y) {
    std::uint8_t* Out = Shown.Line(Y);
    int Sx = Map.X0 + Map.DxY * Y, Sy = Map.Y0 + Map.DyY * Y;
    for (int X = 0; X < Shown.Width(); ++X, Sx += Map.DxX, Sy += Map.DyX) {
      std::memcpy(Out + X * Size, Stored.Line(Sy) + Sx * Size, static_cast<std::size_t>(Size));
    }
  }
  return Shown;
}

TShownPart ShownWholePart(TRowSpan StoredRows, int StoredWidth, int StoredHeight, int Orientation) noexcept {
  // A line across the other way is whole only if every stored row is.
  const bool All = StoredRows.First == 0 && StoredRows.Count == StoredHeight;
  const TRowSpan Across{0, All ? StoredWidth : 0};
  const int O = Valid(Orientation);
  // Mirrored top to bottom (3, 4), or with the first stored row at the right
  // (6, 7), the stored rows count from the other end.
  const bool FromTheEnd = O == 3 || O == 4 || O == 6 || O == 7;
  const TRowSpan Rows = FromTheEnd ? Reversed(StoredRows, StoredHeight) : StoredRows;
  if (SwapsSides(O)) return {Across, Rows};
  return {Rows, Across};
}
