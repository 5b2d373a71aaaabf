#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/PictureJob.h"
#include "cli/VideoOptions.h"

// Whether any of the inputs is a video by its content (or, saying nothing
// by its content, by its name): then the run reads videos. The files are
// looked at on Jobs threads.
bool AnyVideo(const std::vector<std::string>& Files, int Jobs);

// Reads the videos as the options say and writes their time series (CSV, or
// JSON with --json) on stdout, warnings and failures on stderr, each named
// by its file and frame. Returns the exit status: 0 when every frame taken
// was read, 1 when a video failed or a frame was left out, 2 for options
// that do not fit videos. Options have passed CheckOptions.
int RunVideos(const char* Program, const std::vector<std::string>& Files, const TOptions& Options,
              const TVideoOptions& VideoOptions, const TRunContext& Context);
