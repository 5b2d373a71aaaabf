#pragma once

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// How a picture is shown when its file says the camera stored it turned: the
// values of the orientation tag (Exif and TIFF), each saying where the stored
// first row and first column are shown.
//
//   1 first row at the top, first column at the left: as stored
//   2 top, right: mirrored left to right
//   3 bottom, right: turned half round
//   4 bottom, left: mirrored top to bottom
//   5 left, top: mirrored along the diagonal from the top left
//   6 right, top: stored a quarter turn anticlockwise, shown turned clockwise
//   7 right, bottom: mirrored along the other diagonal
//   8 left, bottom: stored a quarter turn clockwise, shown turned anticlockwise
//
// 5 to 8 swap the width and the height. Any other value is taken as 1.

// Whether the shown picture is the stored one with width and height swapped.
bool SwapsSides(int Orientation) noexcept;

// The stored raster as it is shown; the same format and palette.
TRaster ShowUpright(const TRaster& Stored, int Orientation);

// The pixels a cut-short file held, in the shown picture. The stored picture's
// whole rows show as whole rows or, turned a quarter, as whole columns; a
// pixel is real if its row is among Rows or its column among Columns.
struct TShownPart {
  TRowSpan Rows;
  TRowSpan Columns;
  friend bool operator==(const TShownPart&, const TShownPart&) = default;
};

// StoredRows of a stored picture of the given size.
TShownPart ShownWholePart(TRowSpan StoredRows, int StoredWidth, int StoredHeight, int Orientation) noexcept;
