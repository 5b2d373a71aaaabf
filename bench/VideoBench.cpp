// Writes the video benchmark's input: frames of the moving thermal scene at
// 640 x 480 (tests/support/ThermalVideo.h: the field through a 96-row bar,
// the range printed beside it) through libx264 in MP4, as a camera records.
//
//   video_bench FILE FRAMES   30 frames a second
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/Errors.h"
#include "support/ThermalVideo.h"

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 3) {
    std::fprintf(stderr, "usage: %s FILE FRAMES\n", Arguments[0]);
    return 2;
  }
  const int Frames = std::atoi(Arguments[2]);
  TVideoRecipe Recipe;
  Recipe.Encoder = "libx264";
  Recipe.Container = "mp4";
  Recipe.FrameRate = 30;
  Recipe.Options = "crf=20:preset=veryfast";
  Recipe.Threads = 0;  // the encoder's speed is not what is measured
  ThermalVideo::TFrameLayout Layout;
  Layout.Width = 640;
  Layout.Height = 480;
  try {
    // One turn of the scene every 10 seconds, whatever the length.
    ThermalVideo::WriteVideo(Arguments[1], Recipe, Layout, Frames, [](int Index, ThermalVideo::TFrameLayout& At) {
      At.Phase = 2 * M_PI * Index / 300.0;
    });
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    return 1;
  }
  return 0;
}
