#pragma once

// PNG files in memory with libpng's simplified interface, for the tests:
// a picture is saved as a camera would save it and read back as the tool
// would read it.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/Raster.h"

namespace PngFile {

// 8-bit RGB, no alpha.
inline std::vector<std::uint8_t> Write(const TRaster& Picture) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(Picture.Width());
  Image.height = static_cast<png_uint_32>(Picture.Height());
  Image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> Samples;
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    for (int X = 0; X < Picture.Width(); ++X) {
      std::uint32_t Pixel;
      std::memcpy(&Pixel, Picture.Line(Y) + 4 * X, 4);
      Samples.insert(Samples.end(), {static_cast<std::uint8_t>(Pixel >> 16), static_cast<std::uint8_t>(Pixel >> 8),
                                     static_cast<std::uint8_t>(Pixel)});
    }
  }
  png_alloc_size_t Size = 0;
  if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Samples.data(), 0, nullptr)) {
    throw std::runtime_error(Image.message);
  }
  std::vector<std::uint8_t> File(Size);
  if (!png_image_write_to_memory(&Image, File.data(), &Size, 0, Samples.data(), 0, nullptr)) {
    throw std::runtime_error(Image.message);
  }
  File.resize(Size);
  return File;
}

// Into Rgb32, as the tool's pictures are held.
inline TRaster Read(const std::vector<std::uint8_t>& File) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Image, File.data(), File.size())) throw std::runtime_error(Image.message);
  Image.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: a little-endian 0xAARRGGBB word
  TRaster Picture = TRaster::Allocate(TPixelFormat::Rgb32, Image.width, Image.height);
  if (!png_image_finish_read(&Image, nullptr, Picture.Line(0), static_cast<png_int_32>(Picture.Stride()), nullptr)) {
    throw std::runtime_error(Image.message);
  }
  return Picture;
}

}  // namespace PngFile
