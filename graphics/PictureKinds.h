#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "graphics/Graphic.h"

// The picture kinds, each named by the extension of a file's name: what reads
// one, the failures a load of it may end in, and which programs open it.
// Adding a kind is adding its row.

// The failures a load may end in, as a set of bits.
namespace LoadFailure {
enum : unsigned {
  ReadError = 1u << 0,         // EReadError "Stream read error"
  InvalidBitmap = 1u << 1,     // EInvalidGraphic "Bitmap image is not valid"
  OutOfMemory = 1u << 2,       // EOSError, the system's text for ENOMEM
  JpegError = 1u << 3,         // EInvalidGraphic "JPEG error #<n>"
  InvalidIcon = 1u << 4,       // EInvalidGraphic "Icon image is not valid"
  InvalidMetafile = 1u << 5,   // EInvalidGraphic "Metafile is not valid"
  UnknownExtension = 1u << 6,  // EInvalidGraphic "Unknown picture file extension (.<ext>)"
  PngError = 1u << 7,          // EInvalidGraphic "PNG error: <the decoder's text>"
};
}  // namespace LoadFailure

struct TPictureKind {
  std::string_view Extension;          // in lower case, without the full stop
  std::unique_ptr<TGraphic> (*New)();  // an empty picture of the kind
  unsigned Failures;                   // LoadFailure bits
  bool Window;                         // the window opens it
  bool Tool;                           // thermal-grid reads it: a kind decoded whole to a raster
};

std::span<const TPictureKind> PictureKinds() noexcept;

// The kind of an extension in any case (without its full stop), or null.
const TPictureKind* FindPictureKind(std::string_view Extension);

// Whether bytes from a file's start begin a file of a kind thermal-grid
// reads, by the signature each such file starts with: BMP, JPEG, PNG, and
// TIFF (which only the tool reads, in either byte order). Content, not the
// name: a file that passes may still fail to decode.
bool StartsAsToolPicture(std::span<const std::uint8_t> Head) noexcept;

// The most bytes StartsAsToolPicture looks at.
inline constexpr std::size_t ToolPictureSignatureBytes = 8;
