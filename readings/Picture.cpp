#include "readings/Picture.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "graphics/Errors.h"
#include "graphics/PictureKinds.h"
#include "graphics/RasterGraphic.h"

namespace {

// Without its dot.
std::string ExtensionOf(const std::string& FileName) {
  std::string Extension = std::filesystem::path(FileName).extension().string();
  if (!Extension.empty()) Extension.erase(0, 1);
  return Extension;
}

// The tool reads the kinds of the table's rows that say so, all decoded whole
// to a raster.
const TPictureKind* ToolKindOf(const std::string& FileName) {
  const TPictureKind* Kind = FindPictureKind(ExtensionOf(FileName));
  return Kind && Kind->Tool ? Kind : nullptr;
}

}  // namespace

bool IsPictureName(const std::string& FileName) { return ToolKindOf(FileName) != nullptr; }

std::string PictureExtensionsText() {
  std::string Text;
  for (const TPictureKind& Kind : PictureKinds()) {
    if (!Kind.Tool) continue;
    if (!Text.empty()) Text += ' ';
    Text += '.';
    Text += Kind.Extension;
  }
  return Text;
}

TLoadedPicture LoadPicture(const std::string& FileName) {
  // A name that leads nowhere is that, whatever its extension.
  std::error_code Status;
  const std::filesystem::file_status File = std::filesystem::status(FileName, Status);
  if (Status) RaiseOpenError(FileName, Status.value());
  const TPictureKind* Kind = ToolKindOf(FileName);
  if (!Kind) {
    throw EInvalidGraphic("Unknown picture file extension (." + ExtensionOf(FileName) + ")");
  }
  const std::unique_ptr<TGraphic> Graphic = Kind->New();
  auto* Raster = dynamic_cast<TRasterGraphic*>(Graphic.get());
  if (!Raster) throw std::logic_error("a kind the tool reads is not decoded whole");
  Raster->LoadFromFile(FileName);
  // An empty bitmap file is an empty picture; a pipe or a device that gave no
  // bytes (a pipe whose writer never came) is a read that found nothing.
  if (Raster->Empty() && !std::filesystem::is_regular_file(File)) throw EReadError(SReadError);
  const TRowSpan Whole = Raster->WholeRows();
  return {Raster->TakeRaster(), Whole};
}

std::string DescribeWholeRows(const TLoadedPicture& Picture) {
  const std::string Of = " of " + std::to_string(Picture.Raster.Height());
  const TRowSpan Rows = Picture.WholeRows;
  if (Rows.Count == 0) return "no row" + Of;
  return "rows " + std::to_string(Rows.First) + "-" + std::to_string(Rows.First + Rows.Count - 1) + Of;
}
