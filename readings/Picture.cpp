#include "readings/Picture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/JPEGImage.h"
#include "graphics/PNGImage.h"

namespace {

// Without its dot.
std::string ExtensionOf(const std::string& FileName) {
  std::string Extension = std::filesystem::path(FileName).extension().string();
  if (!Extension.empty()) Extension.erase(0, 1);
  return Extension;
}

std::string LowercaseExtension(const std::string& FileName) {
  std::string Extension = ExtensionOf(FileName);
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Extension;
}

template <class TKind>
TPicture Decoded(const std::string& FileName) {
  TKind Graphic;
  Graphic.LoadFromFile(FileName);
  const TRowSpan Whole = Graphic.WholeRows();
  return {Graphic.TakeRaster(), Whole};
}

}  // namespace

bool IsPictureName(const std::string& FileName) {
  const std::string Extension = LowercaseExtension(FileName);
  return Extension == "bmp" || Extension == "jpg" || Extension == "jpeg" || Extension == "png";
}

TPicture LoadPicture(const std::string& FileName) {
  const std::string Extension = LowercaseExtension(FileName);
  if (Extension == "bmp") return Decoded<TBitmap>(FileName);
  if (Extension == "jpg" || Extension == "jpeg") return Decoded<TJPEGImage>(FileName);
  if (Extension == "png") return Decoded<TPNGImage>(FileName);
  throw EInvalidGraphic("Unknown picture file extension (." + ExtensionOf(FileName) + ")");
}

std::string DescribeWholeRows(const TPicture& Picture) {
  const std::string Of = " of " + std::to_string(Picture.Raster.Height());
  const TRowSpan Rows = Picture.WholeRows;
  if (Rows.Count == 0) return "no row" + Of;
  return "rows " + std::to_string(Rows.First) + "-" + std::to_string(Rows.First + Rows.Count - 1) + Of;
}
