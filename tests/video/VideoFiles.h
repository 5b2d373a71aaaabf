#pragma once

// Videos for the tests, made with libav's encoders through the project's
// writer: frames of the thermal scene as it changes over time, with the
// truth behind each frame kept to measure the readings against.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/Raster.h"
#include "support/ThermalScene.h"
#include "video/VideoWriter.h"

namespace VideoFiles {

inline TRaster RasterOf(const std::vector<TColor>& Pixels, int Width, int Height) {
  TRaster Raster = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    auto* Line = reinterpret_cast<std::uint32_t*>(Raster.Line(Y));
    for (int X = 0; X < Width; ++X) {
      Line[X] = OpaqueArgbFromColor(Pixels[static_cast<std::size_t>(Y) * Width + X]);
    }
  }
  return Raster;
}

// Frame Index of a video of Count frames: one turn of the scene's phase over
// the video.
inline ThermalScene::TScene SceneOfFrame(int Width, int Height, int Rows, int Index, int Count) {
  return ThermalScene::MakeScene(Width, Height, Rows, 37, 24, 2 * M_PI * Index / Count);
}

// The scene's frames encoded as the recipe says (its size is the scene's).
inline void WriteSceneVideo(const std::string& FileName, TVideoRecipe Recipe, int Rows, int Count) {
  TVideoWriter Writer(FileName, Recipe);
  for (int Index = 0; Index < Count; ++Index) {
    const ThermalScene::TScene Scene = SceneOfFrame(Recipe.Width, Recipe.Height, Rows, Index, Count);
    Writer.Write(RasterOf(Scene.Pixels, Scene.Width, Scene.Height));
  }
  Writer.Finish();
}

// Frames that tell themselves apart: the top-left 16 x 16 pixels red by the
// frame's index times 12 (so that a lossy encoder keeps it within 6), the rest
// noise, so that each frame takes about as many bytes as it has pixels and a
// cut lands inside some frame's data.
inline int MarkOf(int Index) { return Index * 12; }
inline int MarkIn(const TRaster& Frame) { return (RedOf(Frame.Pixel(5, 5)) + 6) / 12; }

inline void WriteMarkedVideo(const std::string& FileName, TVideoRecipe Recipe, int Count) {
  TVideoWriter Writer(FileName, Recipe);
  std::uint32_t Noise = 12345;
  for (int Index = 0; Index < Count; ++Index) {
    std::vector<TColor> Pixels(static_cast<std::size_t>(Recipe.Width) * Recipe.Height);
    for (int Y = 0; Y < Recipe.Height; ++Y) {
      for (int X = 0; X < Recipe.Width; ++X) {
        Noise = Noise * 1664525u + 1013904223u;
        Pixels[static_cast<std::size_t>(Y) * Recipe.Width + X] =
            X < 16 && Y < 16 ? RGB(MarkOf(Index), 128, 128) : static_cast<TColor>(Noise >> 8);
      }
    }
    Writer.Write(RasterOf(Pixels, Recipe.Width, Recipe.Height));
  }
  Writer.Finish();
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

}  // namespace VideoFiles
