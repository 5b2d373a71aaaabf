#pragma once

#include <string>

namespace CLI {
class App;
}

// thermal-grid colormap PICTURE --bar BOX -o MAP.bmp [--rows N]: a colour-map
// file for the window, cut from a picture's bar (checked and trimmed as for readings)
// and resampled to N rows.
struct TColorMapOptions {
  std::string Picture;
  std::string BarGiven;
  bool BarReversed = false;
  bool BarUnchecked = false;
  std::string Output;
  int Rows = 96;  // fits the window's panel with its estimate line
};

// Registers the subcommand and returns it, for the caller to ask whether it
// was given.
CLI::App* AddColorMapCommand(CLI::App& App, TColorMapOptions& Options);

// The exit status: 0 written, 1 failed (the message on stderr).
int RunColorMapCommand(const TColorMapOptions& Options);
