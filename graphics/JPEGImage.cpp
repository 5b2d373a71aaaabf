#include "graphics/JPEGImage.h"

// The decoder's headers need FILE and size_t declared before them.
#include <cstddef>
#include <cstdio>

// jpeglib.h brings the build settings that say which of jerror.h's codes
// exist, so it comes first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <string>

#include "graphics/Errors.h"
#include "graphics/ExifOrientation.h"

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
  bool Decoding;  // the scans are being read: past the header
  bool Damaged;   // the decoder warned of missing or damaged data in them
  int WholeRows;  // rows decoded whole before that
};

TDecoder& DecoderOf(j_common_ptr Info) { return *static_cast<TDecoder*>(Info->client_data); }

// The message code is already in Info->err->msg_code; the C++ side reads it
// after the jump.
[[noreturn]] void EscapeOnError(j_common_ptr Info) { std::longjmp(DecoderOf(Info).Escape, 1); }

// The decoder's warnings of compressed data that is missing (the bytes end,
// or a marker comes, before the scan does) or damaged (a code that is no
// code, a restart marker out of turn, bytes between segments, an impossible
// scan). The others (an unknown JFIF version or Adobe transform, a bad colour
// profile, too many rows asked for) say nothing of the pixels.
bool IsDataWarning(int Code) {
  switch (Code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
  }
}

// Warnings are not failures: the decoder goes on and fills what it could not
// read (grey). Of the first warning of missing or damaged data in the scans
// it notes how far the rows were whole: those of the row groups already
// delivered in a single-scan file, none in a multi-scan one, whose first
// scans cover the whole picture coarsely. The decoder reads a little ahead of
// the rows it delivers, so this errs by up to two row groups on the safe
// side. One that comes once every row is out (bytes between the last scan and
// the end marker) leaves every row whole.
void NoteMessage(j_common_ptr Info, int Level) {
  TDecoder& Decoder = DecoderOf(Info);
  if (Level >= 0 || !Decoder.Decoding || Decoder.Damaged || !IsDataWarning(Info->err->msg_code)) return;
  const auto* Decompress = reinterpret_cast<j_decompress_ptr>(Info);
  Decoder.Damaged = true;
  const JDIMENSION Group = static_cast<JDIMENSION>(Decompress->max_v_samp_factor) * DCTSIZE;
  if (Decompress->output_scanline >= Decompress->output_height) {
    Decoder.WholeRows = static_cast<int>(Decompress->output_height);
  } else if (!Decoder.MultiScan) {
    Decoder.WholeRows = static_cast<int>(Decompress->output_scanline / Group * Group);
  }
}

// Every block of every component is coded in at least one bit: a Huffman
// code is never shorter, and the first scan of a progressive file codes each
// block too. A file with fewer bits than the blocks it states therefore holds
// little but its header, and the picture's memory (the pixels, and for a
// multi-scan file the coefficients of every block, 128 bytes each) is not
// taken for it: a few hundred hostile bytes could otherwise take a gigabyte
// of invented grey. A camera file is hundreds of times longer than this
// bound. Arithmetic coding can spend less than a bit on a block of one flat
// colour, but a picture with anything in it to read spends more, so its
// files are held to the same rule.
bool HoldsItsBlocks(const jpeg_decompress_struct& Info, std::size_t FileBytes) {
  std::uint64_t Blocks = 0;
  for (int Component = 0; Component < Info.num_components; ++Component) {
    const jpeg_component_info& Stated = Info.comp_info[Component];
    Blocks += std::uint64_t{Stated.width_in_blocks} * Stated.height_in_blocks;
  }
  return Blocks <= std::uint64_t{FileBytes} * 8;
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
  Decoder.Decoding = true;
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

[[noreturn]] void RaiseDecoderError(TDecoder& Decoder) {
  char Text[JMSG_LENGTH_MAX] = {};
  (*Decoder.Errors.format_message)(reinterpret_cast<j_common_ptr>(&Decoder.Info), Text);
  throw EJpegError(Decoder.Errors.msg_code, Text);
}

// The decoder's handlers, before it is created.
void Prepare(TDecoder& Decoder) noexcept {
  Decoder.Info.err = jpeg_std_error(&Decoder.Errors);
  Decoder.Errors.error_exit = EscapeOnError;
  Decoder.Errors.emit_message = NoteMessage;
  Decoder.Progress.progress_monitor = LimitScans;
  Decoder.Info.client_data = &Decoder;
}

}  // namespace

std::optional<TStatedSize> TJPEGImage::ReadStatedSize(std::span<const std::uint8_t> Bytes) const {
  TDecoder Decoder{};
  Prepare(Decoder);
  const TDecoderRelease Release(Decoder);
  if (!ReadHeader(Decoder, Bytes)) return std::nullopt;
  return TStatedSize{Decoder.Info.output_width, Decoder.Info.output_height, ReadJpegOrientation(Bytes)};
}

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  TDecoder Decoder{};
  Prepare(Decoder);
  const TDecoderRelease Release(Decoder);

  if (!ReadHeader(Decoder, Bytes)) RaiseDecoderError(Decoder);
  // Checked against the pixel cap, then against the file's length, before
  // anything of the picture's size is allocated.
  TRaster::CheckSize(TPixelFormat::Rgb32, Decoder.Info.output_width, Decoder.Info.output_height);
  if (!HoldsItsBlocks(Decoder.Info, Bytes.size())) {
    Decoder.Errors.msg_code = JERR_INPUT_EOF;
    RaiseDecoderError(Decoder);
  }
  // ReadPixels writes every row or fails: nothing reads a byte it left.
  TRaster Pixels =
      TRaster::AllocateUnfilled(TPixelFormat::Rgb32, Decoder.Info.output_width, Decoder.Info.output_height);
  if (!ReadPixels(Decoder, Pixels)) RaiseDecoderError(Decoder);
  FWholeRows = {0, Decoder.Damaged ? Decoder.WholeRows : Pixels.Height()};
  FRaster = std::move(Pixels);
}
