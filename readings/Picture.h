#pragma once

#include <string>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A picture as the tool reads it: a bitmap, JPEG or PNG file decoded whole,
// chosen by its name's extension as the window chooses.
struct TLoadedPicture {
  TRaster Raster;      // Rgb32, or Indexed8 for a palette bitmap
  TRowSpan WholeRows;  // the rows the file held whole
  bool CutShort() const noexcept { return WholeRows.Count != Raster.Height(); }
};

// Whether the name ends in the extension, in any case, of a kind the tool
// reads (graphics/PictureKinds.h: bmp, jpg, jpeg, png).
bool IsPictureName(const std::string& FileName);
// Those extensions as the tool's texts name them: ".bmp .jpg .jpeg .png".
std::string PictureExtensionsText();

// Raises the reader's own errors (graphics/Errors.h): EFOpenError for a name
// that leads to no file, before its extension is looked at; for any other
// extension, EInvalidGraphic "Unknown picture file extension (.<ext>)"; and
// EReadError "Stream read error" for a pipe or device that gave nothing.
TLoadedPicture LoadPicture(const std::string& FileName);

// "rows 0-99 of 240", "no row of 240": the rows a cut-short file held.
std::string DescribeWholeRows(const TLoadedPicture& Picture);
