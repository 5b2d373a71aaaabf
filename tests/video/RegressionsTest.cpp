// Videos the fuzzer found, as unit tests (their files are in
// fuzz/regressions/FuzzVideo); the sanitizer pass is what catches a
// relapse of the first.
#include <gtest/gtest.h>

#include <string>

#include "VideoFiles.h"
#include "video/VideoReader.h"

namespace {

const std::string Regressions = THERMAL_FUZZ_REGRESSIONS_DIR "/FuzzVideo/";

// A Matroska stream may state a colour matrix number libav has no name for
// (here 255); libav hands it on in the frame unchecked. It is converted as
// an unstated one, BT.601, and never loaded as libav's enum.
TEST(VideoRegressions, AColourMatrixLibavHasNoNameForReadsAsBt601) {
  const std::vector<std::uint8_t> Bytes = VideoFiles::ReadBytes(Regressions + "colour-space-no-enum-names.mkv");
  ASSERT_FALSE(Bytes.empty());
  TVideoReader Reader(Bytes, {}, {1, 1 << 16});
  TVideoFrame Frame;
  int Frames = 0;
  while (Reader.Next(Frame)) ++Frames;
  EXPECT_GE(Frames, 1);
}

}  // namespace
