// Writes the video fuzz target's seeds: a few frames of a small moving scene
// through each encoder and container the tests use, a cut one and one whose
// index comes last, each a few kilobytes.
//
//   make-video-seeds <folder>   writes <folder>/FuzzVideo/<seed> (normally
//                               fuzz/corpus)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Raster.h"
#include "video/VideoWriter.h"

namespace {

// A warm spot that moves across a cool ground.
TRaster Frame(int Width, int Height, int Index) {
  TRaster Raster = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  for (int Y = 0; Y < Height; ++Y) {
    auto* Line = reinterpret_cast<std::uint32_t*>(Raster.Line(Y));
    for (int X = 0; X < Width; ++X) {
      const double Dx = X - 3.0 - Index * 2, Dy = Y - Height / 2.0;
      const int Heat = static_cast<int>(255 * std::exp(-(Dx * Dx + Dy * Dy) / 18));
      Line[X] = 0xFF000000u | static_cast<std::uint32_t>(Heat) << 16 | static_cast<std::uint32_t>(Heat / 2) << 8 |
                static_cast<std::uint32_t>(96 - Heat / 3);
    }
  }
  return Raster;
}

void Write(const std::filesystem::path& File, TVideoRecipe Recipe, int Frames) {
  TVideoWriter Writer(File.string(), Recipe);
  for (int Index = 0; Index < Frames; ++Index) Writer.Write(Frame(Recipe.Width, Recipe.Height, Index));
  Writer.Finish();
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", Arguments[0]);
    return 2;
  }
  const std::filesystem::path Folder = std::filesystem::path(Arguments[1]) / "FuzzVideo";
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  auto Recipe = [](const char* Encoder, const char* Container, bool IndexFirst) {
    TVideoRecipe R;
    R.Encoder = Encoder;
    R.Container = Container;
    R.Width = 16;
    R.Height = 16;
    R.FrameRate = 5;
    R.IndexFirst = IndexFirst;
    R.Options = std::string(Encoder) == "libx264" ? "preset=ultrafast" : "";
    return R;
  };
  try {
    Write(Folder / "ffv1.mkv", Recipe("ffv1", "matroska", true), 3);
    Write(Folder / "libx264.mp4", Recipe("libx264", "mp4", true), 4);
    Write(Folder / "libx264-index-last.mp4", Recipe("libx264", "mp4", false), 2);
    Write(Folder / "mjpeg.avi", Recipe("mjpeg", "avi", true), 2);
    Write(Folder / "mpeg4.avi", Recipe("mpeg4", "avi", true), 3);
    Write(Folder / "mpeg4.mkv", Recipe("mpeg4", "matroska", true), 3);
    // A recording that stopped: the Matroska file without its last third.
    const std::filesystem::path Whole = Folder / "ffv1.mkv";
    std::ifstream In(Whole, std::ios::binary);
    std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    Bytes.resize(Bytes.size() * 2 / 3);
    std::ofstream(Folder / "ffv1-cut.mkv", std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    return 1;
  }
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    std::printf("%s %ju\n", Entry.path().filename().c_str(), static_cast<std::uintmax_t>(Entry.file_size()));
  }
  return 0;
}
