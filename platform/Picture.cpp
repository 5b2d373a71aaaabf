#include "platform/Picture.h"

#include <QPainter>

#include <algorithm>
#include <cctype>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/Icon.h"
#include "graphics/JPEGImage.h"
#include "graphics/Metafile.h"
#include "platform/Canvas.h"
#include "platform/MetafilePainter.h"

namespace {

std::string Lowercase(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Text;
}

std::unique_ptr<TGraphic> NewGraphicFor(const std::string& Extension) {
  const std::string Kind = Lowercase(Extension);
  if (Kind == "bmp") return std::make_unique<TBitmap>();
  if (Kind == "jpg" || Kind == "jpeg") return std::make_unique<TJPEGImage>();
  if (Kind == "ico") return std::make_unique<TIcon>();
  if (Kind == "wmf" || Kind == "emf") return std::make_unique<TMetafile>();
  throw EInvalidGraphic("Unknown picture file extension (." + Extension + ")");
}

// The image Qt shows for a graphic: a view of its pixels where it has them.
// An icon stored as PNG is decoded here, as part of loading it.
QImage ImageOf(const TGraphic& Graphic) {
  if (const auto* Bitmap = dynamic_cast<const TBitmap*>(&Graphic)) return RasterImage(Bitmap->Raster());
  if (const auto* Jpeg = dynamic_cast<const TJPEGImage*>(&Graphic)) return RasterImage(Jpeg->Raster());
  if (const auto* Icon = dynamic_cast<const TIcon*>(&Graphic)) {
    if (!Icon->IsPng()) return RasterImage(Icon->Raster());
    const std::span<const std::uint8_t> Png = Icon->PngImage();
    QImage Image;
    if (Png.size() > static_cast<std::size_t>(INT32_MAX) ||
        !Image.loadFromData(Png.data(), static_cast<int>(Png.size()), "PNG")) {
      throw EInvalidGraphic(SInvalidIcon);
    }
    return Image;
  }
  return QImage();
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
