#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/VideoJob.h"

// The videos' time series as CSV: a header line, then one line per frame
// read: the frame's number, its time in seconds, each --at point's
// temperature and each region's minimum, maximum, mean, median and standard
// deviation, two decimals, empty for no reading. With several videos the
// first column names the video. Written line by line as frames are read.
void WriteVideoCsvHeader(std::ostream& Out, const TOptions& Options, bool SeveralVideos);
void WriteVideoCsvLine(std::ostream& Out, const TFrameResult& Frame, const std::string& Video, bool SeveralVideos);

// One JSON document: per video its stream, how the read ended, the frames
// left out with their reasons, the warnings, and per frame the range and
// the readings.
void WriteVideoJson(std::ostream& Out, const TOptions& Options, const std::vector<TVideoResult>& Results);

// Each region's mean, minimum and maximum over time as a line chart, a gap
// at each frame left out.
void WriteVideoPlot(const TVideoResult& Result, const std::string& Path, const char* Unit);
