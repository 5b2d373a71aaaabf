#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/PixelBox.h"
#include "graphics/Raster.h"

// A file that cannot be read as a video at all: not one, no video stream in
// it, or no decoder for it. The message says so in words and ends with the
// library's own text in brackets, e.g. "not a video file (Invalid data found
// when processing input)".
class EVideoError : public Exception { using Exception::Exception; };

// Which frames are read. A frame is taken when its time lies within
// Start .. End and it is the EveryFrames-th one since the last taken, or
// (EverySeconds above 0) the first at or after each step of EverySeconds
// from Start. Frames outside are decoded, since later frames are coded
// against them, but not converted.
struct TFrameSelection {
  int EveryFrames = 1;
  double EverySeconds = 0;
  double Start = 0;
  double End = std::numeric_limits<double>::infinity();
};

// What the decoder may use: Threads 0 lets libav choose (one per core).
struct TVideoLimits {
  int Threads = 0;
  // The largest frame the decoder is allowed to allocate, in pixels.
  std::int64_t MaxPixels = static_cast<std::int64_t>(MaxPixelBytes / 4);
};

struct TVideoInfo {
  std::string Container;  // libav's name of the container, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  std::string Codec;      // of the video stream, e.g. "h264"
  int Width = 0;
  int Height = 0;
  double FrameRate = 0;   // frames a second, 0 when the file does not say
  double Duration = std::numeric_limits<double>::quiet_NaN();  // seconds, NaN when not said
  std::int64_t Frames = 0;  // as the container counts them, 0 when it does not
};

struct TVideoFrame {
  // In presentation order from 0 for the video's first frame, counted by the
  // frame rate where the file states one, so that skipped frames keep their
  // numbers to the frames after them.
  std::int64_t Number = 0;
  double Time = 0;  // seconds from the video's first frame
  TRaster Picture;  // Rgb32, the frame's own size
};

struct AVFrame;
struct SwsContext;

// A frame as the decoder gave it, before its conversion to RGB: the
// decoder's own buffers, held by reference. For converting frames on other
// threads than the one that reads them.
class TDecodedFrame {
public:
  TDecodedFrame();
  ~TDecodedFrame();
  TDecodedFrame(TDecodedFrame&& Other) noexcept;
  TDecodedFrame& operator=(TDecodedFrame&& Other) noexcept;

  std::int64_t Number = 0;  // as TVideoFrame's
  double Time = 0;

  int Width() const noexcept;  // of the frame, 0 before one
  int Height() const noexcept;

private:
  friend class TVideoReader;
  friend class TFrameConverter;
  AVFrame* FFrame = nullptr;
};

// Turns decoded frames into Rgb32 rasters of their own size, whole or a box
// at a time; each thread that converts wants one of its own.
class TFrameConverter {
public:
  TFrameConverter() = default;
  ~TFrameConverter();
  TFrameConverter(const TFrameConverter&) = delete;
  TFrameConverter& operator=(const TFrameConverter&) = delete;

  // Picture is reused when it is of the frame's size. Raises EOSError when
  // the raster cannot be had and EVideoError for a pixel format libswscale
  // does not convert.
  void Convert(const TDecodedFrame& Frame, TRaster& Picture);

  // The pixels of Box alone (the part of it on the frame), each the value
  // Convert gives it; the raster's other pixels keep what they held. A
  // reading that needs a few rows and regions of each frame pays for those.
  // Picture is made of the frame's size first, as by Convert, even for a
  // box off the frame.
  void Convert(const TDecodedFrame& Frame, TRaster& Picture, const TPixelBox& Box);

  // The same, except that pixels outside Box may be written too, with values
  // of no use, but for those of the boxes in Keep, which keep theirs: where
  // that allows, the box's rows are converted straight into the raster,
  // which spares copying them out of scratch rows.
  void Convert(const TDecodedFrame& Frame, TRaster& Picture, const TPixelBox& Box, std::span<const TPixelBox> Keep);

private:
  void ConvertBox(const TDecodedFrame& Frame, TRaster& Picture, const TPixelBox& Box,
                  const std::span<const TPixelBox>* Keep);
  struct TScaler {
    SwsContext* Context = nullptr;
    int Format = -1;  // the source's pixel format
    int Width = 0;
    int Height = 0;
    int Matrix = -1;  // the colour details set on it, -1 before any
    int FullRange = -1;
  };
  TScaler& ScalerFor(const AVFrame& Frame, int Width);
  // libswscale's contexts by the width of frame they convert: the frame's
  // own and the column windows boxes were converted through.
  std::vector<TScaler> FScalers;
  // A box's window goes through these: the frame cropped to the window's
  // columns, and the scratch rows libswscale writes it into.
  AVFrame* FWindow = nullptr;
  AVFrame* FTarget = nullptr;
  std::uint8_t* FScratch = nullptr;
  std::size_t FScratchBytes = 0;
};

// How a read ended.
struct TVideoEnd {
  bool CutShort = false;  // the file stopped before the end its container announced
  std::string Text;       // e.g. "the file ends early after frame 41 (1.640 s) of 60"
};

// One video's frames in order, one at a time: only the frame being read and
// what the decoder keeps (a few reference frames) are held, whatever the
// video's length.
class TVideoReader {
public:
  // Raises EFOpenError for a file that cannot be opened and EVideoError for
  // one that is no video this library reads.
  TVideoReader(const std::string& FileName, TFrameSelection Selection = {}, TVideoLimits Limits = {});
  // The same over bytes in memory, which must outlive the reader.
  TVideoReader(std::span<const std::uint8_t> Bytes, TFrameSelection Selection = {}, TVideoLimits Limits = {});
  ~TVideoReader();
  TVideoReader(const TVideoReader&) = delete;
  TVideoReader& operator=(const TVideoReader&) = delete;

  const TVideoInfo& Info() const noexcept;

  // The next frame selected, or false after the last. A damaged frame is
  // skipped with a warning (Warnings); a file that stops early ends the read
  // with End() saying where. Raises EOSError when a frame's raster cannot be
  // had.
  bool Next(TVideoFrame& Frame);

  // The same, unconverted.
  bool NextDecoded(TDecodedFrame& Frame);

  // The warnings since the last call, each naming its frame: "frame 12
  // (0.480 s) skipped: the decoder found it damaged (Invalid data found when
  // processing input; ...)".
  std::vector<std::string> TakeWarnings();

  // After Next has returned false.
  const TVideoEnd& End() const noexcept;

private:
  struct TState;
  std::unique_ptr<TState> F;
};
