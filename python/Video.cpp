// tg.read_video: a video's frames read one at a time through the core's
// frame reader (pipeline/Frames.h), as thermal-grid reads them, each with
// the interpreter's lock released.
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/Frames.h"
#include "python/Face.h"
#include "python/Read.h"

namespace {

// One video's frames for the package's Video: opened when made, read frame
// by frame by Next. One call at a time reads it, whatever the threads that
// call; the frames are read on threads of the reader's own.
class TVideo {
public:
  TVideo(std::string File, TPlan ThePlan, const TFramePlan& Frames) : FFile(std::move(File)), FPlan(std::move(ThePlan)) {
    try {
      py::gil_scoped_release Unlocked;
      FReader = std::make_unique<TFrameReader>(FFile, FPlan, Frames);
    } catch (const EVideoError& Error) {
      TPictureFailure Failure{Error.what(), FFile};
      Failure.NotAVideo = true;
      throw Failure;
    } catch (const std::exception& Error) {
      throw PlanFailure(Error, FPlan, FFile);
    }
    const TVideoInfo& Info = FReader->Info();
    FInfo["container"] = Info.Container;
    FInfo["codec"] = Info.Codec;
    FInfo["width"] = Info.Width;
    FInfo["height"] = Info.Height;
    FInfo["frame_rate"] = Info.FrameRate;
    FInfo["duration"] = Info.Duration;
    FInfo["frames"] = Info.Frames;
    FInfo["expected"] = FReader->ExpectedFrames();
  }

  // ("read", the reading's dict with its frame and time), ("left_out", why
  // the frame was not read), or None after the last frame.
  py::object Next() {
    TFrame Frame;
    bool Got = false;
    {
      py::gil_scoped_release Unlocked;
      const std::lock_guard Hold(FLock);
      if (!FReader) return py::none();
      try {
        Got = FReader->Next(Frame);
      } catch (const EFrameFailed& Failed) {
        TPictureFailure Failure = Failed.Worded(
            [&](const std::exception& Cause) { return PlanFailure(Cause, FPlan, FFile); });
        Failure.Message = FrameText(Failed.Number, Failed.Time) + ": " + Failure.Message;
        Failure.Frame = Failed.Number;
        Failure.Time = Failed.Time;
        throw Failure;
      }
    }
    if (!Got) return py::none();
    if (Frame.LeftOut) {
      const TFrameLeftOut& Out = *Frame.LeftOut;
      py::dict LeftOut;
      LeftOut["frame"] = Out.Number;
      LeftOut["time"] = Out.Time;
      LeftOut["why"] = TFrameLeftOut::WhyName(Out.Why);
      const bool Boxed = Out.Why == TFrameLeftOut::TWhy::BarGone || Out.Why == TFrameLeftOut::TWhy::EndUnplaced;
      LeftOut["box"] = Boxed ? py::object(BoxTuple(Out.Box)) : py::object(py::none());
      LeftOut["reason"] = Out.Range  ? PlanMessage(*Out.Range, FPlan)
                          : Out.Unit ? PlanMessage(*Out.Unit, FPlan)
                                     : Out.Message();
      return py::make_tuple("left_out", LeftOut);
    }
    py::dict Read = ReadingDict(std::move(Frame.Read->Reading));
    Read["frame"] = Frame.Read->Number;
    Read["time"] = Frame.Read->Time;
    return py::make_tuple("read", Read);
  }

  std::vector<std::string> TakeWarnings() {
    const std::lock_guard Hold(FLock);
    return FReader ? FReader->TakeWarnings() : std::vector<std::string>{};
  }

  // The stream as the container states it, and about how many frames the
  // selection takes (0 when the file does not say).
  py::dict Info() const { return FInfo; }

  // How the read ended, once Next has given None: (cut short, in words).
  std::pair<bool, std::string> End() {
    const std::lock_guard Hold(FLock);
    if (!FReader) throw py::value_error("the video is closed");
    return {FReader->End().CutShort, FReader->End().Text};
  }

  std::pair<int, int> Searches() {
    const std::lock_guard Hold(FLock);
    return FReader ? std::pair{FReader->BarSearches(), FReader->RangeReads()} : std::pair{0, 0};
  }

  // Stops the reader's threads and lets the file go.
  void Close() {
    const std::lock_guard Hold(FLock);
    FReader.reset();
  }

private:
  std::string FFile;
  TPlan FPlan;
  py::dict FInfo;
  std::mutex FLock;
  std::unique_ptr<TFrameReader> FReader;
};

std::unique_ptr<TVideo> OpenVideo(const std::string& File, const std::string& Bar,
                                  const std::optional<TBoxArgument>& BarBox,
                                  const std::optional<TColorArray>& BarColors, std::optional<bool> Reversed,
                                  const std::string& Range, double Top, double Bottom,
                                  const std::string& PrintedUnit, bool Fahrenheit,
                                  const std::vector<TCalibrationArgument>& Calibrate, bool Interpolate,
                                  double MaxDistance, unsigned Planes, int EveryFrames, double EverySeconds,
                                  double Start, double End, int Threads) {
  TFramePlan Frames;
  Frames.Selection.EveryFrames = EveryFrames;
  Frames.Selection.EverySeconds = EverySeconds;
  Frames.Selection.Start = Start;
  Frames.Selection.End = End;
  Frames.Threads = ThreadsOf(Threads);
  return std::make_unique<TVideo>(File,
                                  PlanOf(Bar, BarBox, BarColors, Reversed, Range, Top, Bottom, PrintedUnit, Fahrenheit,
                                         Calibrate, Interpolate, MaxDistance, Planes),
                                  Frames);
}

}  // namespace

void AddReadVideo(py::module_& Module) {
  py::class_<TVideo>(Module, "Video", "A video's frames as the package's read_video() reads them.")
      .def("next", &TVideo::Next, "(\"read\", reading), (\"left_out\", why) or None after the last frame.")
      .def("take_warnings", &TVideo::TakeWarnings, py::call_guard<py::gil_scoped_release>(),
           "The warnings since the last call: damaged frames skipped.")
      .def("info", &TVideo::Info, "The stream: container, codec, size, frame rate, duration, frames, expected.")
      .def("end", &TVideo::End, py::call_guard<py::gil_scoped_release>(),
           "(cut short, how the read ended), once next() has given None.")
      .def("searches", &TVideo::Searches, py::call_guard<py::gil_scoped_release>(),
           "(bar searches, range reads) so far.")
      .def("close", &TVideo::Close, py::call_guard<py::gil_scoped_release>(), "Stops the reading threads and lets the file go.");
  Module.def("read_video", &OpenVideo, py::arg("path"), py::arg("bar"), py::arg("bar_box"), py::arg("bar_colors"),
             py::arg("reversed"), py::arg("range"), py::arg("top"), py::arg("bottom"), py::arg("printed_unit"),
             py::arg("fahrenheit"),
             py::arg("calibrate"), py::arg("interpolate"), py::arg("max_distance"), py::arg("planes"),
             py::arg("every_frames"), py::arg("every_seconds"), py::arg("start"), py::arg("end"), py::arg("threads"),
             "A video opened for its frames; the package's read_video() checks and names the arguments.");
}
