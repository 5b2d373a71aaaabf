// _thermalgrid: the readings of thermal-grid for Python. The package
// thermalgrid wraps it: its arguments checked and named, its records as
// Python classes. This side reads pictures with the interpreter's lock
// released, and hands out arrays that own the memory they were read into.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "barfind/ColorBar.h"
#include "cli/Found.h"
#include "cli/ReaderMessages.h"
#include "readings/Bar.h"
#include "readings/OptionError.h"
#include "readings/Picture.h"

namespace py = pybind11;

namespace {

// A picture that could not be read, with thermal-grid's words for why.
struct TPictureFailure {
  std::string Message;
  std::optional<std::string> File;
};

// The exception class thermalgrid.PictureError, made with the module and
// kept for the process's life.
py::handle PictureErrorType;

// Text that came from the file system (a name, or a message naming it), in
// any bytes: decoded as os.fsdecode does, so that os.fsencode gives them back.
py::str FileText(const std::string& Bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(Bytes.data(), static_cast<py::ssize_t>(Bytes.size())));
}

// Runs Read with the lock released; the reader's failure becomes a
// TPictureFailure with the file's message as thermal-grid gives it.
template <class TRead>
auto ReadingPicture(const std::string& File, TRead Read) {
  try {
    py::gil_scoped_release Unlocked;
    return Read();
  } catch (const std::exception& Error) {
    throw TPictureFailure{ReaderMessage(Error, File), File};
  }
}

// An array over memory Owner holds, which the array keeps until numpy frees it.
template <class TValue, class TOwner>
py::array_t<TValue> ArrayOwning(std::unique_ptr<TOwner> Owner, TValue* Data, std::vector<py::ssize_t> Shape) {
  py::capsule Free(Owner.get(), [](void* Held) { delete static_cast<TOwner*>(Held); });
  Owner.release();
  return py::array_t<TValue>(std::move(Shape), Data, Free);
}

// The picture's pixels as (H, W, 3) bytes, red first.
py::array_t<std::uint8_t> PixelsOf(const TRaster& Raster) {
  const int Width = Raster.Width(), Height = Raster.Height();
  auto Pixels = std::make_unique<std::vector<std::uint8_t>>();
  {
    py::gil_scoped_release Unlocked;
    Pixels->resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 3);
    std::uint8_t* Out = Pixels->data();
    for (int Y = 0; Y < Height; ++Y) {
      const std::uint8_t* Line = Raster.Line(Y);
      if (Raster.Format() == TPixelFormat::Indexed8) {
        for (int X = 0; X < Width; ++X, Out += 3) {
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
  std::uint8_t* Data = Pixels->data();
  return ArrayOwning(std::move(Pixels), Data, {Height, Width, 3});
}

py::tuple BoxTuple(const TPixelBox& Box) { return py::make_tuple(Box.X, Box.Y, Box.Width, Box.Height); }

py::dict PrintedValueDict(const TPrintedValue& Value) {
  py::dict Printed;
  Printed["value"] = Value.Value;
  Printed["text"] = Value.Text;
  Printed["box"] = BoxTuple(Value.TextBox);
  Printed["unit"] = UnitText(Value.Unit);
  return Printed;
}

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

py::dict CutDict(const TBarCut& Cut) {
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
struct TDetection {
  std::optional<TPixelBox> Bar;
  bool Reversed = false;
  TBarCut Cut;
  std::optional<TBarRange> Range;
  std::optional<TEndSearch> StartSearch, EndSearch;
  std::string Error;
};

TDetection Detect(const TRaster& Raster) {
  TDetection Found;
  try {
    Found.Bar = FindBarOrFail(Raster, true).Box;
    try {
      Found.Range = ReadRangeOrFail(Raster, *Found.Bar, std::nullopt);
      Found.StartSearch = Found.Range->StartSearch;
      Found.EndSearch = Found.Range->EndSearch;
    } catch (const ENoPrintedRange& Error) {
      Found.Error = Error.what();
      Found.StartSearch = Error.StartSearch();
      Found.EndSearch = Error.EndSearch();
    }
    Found.Reversed = Found.Range ? ReversedFor(*Found.Bar, Found.Range->HotAtStart) : false;
    Found.Cut = CutBar(Raster, *Found.Bar, Found.Reversed, "--bar auto");
  } catch (const EOptionError& Error) {
    Found.Error = Error.what();
  }
  return Found;
}

py::dict DetectionDict(const TDetection& Found, const TRaster& Raster) {
  py::dict Result;
  Result["width"] = Raster.Width();
  Result["height"] = Raster.Height();
  Result["error"] = Found.Error.empty() ? py::object(py::none()) : py::object(py::str(Found.Error));
  Result["bar"] = py::none();
  if (Found.Bar) {
    py::dict Bar = CutDict(Found.Cut);
    Bar["box"] = BoxTuple(*Found.Bar);
    Bar["horizontal"] = IsHorizontal(*Found.Bar);
    Bar["hot_end"] = HotEndName(*Found.Bar, Found.Reversed);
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

py::array_t<std::uint8_t> Load(const std::string& File) {
  const TLoadedPicture Picture = ReadingPicture(File, [&] { return LoadPicture(File); });
  return PixelsOf(Picture.Raster);
}

py::dict DetectFile(const std::string& File) {
  const TLoadedPicture Picture = ReadingPicture(File, [&] { return LoadPicture(File); });
  TDetection Found;
  {
    py::gil_scoped_release Unlocked;
    Found = Detect(Picture.Raster);
  }
  return DetectionDict(Found, Picture.Raster);
}

}  // namespace

PYBIND11_MODULE(_thermalgrid, Module) {
  Module.doc() = "The readings of thermal-grid; use the package thermalgrid, which wraps this.";
  Module.attr("__version__") = THERMAL_VERSION;

  PictureErrorType = py::exception<TPictureFailure>(Module, "PictureError").inc_ref();
  PictureErrorType.attr("__doc__") =
      "A picture that could not be read. message is thermal-grid's for it, file the picture's name (None for\n"
      "pixels given as an array); str() gives both.";
  py::register_exception_translator([](std::exception_ptr Raised) {
    try {
      if (Raised) std::rethrow_exception(Raised);
    } catch (const TPictureFailure& Failure) {
      py::object Error =
          PictureErrorType(FileText(Failure.File ? *Failure.File + ": " + Failure.Message : Failure.Message));
      Error.attr("message") = FileText(Failure.Message);
      Error.attr("file") = Failure.File ? py::object(FileText(*Failure.File)) : py::object(py::none());
      PyErr_SetObject(PictureErrorType.ptr(), Error.ptr());
    }
  });

  Module.def("load", &Load, py::arg("path"), "The picture's pixels as (H, W, 3) uint8, red first.");
  Module.def("detect", &DetectFile, py::arg("path"), "What thermal-grid detect finds on the picture, as a dict.");
}
