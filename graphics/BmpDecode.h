#pragma once

#include <cstdint>

#include "graphics/BmpHeaders.h"
#include "graphics/Raster.h"

// The pixel decoders of an accepted BMP file. Each writes into a raster of
// the layout's size, fresh and therefore zero, and leaves every pixel the
// stored data does not reach as it is: black for direct colour, palette
// index 0 for a palette bitmap.

// Direct colour becomes Rgb32; palette and RLE pictures keep their indices.
inline TPixelFormat BmpPixelFormat(const TBmpLayout& Layout) noexcept {
  return Layout.BitCount <= 8 ? TPixelFormat::Indexed8 : TPixelFormat::Rgb32;
}

// The picture row, counted from the top, of the stored row StoredRow.
inline int BmpPictureRow(const TBmpLayout& Layout, std::int64_t StoredRow) noexcept {
  return static_cast<int>(Layout.TopDown ? StoredRow : Layout.Height - 1 - StoredRow);
}

// Each returns how many stored rows, in stored order, the data held whole:
// the layout's height unless the data ended early. An RLE stream that ends
// with its end-of-bitmap op, or that moves past the last row, is whole.
std::int64_t DecodeBmpRows(const TBmpLayout& Layout, TRaster& Raster);  // uncompressed, bit fields
std::int64_t DecodeBmpRle(const TBmpLayout& Layout, TRaster& Raster);   // BI_RLE8, BI_RLE4
