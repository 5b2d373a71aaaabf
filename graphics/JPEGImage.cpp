#include "graphics/JPEGImage.h"

// The decoder's headers need FILE and size_t declared before them.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <string>

#include "graphics/Errors.h"

namespace {

// The decoder's own working memory (whole-picture coefficient buffers of
// progressive and multi-scan files) is capped like the pixels are, so that a
// few hostile bytes stating a huge progressive picture cannot take memory
// without bound. A 4:2:0 progressive picture at the pixel cap needs 3 bytes per
// pixel of it and fits; only a 4:4:4 one beyond about 179 million pixels does not.
constexpr long MaxDecoderMemory = static_cast<long>(MaxPixelBytes);

// Every progressive scan is a pass over the whole picture, so a small file of
// many tiny scans could keep the decoder busy for minutes. Encoders write a
// dozen or so; past this many the file is refused.
constexpr int MaxScans = 100;

// The 0xAARRGGBB words of the raster, byte by byte in memory.
constexpr J_COLOR_SPACE WordColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// All the decoder's state in one trivially destructible object: the escape
// from error_exit is a longjmp, which may skip only frames that own nothing.
struct TDecoder {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Errors;
  jpeg_progress_mgr Progress;
  std::jmp_buf Escape;
  bool MultiScan;
  bool EndedEarly;  // the bytes ended before the end-of-image marker
  int WholeRows;    // rows decoded whole by then
};

TDecoder& DecoderOf(j_common_ptr Info) { return *static_cast<TDecoder*>(Info->client_data); }

// The message code is already in Info->err->msg_code; the C++ side reads it
// after the jump.
[[noreturn]] void EscapeOnError(j_common_ptr Info) { std::longjmp(DecoderOf(Info).Escape, 1); }

// Warnings (damaged data, a premature end) are not failures: the decoder goes
// on and fills what it could not read. Of a premature end it notes how far
// the rows were whole: those of the row groups already delivered in a
// single-scan file, none in a multi-scan one, whose first scans cover the
// whole picture coarsely. The decoder reads a little ahead of the rows it
// delivers, so this errs by up to two row groups on the safe side.
void NoteMessage(j_common_ptr Info, int Level) {
  TDecoder& Decoder = DecoderOf(Info);
  if (Level >= 0 || Info->err->msg_code != JWRN_JPEG_EOF || Decoder.EndedEarly) return;
  const auto* Decompress = reinterpret_cast<j_decompress_ptr>(Info);
  Decoder.EndedEarly = true;
  const JDIMENSION Group = static_cast<JDIMENSION>(Decompress->max_v_samp_factor) * DCTSIZE;
  if (Decompress->output_scanline >= Decompress->output_height) {
    Decoder.WholeRows = static_cast<int>(Decompress->output_height);
  } else if (!Decoder.MultiScan) {
    Decoder.WholeRows = static_cast<int>(Decompress->output_scanline / Group * Group);
  }
}

void LimitScans(j_common_ptr Info) {
  const auto* Decompress = reinterpret_cast<j_decompress_ptr>(Info);
  if (Decompress->input_scan_number > MaxScans) ERREXIT(Info, JERR_BAD_PROGRESSION);
}

// Keeps the decoder's memory from outliving the load, whichever way it ends.
class TDecoderRelease {
public:
  explicit TDecoderRelease(TDecoder& Decoder) noexcept : FDecoder(Decoder) {}
  TDecoderRelease(const TDecoderRelease&) = delete;
  TDecoderRelease& operator=(const TDecoderRelease&) = delete;
  ~TDecoderRelease() { jpeg_destroy_decompress(&FDecoder.Info); }

private:
  TDecoder& FDecoder;
};

// The two functions below hold the only setjmp frames. Neither owns an object
// with a destructor, and neither reads a local after the jump: each only says
// whether its stage ran to the end.

// Creates the decoder, reads the header and settles the output colours and
// dimensions.
bool ReadHeader(TDecoder& Decoder, std::span<const std::uint8_t> Bytes) {
  if (setjmp(Decoder.Escape) != 0) return false;
  jpeg_create_decompress(&Decoder.Info);
  Decoder.Info.mem->max_memory_to_use = MaxDecoderMemory;
  Decoder.Info.progress = &Decoder.Progress;
  // A JPEG of any size the raster can hold ends long before 4 GiB, so a
  // longer buffer may be cut where the source size is 32 bits wide.
  jpeg_mem_src(&Decoder.Info, Bytes.data(),
               static_cast<unsigned long>(std::min<std::size_t>(Bytes.size(), ULONG_MAX)));
  jpeg_read_header(&Decoder.Info, TRUE);
  Decoder.MultiScan = jpeg_has_multiple_scans(&Decoder.Info) != FALSE;
  // CMYK and YCCK come out as CMYK and are turned into RGB here; any other
  // colour space the decoder turns into raster words itself, or refuses.
  const J_COLOR_SPACE Stored = Decoder.Info.jpeg_color_space;
  Decoder.Info.out_color_space =
      Stored == JCS_CMYK || Stored == JCS_YCCK ? JCS_CMYK : WordColorSpace;
  jpeg_calc_output_dimensions(&Decoder.Info);
  return true;
}

std::uint32_t RgbFromCmyk(const JSAMPLE* Ink, bool Inverted) noexcept {
  // Adobe's files store 255 - ink; the others store the ink itself.
  auto Light = [Inverted](JSAMPLE Sample) -> std::uint32_t {
    return Inverted ? Sample : 255u - Sample;
  };
  const std::uint32_t Black = Light(Ink[3]);
  const std::uint32_t Red = (Light(Ink[0]) * Black + 127) / 255;
  const std::uint32_t Green = (Light(Ink[1]) * Black + 127) / 255;
  const std::uint32_t Blue = (Light(Ink[2]) * Black + 127) / 255;
  return 0xFF000000u | Red << 16 | Green << 8 | Blue;
}

void StoreCmykRow(const JSAMPLE* Ink, std::uint8_t* Line, JDIMENSION Width,
                  bool Inverted) noexcept {
  for (JDIMENSION X = 0; X < Width; ++X, Ink += 4, Line += 4) {
    const std::uint32_t Word = RgbFromCmyk(Ink, Inverted);
    std::memcpy(Line, &Word, sizeof Word);
  }
}

// Decodes every scanline into Raster, which has the output dimensions.
bool ReadPixels(TDecoder& Decoder, TRaster& Raster) {
  if (setjmp(Decoder.Escape) != 0) return false;
  jpeg_decompress_struct& Info = Decoder.Info;
  jpeg_start_decompress(&Info);
  JSAMPARRAY InkRow = nullptr;
  if (Info.out_color_space == JCS_CMYK) {
    InkRow = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                       Info.output_width * 4, 1);
  }
  while (Info.output_scanline < Info.output_height) {
    std::uint8_t* Line = Raster.Line(static_cast<int>(Info.output_scanline));
    JSAMPROW Row = InkRow != nullptr ? InkRow[0] : Line;
    // The memory source never suspends: at the end of the bytes it feeds an
    // end-of-image marker. A row not delivered is therefore a decoder fault.
    if (jpeg_read_scanlines(&Info, &Row, 1) != 1) ERREXIT(&Info, JERR_CANT_SUSPEND);
    if (InkRow != nullptr) StoreCmykRow(Row, Line, Info.output_width, Info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&Info);
  return true;
}

[[noreturn]] void RaiseDecoderError(const TDecoder& Decoder) {
  throw EInvalidGraphic("JPEG error #" + std::to_string(Decoder.Errors.msg_code));
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  TDecoder Decoder{};
  Decoder.Info.err = jpeg_std_error(&Decoder.Errors);
  Decoder.Errors.error_exit = EscapeOnError;
  Decoder.Errors.emit_message = NoteMessage;
  Decoder.Progress.progress_monitor = LimitScans;
  Decoder.Info.client_data = &Decoder;
  const TDecoderRelease Release(Decoder);

  if (!ReadHeader(Decoder, Bytes)) RaiseDecoderError(Decoder);
  // Checked against the pixel cap before the decoder allocates anything of
  // the picture's size.
  TRaster Pixels =
      TRaster::Allocate(TPixelFormat::Rgb32, Decoder.Info.output_width, Decoder.Info.output_height);
  if (!ReadPixels(Decoder, Pixels)) RaiseDecoderError(Decoder);
  FWholeRows = {0, Decoder.EndedEarly ? Decoder.WholeRows : Pixels.Height()};
  FRaster = std::move(Pixels);
}
