#pragma once

#include <optional>
#include <string>

#include "video/VideoReader.h"

namespace CLI {
class App;
}

// What the command line asks of videos beside the readings' options: which
// frames, and the plot of the regions over time.
struct TVideoOptions {
  TFrameSelection Selection;
  std::string PlotPath;
};

void AddVideoOptions(CLI::App& App, TVideoOptions& Options);

// The parsers behind the validators. --every: "N" frames (N >= 1) or a time
// step "Ts" (T > 0, e.g. "0.5s"); --start and --end: seconds, "12.5" or
// "12.5s", or minutes and seconds, "1:02.5".
std::optional<TFrameSelection> ParseEvery(const std::string& Text);
std::optional<double> ParseSeconds(const std::string& Text);

// What the parser cannot check alone, "" when the options fit together.
std::string CheckVideoOptions(const TVideoOptions& Options);
