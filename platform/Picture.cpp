#include "platform/Picture.h"

#include <QPainter>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/Metafile.h"
#include "graphics/PictureKinds.h"
#include "platform/Canvas.h"
#include "platform/MetafilePainter.h"

namespace {

// The window opens the kinds of the table's rows that say so; any other
// extension is unknown to it, whatever else reads it.
std::unique_ptr<TGraphic> NewGraphicFor(const std::string& Extension) {
  const TPictureKind* Kind = FindPictureKind(Extension);
  if (!Kind || !Kind->Window) {
    throw EInvalidGraphic("Unknown picture file extension (." + Extension + ")");
  }
  return Kind->New();
}

// The image Qt shows for a graphic: a view of its decoded pixels, or its PNG
// stream (only an icon holds one) decoded here, as part of loading it; none
// for a graphic that is played.
QImage ImageOf(const TGraphic& Graphic) {
  const TPixels Pixels = Graphic.Pixels();
  if (Pixels.Decoded) return RasterImage(*Pixels.Decoded);
  if (Pixels.Png.empty()) return QImage();
  QImage Image;
  if (Pixels.Png.size() > static_cast<std::size_t>(INT32_MAX) ||
      !Image.loadFromData(Pixels.Png.data(), static_cast<int>(Pixels.Png.size()), "PNG")) {
    throw EInvalidGraphic(SInvalidIcon);
  }
  return Image;
}

}  // namespace

std::string FileNameExtension(const std::string& FileName) {
  const std::size_t Stop = FileName.find_last_of('.');
  if (Stop == std::string::npos || FileName.find_first_of("\\:/", Stop) != std::string::npos) {
    return {};
  }
  return FileName.substr(Stop + 1);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& FileName) {
  std::unique_ptr<TGraphic> Graphic = NewGraphicFor(FileNameExtension(FileName));
  Graphic->LoadFromFile(FileName);
  Assign(std::move(Graphic));
}

void TPicture::LoadBitmapFromBytes(std::span<const std::uint8_t> Bytes) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->LoadFromBytes(Bytes);
  Assign(std::move(Bitmap));
}

void TPicture::Assign(std::unique_ptr<TGraphic> Graphic) {
  QImage Image = ImageOf(*Graphic);
  FGraphic = std::move(Graphic);
  FImage = std::move(Image);
}

// Asking for the kind itself: the canvas is the bitmap's alone, whatever
// other kinds hold pixels.
const TBitmap* TPicture::Bitmap() const noexcept {
  return dynamic_cast<const TBitmap*>(FGraphic.get());
}

void TPicture::Draw(QPainter& Painter) const {
  if (!FImage.isNull()) {
    Painter.drawImage(0, 0, FImage);
  } else if (const auto* Metafile = dynamic_cast<const TMetafile*>(FGraphic.get())) {
    // Played on every paint: an image of it could be as large as the size cap.
    DrawMetafile(Painter, *Metafile, QRect(0, 0, Metafile->Width(), Metafile->Height()));
  }
}
