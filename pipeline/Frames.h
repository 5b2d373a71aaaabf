#pragma once

// A video's readings frame after frame, whichever face asks for them
// (thermal-grid, the Python module): each frame is a picture with its bar,
// read as ReadPicture reads one (pipeline/Pipeline.h) with a plan of the
// same kind, except that the bar and its range are followed from frame to
// frame instead of settled afresh on each:
//
// - the bar is found (or cut from the plan's box) on the first frame read,
//   and cut again at its place on every later one; while its colours there
//   stay those it was placed with, give or take a lossy codec's noise, the
//   frame is read against the bar as it was cut then. Where the bar moved,
//   vanished or changed its palette, it is looked for again, and a frame on
//   which it is not found is left out (TFrameLeftOut), never read against a
//   bar that is no longer there;
// - a range read off the picture is read again where the pixels of its
//   printed numbers changed, and kept where they did not; a frame whose
//   range cannot be read is left out, never read with an earlier frame's.
//   The unit of its numbers is settled as a picture's is (ResolvePrintedUnit,
//   pipeline/Found.h) with each read of them: the one printed with them,
//   else the plan's PrintedUnit checked against the units the frame prints,
//   else the one it prints elsewhere; a frame whose unit cannot be settled
//   is left out, never read in a unit guessed.
//
// Frames are matched on several threads at once and come out in order, with
// at most a few frames in flight, so that memory does not grow with the
// video's length. Nothing here names an option or a parameter of a face.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "barfind/ColorBar.h"
#include "graphics/PixelBox.h"
#include "graphics/Raster.h"
#include "pipeline/Errors.h"
#include "pipeline/Pipeline.h"
#include "video/VideoReader.h"

// Which frames, and how they are read, beside the plan.
struct TFramePlan {
  TFrameSelection Selection;
  // The threads the decoder runs on, of its library's own; frames are
  // matched on half as many more (at least one), each on a thread of its
  // own.
  int Threads = 1;
  // Each reading keeps its frame's pixels (TFrameReading::Picture).
  bool KeepPictures = false;
};

// "frame 12 (0.480 s)", as the video reader names frames in its warnings.
std::string FrameText(std::int64_t Number, double Time);

// A frame that was not read, and why.
struct TFrameLeftOut {
  enum class TWhy {
    NoBar,    // no bar found on the frame, and none placed on an earlier one
    BarGone,  // the bar is no longer at Box, and none was found on the frame
    NoRange,  // the numbers printed beside the bar could not be read: Range says why
    NoUnit,   // the unit of those numbers could not be settled: Unit says why
    EndUnplaced,  // the bar found at Box goes on past its end at Side, where the frame does not say it ends
  };
  std::int64_t Number = 0;
  double Time = 0;
  TWhy Why = TWhy::NoBar;
  TPixelBox Box;                                  // BarGone: where the bar was; EndUnplaced: where it was found
  std::string Side;                               // EndUnplaced: "top", "left", ...
  std::shared_ptr<const ENoPrintedRange> Range;  // NoRange: the range reader's refusal
  std::shared_ptr<const EPrintedUnit> Unit;      // NoUnit: as a picture's read would raise it

  // The reason's name, as the faces' machine-readable outputs give it:
  // "no_bar", "bar_gone", "no_range", "no_unit" or "end_unplaced".
  static const char* WhyName(TWhy Why) noexcept;

  // In the core's words: "no colour bar found on the frame", "the bar is no
  // longer at X,Y,W,H and no colour bar was found on the frame", "X,Y,W,H:
  // the bar goes on past its top end, ...", the range reader's, or the
  // unit's as a picture's.
  std::string Message() const;
};

// A frame read: everything ReadPicture gives for a picture (its Warnings
// empty), against the bar and range that held on this frame.
struct TFrameReading {
  std::int64_t Number = 0;
  double Time = 0;
  TPictureReading Reading;
  std::optional<TRaster> Picture;  // with KeepPictures: the frame, Rgb32
};

// One frame taken, in order: read, or left out.
struct TFrame {
  std::optional<TFrameReading> Read;
  std::optional<TFrameLeftOut> LeftOut;
};

// What stopped the read at a frame: a plan that does not fit it (a box off
// it, a point off it, calibration points that contradict its bar), or a
// frame the converter could not turn into RGB. Cause is the error as it was
// raised, one of the core's typed ones (pipeline/Errors.h) or a reader's,
// for a face to word; the message is "frame 12 (0.480 s): " and the cause's.
class EFrameFailed : public TReadingError {
public:
  EFrameFailed(std::int64_t FrameNumber, double FrameTime, std::exception_ptr TheCause, const std::string& Text)
      : TReadingError(FrameText(FrameNumber, FrameTime) + ": " + Text), Number(FrameNumber), Time(FrameTime),
        Cause(std::move(TheCause)) {}

  // What Word(the cause, as the exception it is) gives; the cause is always
  // a std::exception, as the frames' threads carry no other.
  template <class TWord>
  auto Worded(TWord&& Word) const {
    try {
      std::rethrow_exception(Cause);
    } catch (const std::exception& Raised) {
      return Word(Raised);
    }
  }

  std::int64_t Number;
  double Time;
  std::exception_ptr Cause;
};

// The frames of one video read as Plan and Frames say, one at a time, on
// the caller's thread.
class TFrameReader {
public:
  // Raises EFOpenError for a file that cannot be opened, EVideoError for one
  // that is no video (video/VideoReader.h), EBadPlan for a plan that does
  // not hold together.
  TFrameReader(const std::string& File, const TPlan& Plan, const TFramePlan& Frames);
  ~TFrameReader();
  TFrameReader(const TFrameReader&) = delete;
  TFrameReader& operator=(const TFrameReader&) = delete;

  const TVideoInfo& Info() const noexcept;

  // About how many frames the selection will take, 0 when the file does not
  // say.
  std::int64_t ExpectedFrames() const noexcept;

  // The next frame taken, read or left out; false after the last. Raises
  // EFrameFailed for a frame that stops the read, after which there is no
  // next frame.
  bool Next(TFrame& Frame);

  // The video reader's warnings since the last call, in order: damaged
  // frames skipped, each named by the frame (video/VideoReader.h).
  std::vector<std::string> TakeWarnings();

  // How the read ended, once Next has given false: the end of the file, the
  // end time, or a file cut short (and where).
  const TVideoEnd& End() const noexcept;

  // How often the bar was looked for, the first frame's search included,
  // and how often its printed numbers were read, so far.
  int BarSearches() const noexcept;
  int RangeReads() const noexcept;

private:
  struct TState;
  std::unique_ptr<TState> F;
};
