// The pictures and what the finder finds on them, as thermal-grid reads them.
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "python/Face.h"

#include "barfind/ColorBar.h"
#include "pipeline/Detect.h"
#include "pipeline/Errors.h"
#include "python/Read.h"
#include "readings/Bar.h"
#include "readings/Picture.h"

py::tuple BoxTuple(const TPixelBox& Box) { return py::make_tuple(Box.X, Box.Y, Box.Width, Box.Height); }

py::dict PrintedValueDict(const TPrintedValue& Value) {
  py::dict Printed;
  Printed["value"] = Value.Value;
  Printed["text"] = Value.Text;
  Printed["box"] = BoxTuple(Value.TextBox);
  Printed["unit"] = UnitText(Value.Unit);
  return Printed;
}

namespace {

// The picture's pixels as (H, W, 3) bytes, red first.
py::array_t<std::uint8_t> PixelsOf(const TRaster& Raster) {
  // The size is read before the lock is released; inside the block below no Python object may be
  // touched.
  const int Width = Raster.Width(), Height = Raster.Height();
  auto Pixels = std::make_unique<std::vector<std::uint8_t>>();
  {
    py::gil_scoped_release Unlocked;
    // Each factor is widened before multiplying: 40000 by 30000 pixels need 3,600,000,000 bytes,
    // more than an int holds.
    Pixels->resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 3);
    std::uint8_t* Out = Pixels->data();
    for (int Y = 0; Y < Height; ++Y) {
      const std::uint8_t* Line = Raster.Line(Y);
      if (Raster.Format() == TPixelFormat::Indexed8) {
        for (int X = 0; X < Width; ++X, Out += 3) {
          // The casts keep the low byte of each shift, so the entry 0xFF102030 gives 16, 32, 48
          // and its alpha is dropped.
          const std::uint32_t Argb = Raster.Palette()[Line[X]];
          Out[0] = static_cast<std::uint8_t>(Argb >> 16);
          Out[1] = static_cast<std::uint8_t>(Argb >> 8);
          Out[2] = static_cast<std::uint8_t>(Argb);
        }
      } else {
        // 0xAARRGGBB words, little end first: blue, green, red, alpha.
        for (int X = 0; X < Width; ++X, Out += 3, Line += 4) {
          Out[0] = Line[2];
          Out[1] = Line[1];
          Out[2] = Line[0];
        }
      }
    }
  }
  // Taken before the call, since Pixels may already be empty when the other arguments are
  // evaluated. Moving the unique_ptr leaves the vector where it is, so the address stays good.
  std::uint8_t* Data = Pixels->data();
  return ArrayOwning(std::move(Pixels), Data, {Height, Width, 3});
}

// Gives one (end name, attempts) pair for each search that ran, the start's before the end's. A
// search that did not run leaves no entry, so callers must go by the name and not by the position.
py::list AttemptsList(const std::optional<TEndSearch>& Start, const std::optional<TEndSearch>& End) {
  py::list Ends;
  for (const std::optional<TEndSearch>& Search : {Start, End}) {
    if (!Search) continue;
    py::list Attempts;
    for (const TEndAttempt& Attempt : Search->Attempts) {
      Attempts.append(py::make_tuple(Attempt.Text, BoxTuple(Attempt.TextBox), VerdictText(Attempt.Verdict)));
    }
    Ends.append(py::make_tuple(BarEndName(Search->End), Attempts));
  }
  return Ends;
}

// Holds only what describes the cut itself; DetectionDict adds the bar's box, direction and hot
// end to the same dict.
py::dict CutDict(const TBar& Cut) {
  py::dict Bar;
  Bar["rows"] = Cut.Colors.size();
  Bar["rows_cut"] = Cut.RowsCut;
  Bar["trimmed_hot"] = Cut.TrimmedHot;
  Bar["trimmed_cold"] = Cut.TrimmedCold;
  Bar["trim_reason"] = Cut.TrimReason;
  return Bar;
}

