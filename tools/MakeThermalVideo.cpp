// Writes a demonstration thermal video: the moving scene of the tests
// (tests/support/ThermalVideo.h), its bar at the right with the range 37 to
// 24 printed beside it under the scale's unit, the overlay switched off for
// a second in the middle, through libx264 in MP4 as a camera records. For
// the README's run of thermal-grid on a video, and for the Python tests'
// video that prints no unit.
//
//   make-thermal-video FILE [SECONDS [C|F|none]]
//
// 25 frames a second, 12 s unless told; the unit °C unless told, none for
// numbers printed without one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/Errors.h"
#include "support/ThermalVideo.h"

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount < 2 || ArgumentCount > 4) {
    std::fprintf(stderr, "usage: %s FILE [SECONDS [C|F|none]]\n", Arguments[0]);
    return 2;
  }
  const int Seconds = ArgumentCount >= 3 ? std::atoi(Arguments[2]) : 12;
  if (Seconds < 2) {
    std::fprintf(stderr, "%s: at least 2 seconds\n", Arguments[0]);
    return 2;
  }
  const std::string Unit = ArgumentCount == 4 ? Arguments[3] : "C";
  if (Unit != "C" && Unit != "F" && Unit != "none") {
    std::fprintf(stderr, "%s: the unit is C, F or none, not %s\n", Arguments[0], Unit.c_str());
    return 2;
  }
  ThermalVideo::TFrameLayout Layout;
  Layout.Unit = Unit == "none" ? "" : "°" + Unit;
  constexpr int Rate = 25;
  TVideoRecipe Recipe;
  Recipe.Encoder = "libx264";
  Recipe.Container = "mp4";
  Recipe.FrameRate = Rate;
  // A camera's better setting: the recogniser misreads the range's figures,
  // 7 pixels high, once a coarser quantiser has blurred them.
  Recipe.Options = "crf=10";
  const int Frames = Seconds * Rate;
  const int Off = Frames / 2;  // the overlay is off for a second from the middle on
  try {
    ThermalVideo::WriteVideo(Arguments[1], Recipe, Layout, Frames,
                             [Off](int Index, ThermalVideo::TFrameLayout& At) {
                               At.WithBar = Index < Off || Index >= Off + Rate;
                             });
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s: %s\n", Arguments[0], Error.what());
    return 1;
  }
  return 0;
}
