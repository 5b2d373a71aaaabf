#include "readings/Picture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/ExifOrientation.h"
#include "graphics/FileBytes.h"
#include "graphics/JPEGImage.h"
#include "graphics/Lowercase.h"
#include "graphics/Orientation.h"
#include "graphics/PictureKinds.h"
#include "graphics/RasterGraphic.h"
#include "graphics/TIFFImage.h"

namespace {

// Without its dot.
std::string ExtensionOf(const std::string& FileName) {
  std::string Extension = std::filesystem::path(FileName).extension().string();
  if (!Extension.empty()) Extension.erase(0, 1);
  return Extension;
}

// How a file of the kind says it was stored turned, 1 to 8.
using TOrientationOf = int (*)(const TRasterGraphic&, std::span<const std::uint8_t> File);

int AsStored(const TRasterGraphic&, std::span<const std::uint8_t>) { return 1; }
int ExifOf(const TRasterGraphic&, std::span<const std::uint8_t> File) { return ReadJpegOrientation(File); }
int TiffTagOf(const TRasterGraphic& Picture, std::span<const std::uint8_t>) {
  return static_cast<const TTIFFImage&>(Picture).Orientation();
}

struct TToolKind {
  std::string_view Extension;  // in lower case
  std::unique_ptr<TGraphic> (*New)();
  TOrientationOf OrientationOf;
};

std::unique_ptr<TGraphic> NewTiff() { return std::make_unique<TTIFFImage>(); }

// The window's kinds that the tool reads, all decoded whole to a raster, in
// the window table's order; then the kinds only the tool reads.
const std::vector<TToolKind>& ToolKinds() {
  static const std::vector<TToolKind> Kinds = [] {
    std::vector<TToolKind> List;
    for (const TPictureKind& Kind : PictureKinds()) {
      if (!Kind.Tool) continue;
      const bool Jpeg = dynamic_cast<TJPEGImage*>(Kind.New().get()) != nullptr;
      List.push_back({Kind.Extension, Kind.New, Jpeg ? ExifOf : AsStored});
    }
    List.push_back({"tif", NewTiff, TiffTagOf});
    List.push_back({"tiff", NewTiff, TiffTagOf});
    return List;
  }();
  return Kinds;
}

const TToolKind* ToolKindOf(const std::string& FileName) {
  const std::string Extension = Lowercase(ExtensionOf(FileName));
  const std::vector<TToolKind>& Kinds = ToolKinds();
  const auto Found = std::find_if(Kinds.begin(), Kinds.end(),
                                  [&Extension](const TToolKind& Kind) { return Kind.Extension == Extension; });
  return Found == Kinds.end() ? nullptr : &*Found;
}

// A fresh picture of the kind, which the tool's kinds all decode whole.
std::unique_ptr<TRasterGraphic> NewRaster(const TToolKind& Kind) {
  std::unique_ptr<TGraphic> Graphic = Kind.New();
  if (!dynamic_cast<TRasterGraphic*>(Graphic.get())) {
    throw std::logic_error("a kind the tool reads is not decoded whole");
  }
  return std::unique_ptr<TRasterGraphic>(static_cast<TRasterGraphic*>(Graphic.release()));
}

}  // namespace

bool IsPictureName(const std::string& FileName) { return ToolKindOf(FileName) != nullptr; }

std::string PictureExtensionsText() {
  std::string Text;
  for (const TToolKind& Kind : ToolKinds()) {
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
  const TToolKind* Kind = ToolKindOf(FileName);
  if (!Kind) {
    throw EInvalidGraphic("Unknown picture file extension (." + ExtensionOf(FileName) + ")");
  }
  const std::unique_ptr<TRasterGraphic> Raster = NewRaster(*Kind);
  int Orientation = 1;
  {
    // The bytes go before a turn takes a second raster.
    const TFileBytes Bytes = ReadFileBytes(FileName);
    Raster->LoadFromBytes(Bytes);
    Orientation = Kind->OrientationOf(*Raster, Bytes);
  }
  // An empty bitmap file is an empty picture; a pipe or a device that gave no
  // bytes (a pipe whose writer never came) is a read that found nothing.
  if (Raster->Empty() && !std::filesystem::is_regular_file(File)) throw EReadError(SReadError);
  const TShownPart Whole =
      ShownWholePart(Raster->WholeRows(), Raster->Raster().Width(), Raster->Raster().Height(), Orientation);
  if (Orientation == 1) return {Raster->TakeRaster(), Whole.Rows, Whole.Columns};
  return {ShowUpright(Raster->Raster(), Orientation), Whole.Rows, Whole.Columns};
}

std::optional<TShownSize> ReadShownSize(const std::string& FileName) {
  const TToolKind* Kind = ToolKindOf(FileName);
  if (!Kind) return std::nullopt;
  const std::optional<TFileBytes> Bytes = ReadRegularFileBytes(FileName);
  if (!Bytes) return std::nullopt;
  const std::optional<TStatedSize> Stated = NewRaster(*Kind)->ReadStatedSize(*Bytes);
  // A picture of no pixel is left to the decode, which says what it is.
  if (!Stated || Stated->Width == 0 || Stated->Height == 0) return std::nullopt;
  if (SwapsSides(Stated->Orientation)) return TShownSize{Stated->Height, Stated->Width};
  return TShownSize{Stated->Width, Stated->Height};
}

std::string DescribeWholeRows(const TLoadedPicture& Picture) {
  const auto Span = [](const char* What, TRowSpan Lines, int Of) {
    return std::string(What) + " " + std::to_string(Lines.First) + "-" + std::to_string(Lines.First + Lines.Count - 1) +
           " of " + std::to_string(Of);
  };
  const TRowSpan Rows = Picture.WholeRows, Columns = Picture.WholeColumns;
  if (Rows.Count == 0 && Columns.Count != 0 && Columns.Count != Picture.Raster.Width()) {
    return Span("columns", Columns, Picture.Raster.Width());
  }
  if (Rows.Count == 0) return "no row of " + std::to_string(Picture.Raster.Height());
  return Span("rows", Rows, Picture.Raster.Height());
}
