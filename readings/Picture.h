#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A picture as the tool reads it: a bitmap, JPEG, PNG or TIFF file decoded
// whole and turned as its orientation tag says, so that every coordinate is
// one of the picture as a viewer shows it. The kinds are chosen by the name's
// extension, as the window chooses.
struct TLoadedPicture {
  TRaster Raster;  // Rgb32, or Indexed8 for a palette bitmap
  // What a cut-short file held: its rows, and (for a file stored turned a
  // quarter) its columns, that are whole. A pixel is real if its row or its
  // column is whole; a file that held everything has all of both.
  TRowSpan WholeRows;
  TRowSpan WholeColumns{};
  bool CutShort() const noexcept { return WholeRows.Count != Raster.Height(); }
  bool Holds(int X, int Y) const noexcept {
    return (Y >= WholeRows.First && Y - WholeRows.First < WholeRows.Count) ||
           (X >= WholeColumns.First && X - WholeColumns.First < WholeColumns.Count);
  }
};

// Whether the name ends in the extension, in any case, of a kind the tool
// reads: those of graphics/PictureKinds.h it reads (bmp, jpg, jpeg, png), and
// tif and tiff, which only the tool reads.
bool IsPictureName(const std::string& FileName);
// Those extensions as the tool's texts name them: ".bmp .jpg .jpeg .png .tif .tiff".
std::string PictureExtensionsText();

// Raises the reader's own errors (graphics/Errors.h): EFOpenError for a name
// that leads to no file, before its extension is looked at; for any other
// extension, EInvalidGraphic "Unknown picture file extension (.<ext>)"; and
// EReadError "Stream read error" for a pipe or device that gave nothing. A
// JPEG's Exif orientation and a TIFF's orientation tag are applied.
TLoadedPicture LoadPicture(const std::string& FileName);

// The size of the picture LoadPicture would give, read off its file's header
// with no pixel decoded: the size the kind's reader finds there, its sides
// swapped where the orientation tag turns the picture a quarter. Nothing
// where the header does not say: a name of no kind the tool reads, of no
// regular file (a pipe or a device is not looked into) or of one that cannot
// be read, a header its reader does not read, or one of no pixel. The caller
// then decodes, which says what is wrong; a file whose header reads may still
// fail to.
struct TShownSize {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  friend bool operator==(const TShownSize&, const TShownSize&) = default;
};
std::optional<TShownSize> ReadShownSize(const std::string& FileName);

// "rows 0-99 of 240", "columns 20-319 of 320", "no row of 240": the part a
// cut-short file held.
std::string DescribeWholeRows(const TLoadedPicture& Picture);
