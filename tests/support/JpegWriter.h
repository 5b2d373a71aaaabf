#pragma once

// Writes JPEG files into memory with the JPEG library's compressor, for tests
// only (the program itself never compresses), and edits the markers of a
// written file to state the malformed or hostile file a test means.
//
//   TJpegRecipe Recipe;
//   Recipe.Width = 32; Recipe.Height = 16;
//   Recipe.Samples = ...;  // Width * Height * components, top row first
//   std::vector<std::uint8_t> File = WriteJpeg(Recipe);

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace JpegWriter {

struct TJpegRecipe {
  int Width = 0;
  int Height = 0;
  // The samples as given: JCS_RGB (R, G, B), JCS_GRAYSCALE (one byte) or
  // JCS_CMYK (C, M, Y, K, stored as given).
  J_COLOR_SPACE InputSpace = JCS_RGB;
  std::vector<std::uint8_t> Samples;
  int Quality = 95;
  bool Progressive = false;
  // Sampling factor of the first component, 2 for 4:2:0 (the compressor's
  // default for colour), 1 for full-resolution chroma.
  int LumaSampling = 2;
  // For CMYK: whether the Adobe marker (which marks inverted ink) is written.
  bool AdobeMarker = true;
};

inline int ComponentsOf(J_COLOR_SPACE Space) {
  return Space == JCS_GRAYSCALE ? 1 : Space == JCS_CMYK ? 4 : 3;
}

namespace Detail {
struct TCompressor {
  jpeg_compress_struct Info;
  jpeg_error_mgr Errors;
  std::jmp_buf Escape;
  unsigned char* Output = nullptr;
  unsigned long OutputSize = 0;
};

[[noreturn]] inline void Escape(j_common_ptr Info) {
  std::longjmp(static_cast<TCompressor*>(Info->client_data)->Escape, 1);
}

// Owns nothing with a destructor, for the jump's sake.
inline bool Compress(TCompressor& C, const TJpegRecipe& Recipe) {
  if (setjmp(C.Escape) != 0) return false;
  jpeg_create_compress(&C.Info);
  jpeg_mem_dest(&C.Info, &C.Output, &C.OutputSize);
  C.Info.image_width = static_cast<JDIMENSION>(Recipe.Width);
  C.Info.image_height = static_cast<JDIMENSION>(Recipe.Height);
  C.Info.input_components = ComponentsOf(Recipe.InputSpace);
  C.Info.in_color_space = Recipe.InputSpace;
  jpeg_set_defaults(&C.Info);
  jpeg_set_quality(&C.Info, Recipe.Quality, TRUE);
  if (Recipe.InputSpace == JCS_CMYK) C.Info.write_Adobe_marker = Recipe.AdobeMarker ? TRUE : FALSE;
  if (C.Info.num_components > 1) {
    C.Info.comp_info[0].h_samp_factor = Recipe.LumaSampling;
    C.Info.comp_info[0].v_samp_factor = Recipe.LumaSampling;
  }
  if (Recipe.Progressive) jpeg_simple_progression(&C.Info);
  jpeg_start_compress(&C.Info, TRUE);
  const std::size_t RowBytes = static_cast<std::size_t>(Recipe.Width) * C.Info.input_components;
  while (C.Info.next_scanline < C.Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPLE*>(Recipe.Samples.data() + C.Info.next_scanline * RowBytes);
    jpeg_write_scanlines(&C.Info, &Row, 1);
  }
  jpeg_finish_compress(&C.Info);
  return true;
}
}  // namespace Detail

inline std::vector<std::uint8_t> WriteJpeg(const TJpegRecipe& Recipe) {
  if (Recipe.Samples.size() !=
      static_cast<std::size_t>(Recipe.Width) * Recipe.Height * ComponentsOf(Recipe.InputSpace)) {
    throw std::invalid_argument("sample count does not match the picture");
  }
  Detail::TCompressor C{};
  C.Info.err = jpeg_std_error(&C.Errors);
  C.Errors.error_exit = Detail::Escape;
  C.Info.client_data = &C;
  const bool Done = Detail::Compress(C, Recipe);
  const int Code = C.Errors.msg_code;
  std::vector<std::uint8_t> File;
  if (Done) File.assign(C.Output, C.Output + C.OutputSize);
  jpeg_destroy_compress(&C.Info);
  std::free(C.Output);
  if (!Done) throw std::runtime_error("the compressor failed: message " + std::to_string(Code));
  return File;
}

// A picture of solid rectangles, one colour per cell of a Columns x Rows grid,
// given as samples of the recipe's colour space, row-major.
inline std::vector<std::uint8_t> Cells(int Width, int Height, int Columns, int Rows,
                                       const std::vector<std::vector<std::uint8_t>>& Colors) {
  std::vector<std::uint8_t> Samples;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const auto& Color =
          Colors.at(static_cast<std::size_t>(Y * Rows / Height * Columns + X * Columns / Width));
      Samples.insert(Samples.end(), Color.begin(), Color.end());
    }
  }
  return Samples;
}

// Where the entropy-coded data that begins at At ends: at an FF that is
// neither a stuffed zero nor a restart marker.
inline std::size_t EntropyEnd(const std::vector<std::uint8_t>& File, std::size_t At) {
  while (At + 1 < File.size() &&
         !(File[At] == 0xFF && File[At + 1] != 0 && (File[At + 1] & 0xF8) != 0xD0)) {
    ++At;
  }
  return At;
}

inline std::size_t SegmentEnd(const std::vector<std::uint8_t>& File, std::size_t At) {
  return At + 2 + (static_cast<std::size_t>(File[At + 2]) << 8 | File[At + 3]);
}

// The offset of the first marker FF <Code> at or after From, or npos. Walks
// the marker segments, skipping each scan's data.
inline std::size_t FindMarker(const std::vector<std::uint8_t>& File, std::uint8_t Code,
                              std::size_t From = 2) {
  std::size_t At = From;
  while (At + 4 <= File.size() && File[At] == 0xFF) {
    const std::uint8_t Marker = File[At + 1];
    if (Marker == Code) return At;
    if (Marker == 0xD9) break;
    At = SegmentEnd(File, At);
    if (Marker == 0xDA) At = EntropyEnd(File, At);
  }
  return std::string::npos;
}

// The bytes of the scan whose SOS marker is at At, through its entropy-coded
// data.
inline std::vector<std::uint8_t> ScanAt(const std::vector<std::uint8_t>& File, std::size_t At) {
  const std::size_t End = EntropyEnd(File, SegmentEnd(File, At));
  return {File.begin() + static_cast<std::ptrdiff_t>(At),
          File.begin() + static_cast<std::ptrdiff_t>(End)};
}

// Rewrites the height and width of the frame header (SOF0, SOF1 or SOF2).
inline void StateSize(std::vector<std::uint8_t>& File, std::uint16_t Width, std::uint16_t Height) {
  std::size_t At = std::string::npos;
  for (std::uint8_t Code : {0xC0, 0xC1, 0xC2}) {
    At = FindMarker(File, Code);
    if (At != std::string::npos) break;
  }
  if (At == std::string::npos) throw std::invalid_argument("no frame header");
  // SOFn: FF Cn, length (2), precision (1), height (2), width (2), components...
  File[At + 5] = static_cast<std::uint8_t>(Height >> 8);
  File[At + 6] = static_cast<std::uint8_t>(Height);
  File[At + 7] = static_cast<std::uint8_t>(Width >> 8);
  File[At + 8] = static_cast<std::uint8_t>(Width);
}

}  // namespace JpegWriter
