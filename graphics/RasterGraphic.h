#pragma once

#include <utility>

#include "graphics/Graphic.h"
#include "graphics/Raster.h"

// A picture kind that is decoded whole into a raster when it is read: the
// bitmap, the JPEG and the PNG picture. A new one is empty (0 x 0).
class TRasterGraphic : public TGraphic {
public:
  int Width() const noexcept override { return FRaster.Width(); }
  int Height() const noexcept override { return FRaster.Height(); }

  const TRaster& Raster() const noexcept { return FRaster; }

  // All rows, unless the file ended early: then the rows it is known to have
  // held whole (each kind says which).
  TRowSpan WholeRows() const noexcept { return FWholeRows; }

  // Hands the pixels over without a copy, leaving the picture empty.
  TRaster TakeRaster() noexcept {
    FWholeRows = {};
    return std::move(FRaster);
  }

protected:
  TRasterGraphic() = default;

  TRaster FRaster;
  TRowSpan FWholeRows;
};
