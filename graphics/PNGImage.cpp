#include "graphics/PNGImage.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "graphics/Errors.h"

namespace {

// All the decoder's state in one trivially destructible object: the escape
// from the error handler is a longjmp, which may skip only frames that own
// nothing.
struct TDecoder {
  png_structp Png;
  png_infop Info;
  const std::uint8_t* Bytes;
  std::size_t Size;
  std::size_t Position;
  bool RanOut;       // the error was the end of the bytes
  int Passes;        // 7 for an interlaced file, else 1
  int RowsRead;      // rows of a plain file decoded so far
  char Message[256];
  std::jmp_buf Escape;
};

TDecoder& DecoderOf(png_structp Png) { return *static_cast<TDecoder*>(png_get_error_ptr(Png)); }

[[noreturn]] void EscapeOnError(png_structp Png, png_const_charp Message) {
  TDecoder& Decoder = DecoderOf(Png);
  std::snprintf(Decoder.Message, sizeof Decoder.Message, "%s", Message);
  std::longjmp(Decoder.Escape, 1);
}

// Warnings (an ancillary chunk with a bad checksum, an unknown one) are no
// failures: the pixels do not depend on them.
void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void RaiseRanOut(png_structp Png, TDecoder& Decoder) {
  Decoder.RanOut = true;
  png_error(Png, "the file ends early");
}

// The decoder reads a chunk other than IDAT whole into memory it allocates
// (and clears) for the length the chunk states, before anything else checks
// it; IDAT it reads piece by piece. A chunk stating more bytes than the file
// has left is therefore the file ending early, found before any of that
// memory is taken.
void CheckChunkFits(png_structp Png, TDecoder& Decoder, png_const_bytep Header) {
  const std::uint64_t Length = std::uint64_t{Header[0]} << 24 | std::uint64_t{Header[1]} << 16 |
                               std::uint64_t{Header[2]} << 8 | Header[3];
  constexpr std::uint64_t CrcBytes = 4;
  if (std::memcmp(Header + 4, "IDAT", 4) != 0 && Length + CrcBytes > Decoder.Size - Decoder.Position) {
    RaiseRanOut(Png, Decoder);
  }
}

void ReadBytes(png_structp Png, png_bytep Out, std::size_t Count) {
  TDecoder& Decoder = *static_cast<TDecoder*>(png_get_io_ptr(Png));
  if (Decoder.Size - Decoder.Position < Count) RaiseRanOut(Png, Decoder);
  std::memcpy(Out, Decoder.Bytes + Decoder.Position, Count);
  Decoder.Position += Count;
  constexpr std::size_t ChunkHeaderBytes = 8;  // length and type, read at once
  if ((png_get_io_state(Png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR && Count == ChunkHeaderBytes) {
    CheckChunkFits(Png, Decoder, Out);
  }
}

// What the decoder may keep of the chunks besides the pixels. No chunk holds
// more than the file, so neither may the text or colour profile a compressed
// chunk unpacks to: that bounds a few bytes that unpack to gigabytes. Text,
// suggested palettes and unknown chunks are not kept at all (a cache of one
// means none), as the pixels need none of them; that also bounds the time a
// file of millions of tiny text chunks would take. The width and height stay
// within the decoder's own default limits; the pixel cap (graphics/Raster.h)
// bounds their product.
void LimitAncillaryData(png_structp Png, std::size_t FileBytes) {
  png_set_chunk_malloc_max(Png, std::max<png_alloc_size_t>(FileBytes, 1));
  png_set_chunk_cache_max(Png, 1);
}

// Keeps the decoder's memory from outliving the load, whichever way it ends.
class TDecoderRelease {
public:
  explicit TDecoderRelease(TDecoder& Decoder) noexcept : FDecoder(Decoder) {}
  TDecoderRelease(const TDecoderRelease&) = delete;
  TDecoderRelease& operator=(const TDecoderRelease&) = delete;
  ~TDecoderRelease() {
    if (FDecoder.Png != nullptr) png_destroy_read_struct(&FDecoder.Png, &FDecoder.Info, nullptr);
  }

private:
  TDecoder& FDecoder;
};

// Every kind of PNG comes out as one raster word per pixel, colour as stored.
void RequestRasterWords(png_structp Png, png_infop Info) {
  const png_byte ColorType = png_get_color_type(Png, Info);
  if (ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (ColorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(Png, Info) < 8) {
    png_set_expand_gray_1_2_4_to_8(Png);
  }
  if (png_get_bit_depth(Png, Info) == 16) png_set_scale_16(Png);
  if ((ColorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(Png);
  // The palette's tRNS entries become an alpha channel above; it goes with
  // the file's own.
  png_set_strip_alpha(Png);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(Png);
    png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_filler(Png, 0xFF, PNG_FILLER_BEFORE);
  }
}

// The three functions below hold the only setjmp frames. None owns an object
// with a destructor, and none reads a local after the jump: each only says
// whether its stage ran to the end.

bool ReadHeader(TDecoder& Decoder) {
  if (setjmp(Decoder.Escape) != 0) return false;
  Decoder.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Decoder, EscapeOnError, IgnoreWarning);
  if (Decoder.Png == nullptr) {
    std::snprintf(Decoder.Message, sizeof Decoder.Message, "out of memory");
    return false;
  }
  Decoder.Info = png_create_info_struct(Decoder.Png);
  if (Decoder.Info == nullptr) png_error(Decoder.Png, "out of memory");
  png_set_read_fn(Decoder.Png, &Decoder, ReadBytes);
  LimitAncillaryData(Decoder.Png, Decoder.Size);
  png_read_info(Decoder.Png, Decoder.Info);
  RequestRasterWords(Decoder.Png, Decoder.Info);
  Decoder.Passes = png_set_interlace_handling(Decoder.Png);
  png_read_update_info(Decoder.Png, Decoder.Info);
  if (png_get_rowbytes(Decoder.Png, Decoder.Info) !=
      std::size_t{png_get_image_width(Decoder.Png, Decoder.Info)} * 4) {
    png_error(Decoder.Png, "unexpected row size");
  }
  return true;
}

bool ReadRows(TDecoder& Decoder, TRaster& Raster) {
  if (setjmp(Decoder.Escape) != 0) return false;
  for (int Pass = 0; Pass < Decoder.Passes; ++Pass) {
    for (int Y = 0; Y < Raster.Height(); ++Y) {
      png_read_row(Decoder.Png, Raster.Line(Y), nullptr);
      if (Decoder.Passes == 1) Decoder.RowsRead = Y + 1;
    }
  }
  return true;
}

bool ReadEnd(TDecoder& Decoder) {
  if (setjmp(Decoder.Escape) != 0) return false;
  png_read_end(Decoder.Png, nullptr);
  return true;
}

[[noreturn]] void RaiseDecoderError(const TDecoder& Decoder) {
  throw EInvalidGraphic(std::string("PNG error: ") + Decoder.Message);
}

}  // namespace

std::optional<TStatedSize> TPNGImage::ReadStatedSize(std::span<const std::uint8_t> Bytes) const {
  TDecoder Decoder{};
  Decoder.Bytes = Bytes.data();
  Decoder.Size = Bytes.size();
  const TDecoderRelease Release(Decoder);
  if (!ReadHeader(Decoder)) return std::nullopt;
  return TStatedSize{png_get_image_width(Decoder.Png, Decoder.Info), png_get_image_height(Decoder.Png, Decoder.Info)};
}

void TPNGImage::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  TDecoder Decoder{};
  Decoder.Bytes = Bytes.data();
  Decoder.Size = Bytes.size();
  const TDecoderRelease Release(Decoder);

  // A file cut before its first row holds no picture: that is a short read,
  // as for a bitmap whose headers are cut.
  if (!ReadHeader(Decoder)) {
    if (Decoder.RanOut) throw EReadError(SReadError);
    RaiseDecoderError(Decoder);
  }
  TRaster Pixels = TRaster::Allocate(TPixelFormat::Rgb32, png_get_image_width(Decoder.Png, Decoder.Info),
                                     png_get_image_height(Decoder.Png, Decoder.Info));
  TRowSpan Whole{0, Pixels.Height()};
  if (!ReadRows(Decoder, Pixels)) {
    // The end of the bytes among the rows is read as a bitmap's is: what came
    // is kept. Any other fault refuses the file.
    if (!Decoder.RanOut) RaiseDecoderError(Decoder);
    Whole.Count = Decoder.Passes == 1 ? Decoder.RowsRead : 0;
  } else if (!ReadEnd(Decoder) && !Decoder.RanOut) {
    RaiseDecoderError(Decoder);
  }
  FRaster = std::move(Pixels);
  FWholeRows = Whole;
}