// What thermal-grid detect finds on the picture: the bar, the range printed
// beside it, and every text tried at its ends. A picture that cannot be
// read fails; a picture without a bar or range gives what was found and the
// message of where the search stopped.
struct TFaceDetection : TDetection {
  std::string Error;
};

// Found is filled in place, so a bar located before the search threw is still there beside the
// error text. Only TReadingError is turned into text; other exceptions go on to the caller. It
// runs with the interpreter's lock released, so it must build no Python objects.
TFaceDetection Detect(const TRaster& Raster) {
  TFaceDetection Found;
  try {
    DetectBarAndRange(Raster, Found);
    // A missing range can also arrive as a stored error instead of a throw. An empty plan is
    // enough for PlanMessage, which consults it only to quote calibration points.
    if (Found.NoRange) Found.Error = PlanMessage(*Found.NoRange, TPlan());
  } catch (const TReadingError& Error) {
    Found.Error = PlanMessage(Error, TPlan());
  }
  return Found;
}

py::dict DetectionDict(const TFaceDetection& Found, const TRaster& Raster) {
  py::dict Result;
  Result["width"] = Raster.Width();
  Result["height"] = Raster.Height();
  Result["error"] = Found.Error.empty() ? py::object(py::none()) : py::object(py::str(Found.Error));
  // Set to None first so that the key exists even when no bar was found; "range" below is treated
  // the same way.
  Result["bar"] = py::none();
  if (Found.Bar) {
    py::dict Bar = CutDict(*Found.Bar);
    Bar["box"] = BoxTuple(Found.Bar->Box);
    Bar["horizontal"] = Found.Bar->Horizontal();
    Bar["hot_end"] = Found.Bar->HotSide();
    Result["bar"] = Bar;
  }
  Result["range"] = py::none();
  if (Found.Range) {
    py::dict Range;
    Range["hot"] = PrintedValueDict(Found.Range->Hot());
    Range["cold"] = PrintedValueDict(Found.Range->Cold());
    Range["unit"] = UnitText(Found.Range->Unit);
    Result["range"] = Range;
  }
  Result["attempts"] = AttemptsList(Found.StartSearch, Found.EndSearch);
  return Result;
}

// The array gets its own copy of the pixels, so the loaded picture may go out of scope on return.
py::array_t<std::uint8_t> Load(const std::string& File) {
  const TLoadedPicture Picture = ReadingPicture(File, [&] { return LoadPicture(File); });
  return PixelsOf(Picture.Raster);
}

// Failures fall into two groups: one while loading is raised as a TPictureFailure, while a
// TReadingError from the search becomes the dict's "error" entry and the call still succeeds.
py::dict DetectFile(const std::string& File) {
  const TLoadedPicture Picture = ReadingPicture(File, [&] { return LoadPicture(File); });
  TFaceDetection Found;
  {
    py::gil_scoped_release Unlocked;
    Found = Detect(Picture.Raster);
  }
  return DetectionDict(Found, Picture.Raster);
}

// (height, width), as numpy's shape, or None where the header does not say.
std::optional<std::tuple<std::int64_t, std::int64_t>> ShownSize(const std::string& File) {
  std::optional<TShownSize> Size;
  {
    py::gil_scoped_release Unlocked;
    Size = ReadShownSize(File);
  }
  if (!Size) return std::nullopt;
  // Height comes first: a picture 640 wide and 480 high gives (480, 640).
  return std::tuple{Size->Height, Size->Width};
}

}  // namespace

void AddLoadAndDetect(py::module_& Module) {
  Module.def("load", &Load, py::arg("path"), "The picture's pixels as (H, W, 3) uint8, red first.");
  Module.def("shown_size", &ShownSize, py::arg("path"),
             "(height, width) of the picture as read, from its header alone; None where the header does not say.");
  Module.def("detect", &DetectFile, py::arg("path"), "What thermal-grid detect finds on the picture, as a dict.");
}
