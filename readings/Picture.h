#pragma once

#include <string>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A picture as the tool reads it: a bitmap, JPEG or PNG file decoded whole,
// chosen by its name's extension as the window chooses.
struct TPicture {
  TRaster Raster;      // Rgb32, or Indexed8 for a palette bitmap
  TRowSpan WholeRows;  // the rows the file held whole
  bool CutShort() const noexcept { return WholeRows.Count != Raster.Height(); }
};

// Whether the name ends in .bmp, .jpg, .jpeg or .png, in any case.
bool IsPictureName(const std::string& FileName);

// Raises the reader's own errors (graphics/Errors.h) and, for any other
// extension, EInvalidGraphic "Unknown picture file extension (.<ext>)".
TPicture LoadPicture(const std::string& FileName);

// "rows 0-99 of 240", "no row of 240": the rows a cut-short file held.
std::string DescribeWholeRows(const TPicture& Picture);
