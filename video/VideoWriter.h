#pragma once

#include <memory>
#include <string>

#include "graphics/Raster.h"

// How a video is encoded: a libav encoder by name ("libx264", "mpeg4",
// "mjpeg", "ffv1") in a container by libav's name ("mp4", "matroska",
// "avi"), with the encoder's own options ("crf=18", "q=3"). Every frame is
// Width x Height. The pixel format is the encoder's usual one for pictures:
// 4:2:0 YUV, full-range for MJPEG, RGB for FFV1 (so that it is lossless).
struct TVideoRecipe {
  std::string Encoder = "libx264";
  std::string Container = "mp4";
  std::string Options;  // "key=value:key=value"
  std::string PixelFormat;  // by libav's name ("yuv444p"); empty: the usual one, as above
  int Width = 0;
  int Height = 0;
  int FrameRate = 25;
  // MP4 and MOV: the index of the frames before them, as cameras that can
  // be read while recording write it; Matroska and AVI index as they go.
  bool IndexFirst = true;
  int Threads = 1;  // the encoder's: 1 gives the same bytes on every machine
};

// Raises EFCreateError naming the file, with libav's message, when the
// encoder, the container or the file refuses.
class TVideoWriter {
public:
  TVideoWriter(const std::string& FileName, const TVideoRecipe& Recipe);
  ~TVideoWriter();
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // One Rgb32 frame of the recipe's size, shown for 1 / FrameRate s.
  void Write(const TRaster& Picture);
  // Drains the encoder and closes the file. Call once, after the last frame.
  void Finish();

private:
  struct TState;
  std::unique_ptr<TState> F;
};
