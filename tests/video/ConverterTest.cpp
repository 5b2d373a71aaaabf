// A frame converted a box at a time gives each pixel of the box exactly
// what the whole frame's conversion gives it, and leaves every other pixel
// as it was, or those of the boxes it is told to keep: on each pixel format the encoders here write and at frame
// sizes that are and are not multiples of the conversion's windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VideoFiles.h"
#include "readings/Bar.h"
#include "support/TempFolder.h"
#include "video/VideoReader.h"

namespace {

// No conversion writes it: every converted pixel is opaque.
constexpr std::uint32_t Untouched = 0x00123456u;

std::uint32_t At(const TRaster& Picture, int X, int Y) {
  return reinterpret_cast<const std::uint32_t*>(Picture.Line(Y))[X];
}

void Fill(TRaster& Picture, std::uint32_t Value) {
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    auto* Line = reinterpret_cast<std::uint32_t*>(Picture.Line(Y));
    for (int X = 0; X < Picture.Width(); ++X) Line[X] = Value;
  }
}

bool Covers(const std::vector<TPixelBox>& Boxes, int X, int Y) {
  for (const TPixelBox& Box : Boxes) {
    if (X >= Box.X && Y >= Box.Y && X < Box.X + Box.Width && Y < Box.Y + Box.Height) return true;
  }
  return false;
}

// The boxes a reading asks for and the ones that find the seams: single
// pixels, the last rows (which libswscale writes with other code), window
// edges, the frame's edges, boxes partly off the frame, and a spread of
// boxes of every size.
std::vector<TPixelBox> BoxesFor(int Width, int Height) {
  std::vector<TPixelBox> Boxes = {
      {0, 0, 1, 1},           {Width - 1, Height - 1, 1, 1}, {5, Height - 1, 20, 1},   {5, Height - 2, 20, 1},
      {5, Height - 3, 20, 1}, {40, Height - 4, 9, 2},        {31, 7, 3, 5},            {33, 0, 30, Height},
      {Width - 17, 10, 17, 30}, {Width - 5, Height - 5, 20, 20}, {-4, -4, 10, 10},     {0, 20, Width, 3},
      {64, 30, 1, 1},         {63, 31, 2, 2},
  };
  std::uint32_t Noise = 2024;
  const auto Next = [&Noise](int Below) {
    Noise = Noise * 1664525u + 1013904223u;
    return static_cast<int>((Noise >> 8) % static_cast<std::uint32_t>(Below));
  };
  for (int I = 0; I < 30; ++I) {
    const int X = Next(Width), Y = Next(Height);
    Boxes.push_back({X, Y, 1 + Next(Width - X), 1 + Next(Height - Y)});
  }
  return Boxes;
}

struct TFormatCase {
  const char* Encoder;
  const char* Container;
  const char* PixelFormat;  // "" for the encoder's usual one
  int Width;
  int Height;
};

TEST(FrameConverter, ABoxConvertsToTheWholeFramesPixelsAndLeavesTheRestAlone) {
  const TFormatCase Cases[] = {
      {"libx264", "mp4", "", 128, 96},  // the windows' multiple
      {"libx264", "mp4", "", 138, 74},  // not one
      {"libx264", "mp4", "yuv422p", 138, 74},
      {"libx264", "mp4", "yuv444p", 138, 74},
      {"mpeg4", "avi", "", 138, 74},
      {"mjpeg", "avi", "", 138, 74},
      {"mjpeg", "avi", "", 137, 73},  // odd: 4:2:0 chroma of an odd width is interpolated across
      {"mjpeg", "avi", "yuvj422p", 138, 73},
      {"ffv1", "matroska", "", 137, 73},
      {"ffv1", "matroska", "", 138, 74},  // RGB: rows of the whole width
      {"ffv1", "matroska", "gbrp10le", 138, 74},
      {"ffv1", "matroska", "yuv420p10le", 138, 74},  // dithered down to 8 bits
      {"ffv1", "matroska", "yuv420p", 138, 74},
  };
  const TTempFolder Folder;
  for (const TFormatCase& Case : Cases) {
    const std::string Name = std::string(Case.Encoder) + " " + (*Case.PixelFormat ? Case.PixelFormat : "usual") +
                             " " + std::to_string(Case.Width) + " x " + std::to_string(Case.Height);
    SCOPED_TRACE(Name);
    TVideoRecipe Recipe;
    Recipe.Encoder = Case.Encoder;
    Recipe.Container = Case.Container;
    Recipe.PixelFormat = Case.PixelFormat;
    Recipe.Width = Case.Width;
    Recipe.Height = Case.Height;
    const std::string File = (Folder.Path() / "noise.video").string();
    VideoFiles::WriteMarkedVideo(File, Recipe, 3);

    TVideoReader Reader(File);
    TFrameConverter Whole;
    // One converter across frames and boxes each, as a reading thread holds
    // it: one leaving the other pixels alone, one told the boxes to keep.
    TFrameConverter ByBoxes;
    TFrameConverter Keeping;
    TRaster Expected, Picture, Kept;
    TDecodedFrame Frame;
    int Frames = 0;
    while (Reader.NextDecoded(Frame)) {
      ++Frames;
      Whole.Convert(Frame, Expected);
      Picture = TRaster::Allocate(TPixelFormat::Rgb32, Case.Width, Case.Height);
      Fill(Picture, Untouched);
      std::vector<TPixelBox> Done;
      int Wrong = 0;
      for (const TPixelBox& Box : BoxesFor(Case.Width, Case.Height)) {
        ByBoxes.Convert(Frame, Picture, Box);
        Keeping.Convert(Frame, Kept, Box, Done);
        Done.push_back(Box);
        for (int Y = 0; Y < Case.Height; ++Y) {
          for (int X = 0; X < Case.Width; ++X) {
            const bool Covered = Covers(Done, X, Y);
            const std::uint32_t Want = Covered ? At(Expected, X, Y) : Untouched;
            if (At(Picture, X, Y) != Want && Wrong++ < 5) {
              ADD_FAILURE() << "frame " << Frame.Number << ", after box " << BoxText(Box) << ": pixel " << X << ","
                            << Y << " is " << std::hex << At(Picture, X, Y) << ", not " << Want;
            }
            if (Covered && At(Kept, X, Y) != Want && Wrong++ < 5) {
              ADD_FAILURE() << "frame " << Frame.Number << ", after box " << BoxText(Box) << " kept: pixel " << X
                            << "," << Y << " is " << std::hex << At(Kept, X, Y) << ", not " << Want;
            }
          }
        }
      }
    }
    EXPECT_EQ(Frames, 3);
  }
}

}  // namespace
