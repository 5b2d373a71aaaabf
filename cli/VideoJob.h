#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/PictureJob.h"
#include "cli/VideoOptions.h"
#include "pipeline/Frames.h"
#include "video/VideoReader.h"

// What the run reports of one frame read: its range and the options'
// points and regions.
struct TFrameResult {
  std::int64_t Number = 0;
  double Time = 0;
  double Top = 0;  // the range the frame was read with, in the run's unit
  double Bottom = 0;
  std::vector<TPointResult> Points;
  std::vector<TRegionResult> Regions;
};

// A frame that was not read, and why, in the command line's words.
struct TLeftOutResult {
  std::int64_t Number = 0;
  double Time = 0;
  std::string Why;  // TFrameLeftOut::WhyName's
  std::string Reason;
};

// Where a video's grids and plot go ("" for none). A grid path ending in
// .npy is one stack of every frame's grid; any other names a folder of one
// file per frame in GridFormat.
struct TVideoOutputs {
  std::string Grid;
  bool GridStack = false;
  std::string GridFormat = "csv";
  std::string Plot;
  // The first frame read and the one of the highest reading (of the
  // regions' maxima and the points), one above the other, beside their
  // grids (outputs/Preview.h).
  std::string Preview;
  // Each frame read, in order, as it is read: a series written line by
  // line. The result keeps the frames only for what needs them all at the
  // end (KeepFrames: the plot, a JSON document), so that memory does not
  // grow with the video otherwise.
  std::function<void(const TFrameResult&)> EachFrame;
  bool KeepFrames = true;
};

struct TVideoResult {
  std::string File;
  bool Ok = false;
  std::string Error;  // why the video could not be read at all
  TVideoInfo Info;
  std::vector<TFrameResult> Frames;  // with KeepFrames
  std::int64_t FramesRead = 0;
  std::vector<TLeftOutResult> LeftOut;
  std::vector<std::string> Warnings;  // damaged frames skipped, a cut-short end
  TVideoEnd End;
  int BarSearches = 0;  // how often the bar was looked for, first frame included
  int RangeReads = 0;   // how often its printed numbers were read
  std::string GridPath;
  std::string PlotPath;
  std::string PreviewPath;
  std::vector<std::int64_t> PreviewFrames;  // the first frame's number and the hottest one's
};

// Reads the frames the selection takes through the core's frame reader
// (pipeline/Frames.h), with the plan the options make for a picture, and
// writes the grids, the plot and the preview. Frames are matched on --jobs
// threads and reported in order; Progress(frames done, frames expected, 0
// when unknown) is called on the calling thread. Every failure ends up in
// the result, in the command line's words: this is the edge of one video's
// work.
TVideoResult ReadVideoJob(const std::string& File, const TVideoOutputs& Outputs, const TOptions& Options,
                          const TVideoOptions& VideoOptions, const TRunContext& Context,
                          const std::function<void(std::int64_t, std::int64_t)>& Progress);
