#pragma once

// Pictures a camera might save, drawn for the tests: a scene through a
// palette, the palette's bar at one side with or without a frame, and the
// bar's end values printed beside it. Qt's painter draws the text; the
// library under test never sees Qt, only the raster.

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "graphics/Raster.h"

namespace BarPictures {

enum class TPalette { Iron, Rainbow, Grey };
enum class TSide { Right, Left, Bottom };
enum class TLabels { None, Boxed, Plain };

struct TLayout {
  TPalette Palette = TPalette::Iron;
  TSide Side = TSide::Right;
  bool Framed = true;
  TLabels Labels = TLabels::Boxed;
  QString Font = QStringLiteral("DejaVu Sans");
  int PixelSize = 12;
  QString Hot = QStringLiteral("37.0");   // printed at the hot end
  QString Cold = QStringLiteral("24.0");  // printed at the cold end
  bool WithBar = true;
  int Width = 320;
  int Height = 240;
  int Margin = 28;  // between the bar and the picture's side
  // The scene a smooth run through the whole palette, hot at the top, as a
  // warm wall under a cold sky: a strip of it is as long as the picture and
  // ranges as far as a bar.
  bool SmoothScene = false;
};

struct TDrawn {
  QImage Picture;
  TPixelBox Bar;  // the coloured strip alone
};

TDrawn Draw(const TLayout& Layout);

// The picture as the library takes it: Rgb32.
TRaster RasterOf(const QImage& Picture);

// The picture as a camera's JPEG file at Quality.
std::vector<std::uint8_t> JpegFile(const TRaster& Picture, int Quality);

std::string Describe(const TLayout& Layout);

}  // namespace BarPictures
