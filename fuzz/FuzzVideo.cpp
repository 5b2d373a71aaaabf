// The video reader on any bytes, through memory: the container's probe and
// demuxer, the decoder and the conversion to RGB. A read ends in frames and
// an end that says how it ended, or in the reader's own refusal; frames come
// in order, each a whole raster of its stated size. libav itself is not
// instrumented: the search steers by our code's coverage, and the sanitizers
// watch our side of every call.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "video/VideoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  // One decoding thread, and frames of at most 256 x 256: an input of a few
  // kilobytes must not make the decoder allocate gigabytes.
  const TVideoLimits Limits{1, 1 << 16};
  try {
    TVideoReader Reader({Data, Size}, {}, Limits);
    Expect(Reader.Info().Width >= 0 && Reader.Info().Height >= 0, "a negative size");
    TVideoFrame Frame;
    std::int64_t Previous = -1;
    // Enough frames to go past the first key frame's dependants.
    for (int Count = 0; Count < 12 && Reader.Next(Frame); ++Count) {
      Expect(Frame.Number > Previous, "frame numbers out of order");
      Expect(std::isfinite(Frame.Time), "a frame's time is not a number");
      Expect(Frame.Picture.Format() == TPixelFormat::Rgb32, "a frame is not RGB");
      Expect(static_cast<std::int64_t>(Frame.Picture.Width()) * Frame.Picture.Height() <= (1 << 16),
             "a frame over the pixel limit");
      CheckRaster(Frame.Picture, Frame.Picture.Width(), Frame.Picture.Height());
      Previous = Frame.Number;
      for (const std::string& Warning : Reader.TakeWarnings()) Expect(!Warning.empty(), "an empty warning");
    }
    for (const std::string& Warning : Reader.TakeWarnings()) Expect(!Warning.empty(), "an empty warning");
  } catch (const EVideoError& Error) {
    const std::string& Text = Error.Message();
    Expect(!Text.empty() && Text.back() == ')', "a refusal without the library's words");
  } catch (const EOSError& Error) {
    CheckFailure(Error, OutOfMemory);
  }
  return 0;
}
