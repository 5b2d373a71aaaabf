#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <string>

#include "graphics/Graphic.h"

class QPainter;
class TBitmap;

// The extension of a file name: the text after its last full stop, provided no
// "\", ":" or "/" follows that stop; empty otherwise.
std::string FileNameExtension(const std::string& FileName);

// A picture of any kind the window opens (graphics/PictureKinds.h), chosen by
// the file name's extension. It starts empty.
class TPicture {
public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Reads the whole file into a new picture and only on success replaces the
  // old one. Raises "Unknown picture file extension (.<ext>)" for a kind the
  // window does not open, or the loader's error.
  void LoadFromFile(const std::string& FileName);
  // Loads a BMP held in memory (the built-in picture).
  void LoadBitmapFromBytes(std::span<const std::uint8_t> Bytes);

  const TGraphic* Graphic() const noexcept { return FGraphic.get(); }
  // The bitmap the picture holds, or null for a picture of another kind.
  const TBitmap* Bitmap() const noexcept;

  int Width() const noexcept { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const noexcept { return FGraphic ? FGraphic->Height() : 0; }

  // Draws the picture unscaled with its top-left corner at the origin.
  void Draw(QPainter& Painter) const;

private:
  void Assign(std::unique_ptr<TGraphic> Graphic);

  std::unique_ptr<TGraphic> FGraphic;
  // The picture as Qt shows it: a view sharing the graphic's pixels where it
  // has a raster, a decoded image for an icon stored as PNG; none for a
  // metafile, which is played instead.
  QImage FImage;
};
