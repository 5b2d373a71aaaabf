#pragma once

// Writes PNG files into memory with the PNG library's encoder, for tests,
// fuzz seeds and benchmarks (the program itself never writes a PNG here).
//
//   TPngRecipe Recipe;
//   Recipe.Width = 4; Recipe.Height = 3;
//   Recipe.ColorType = PNG_COLOR_TYPE_RGB; Recipe.BitDepth = 8;
//   Recipe.Samples = {...};  // per pixel: the colour type's channels, each
//                            // of BitDepth bits, top row first
//   std::vector<std::uint8_t> File = WritePng(Recipe);

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/TColor.h"

namespace PngWriter {

struct TPngRecipe {
  int Width = 0;
  int Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int BitDepth = 8;
  bool Interlaced = false;
  // One value per channel per pixel (a palette index for palette pictures),
  // row-major, top row first; values of 16-bit pictures up to 65535.
  std::vector<std::uint16_t> Samples;
  std::vector<TColor> Palette;           // for PNG_COLOR_TYPE_PALETTE
  std::vector<std::uint8_t> PaletteAlpha;  // a tRNS chunk, when not empty
};

inline int ChannelsOf(int ColorType) {
  switch (ColorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette
  }
}

namespace Detail {
struct TEncoder {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<std::uint8_t>* Out = nullptr;
  std::jmp_buf Escape;
};

inline void Append(png_structp Png, png_bytep Data, std::size_t Size) {
  auto* Out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Size);
}
inline void Flush(png_structp) {}
[[noreturn]] inline void Escape(png_structp Png, png_const_charp) {
  std::longjmp(static_cast<TEncoder*>(png_get_error_ptr(Png))->Escape, 1);
}

// Packs one row of samples as the file stores them: big-endian 16-bit
// samples, sub-byte samples filled from the high bits.
inline std::vector<std::uint8_t> PackRow(const TPngRecipe& Recipe, int Y) {
  const int Channels = ChannelsOf(Recipe.ColorType);
  const std::size_t PerRow = static_cast<std::size_t>(Recipe.Width) * Channels;
  const std::uint16_t* Row = Recipe.Samples.data() + PerRow * Y;
  std::vector<std::uint8_t> Packed;
  if (Recipe.BitDepth == 16) {
    for (std::size_t I = 0; I < PerRow; ++I) {
      Packed.push_back(static_cast<std::uint8_t>(Row[I] >> 8));
      Packed.push_back(static_cast<std::uint8_t>(Row[I] & 0xFF));
    }
  } else if (Recipe.BitDepth == 8) {
    for (std::size_t I = 0; I < PerRow; ++I) Packed.push_back(static_cast<std::uint8_t>(Row[I]));
  } else {
    const int Bits = Recipe.BitDepth;
    Packed.assign((PerRow * Bits + 7) / 8, 0);
    for (std::size_t I = 0; I < PerRow; ++I) {
      const std::size_t Bit = I * Bits;
      Packed[Bit / 8] |= static_cast<std::uint8_t>(Row[I] << (8 - Bits - Bit % 8));
    }
  }
  return Packed;
}

// Owns nothing with a destructor, for the jump's sake: the rows and the
// palette are packed beforehand.
inline bool Encode(TEncoder& E, const TPngRecipe& Recipe, std::vector<png_color>& Palette,
                   std::vector<png_bytep>& Rows) {
  if (setjmp(E.Escape) != 0) return false;
  png_set_write_fn(E.Png, E.Out, Append, Flush);
  png_set_IHDR(E.Png, E.Info, static_cast<png_uint_32>(Recipe.Width), static_cast<png_uint_32>(Recipe.Height),
               Recipe.BitDepth, Recipe.ColorType,
               Recipe.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!Palette.empty()) png_set_PLTE(E.Png, E.Info, Palette.data(), static_cast<int>(Palette.size()));
  if (!Recipe.PaletteAlpha.empty()) {
    png_set_tRNS(E.Png, E.Info, Recipe.PaletteAlpha.data(), static_cast<int>(Recipe.PaletteAlpha.size()),
                 nullptr);
  }
  png_set_rows(E.Png, E.Info, Rows.data());
  png_write_png(E.Png, E.Info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}
}  // namespace Detail

inline std::vector<std::uint8_t> WritePng(const TPngRecipe& Recipe) {
  if (Recipe.Samples.size() !=
      static_cast<std::size_t>(Recipe.Width) * Recipe.Height * ChannelsOf(Recipe.ColorType)) {
    throw std::invalid_argument("sample count does not match the picture");
  }
  std::vector<std::vector<std::uint8_t>> Rows;
  for (int Y = 0; Y < Recipe.Height; ++Y) Rows.push_back(Detail::PackRow(Recipe, Y));
  std::vector<png_bytep> Pointers;
  for (auto& Row : Rows) Pointers.push_back(Row.data());
  std::vector<png_color> Palette;
  for (const TColor Color : Recipe.Palette) {
    Palette.push_back({static_cast<png_byte>(RedOf(Color)), static_cast<png_byte>(GreenOf(Color)),
                       static_cast<png_byte>(BlueOf(Color))});
  }
  std::vector<std::uint8_t> File;
  Detail::TEncoder E;
  E.Out = &File;
  E.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &E, Detail::Escape, nullptr);
  E.Info = png_create_info_struct(E.Png);
  const bool Done = Detail::Encode(E, Recipe, Palette, Pointers);
  png_destroy_write_struct(&E.Png, &E.Info);
  if (!Done) throw std::runtime_error("the PNG encoder failed");
  return File;
}

// An 8-bit RGB PNG of the given colours, top row first.
inline std::vector<std::uint8_t> WritePngRgb(int Width, int Height, const std::vector<TColor>& Pixels) {
  TPngRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  for (const TColor Color : Pixels) {
    Recipe.Samples.push_back(static_cast<std::uint16_t>(RedOf(Color)));
    Recipe.Samples.push_back(static_cast<std::uint16_t>(GreenOf(Color)));
    Recipe.Samples.push_back(static_cast<std::uint16_t>(BlueOf(Color)));
  }
  return WritePng(Recipe);
}

// Where the chunk of the given type starts (its length field), or npos.
inline std::size_t FindChunk(const std::vector<std::uint8_t>& File, const char (&Type)[5]) {
  for (std::size_t At = 8; At + 8 <= File.size();) {
    const std::size_t Length = static_cast<std::size_t>(File[At]) << 24 | File[At + 1] << 16 |
                               File[At + 2] << 8 | File[At + 3];
    if (std::string(File.begin() + At + 4, File.begin() + At + 8) == Type) return At;
    At += 12 + Length;
  }
  return std::string::npos;
}

}  // namespace PngWriter
