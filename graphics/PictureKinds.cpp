#include "graphics/PictureKinds.h"

#include <algorithm>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/Icon.h"
#include "graphics/JPEGImage.h"
#include "graphics/Lowercase.h"
#include "graphics/Metafile.h"
#include "graphics/PNGImage.h"

namespace {

template <class TKind>
std::unique_ptr<TGraphic> New() {
  return std::make_unique<TKind>();
}

using namespace LoadFailure;

// Extension, reader, failures, whether the window opens it and whether
// thermal-grid reads it. The tool's texts name its kinds in this order.
constexpr TPictureKind Kinds[] = {
    {"bmp", New<TBitmap>, ReadError | InvalidBitmap | OutOfMemory, true, true},
    {"jpg", New<TJPEGImage>, JpegError | OutOfMemory, true, true},
    {"jpeg", New<TJPEGImage>, JpegError | OutOfMemory, true, true},
    {"png", New<TPNGImage>, ReadError | PngError | OutOfMemory, false, true},
    {"ico", New<TIcon>, ReadError | InvalidIcon | OutOfMemory, true, false},
    {"wmf", New<TMetafile>, ReadError | InvalidMetafile, true, false},
    {"emf", New<TMetafile>, ReadError | InvalidMetafile, true, false},
};

// The first bytes of the files of the kinds thermal-grid reads.
constexpr std::string_view ToolSignatures[] = {
    "BM",                          // BMP: the file header's type
    "\xFF\xD8\xFF",                // JPEG: start of image, then a marker
    "\x89PNG\r\n\x1A\n",           // PNG
    std::string_view("II*\0", 4),  // TIFF, little-endian, 42
    std::string_view("MM\0*", 4),  // TIFF, big-endian, 42
};
static_assert(std::all_of(std::begin(ToolSignatures), std::end(ToolSignatures),
                          [](std::string_view Signature) { return Signature.size() <= ToolPictureSignatureBytes; }));

}  // namespace

std::span<const TPictureKind> PictureKinds() noexcept { return Kinds; }

bool StartsAsToolPicture(std::span<const std::uint8_t> Head) noexcept {
  const std::string_view Start(reinterpret_cast<const char*>(Head.data()), Head.size());
  return std::any_of(std::begin(ToolSignatures), std::end(ToolSignatures),
                     [&Start](std::string_view Signature) { return Start.starts_with(Signature); });
}

const TPictureKind* FindPictureKind(std::string_view Extension) {
  const std::string Lower = Lowercase(std::string(Extension));
  const auto Found = std::find_if(std::begin(Kinds), std::end(Kinds),
                                  [&Lower](const TPictureKind& Kind) { return Kind.Extension == Lower; });
  return Found == std::end(Kinds) ? nullptr : Found;
}
