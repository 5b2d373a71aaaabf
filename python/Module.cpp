// _thermalgrid: the readings of thermal-grid for Python. The package
// thermalgrid wraps it: its arguments checked and named, its records as
// Python classes. This side reads pictures with the interpreter's lock
// released, and hands out arrays that own the memory they were read into.
#include "python/Face.h"

namespace {

// The exception classes thermalgrid.PictureError and VideoError, made with
// the module and kept for the process's life.
py::handle PictureErrorType;
py::handle VideoErrorType;

}  // namespace

PYBIND11_MODULE(_thermalgrid, Module) {
  Module.doc() = "The readings of thermal-grid; use the package thermalgrid, which wraps this.";
  Module.attr("__version__") = THERMAL_VERSION;

  PictureErrorType = py::exception<TPictureFailure>(Module, "PictureError").inc_ref();
  PictureErrorType.attr("__doc__") =
      "A picture that could not be read. message is thermal-grid's for it, file the picture's name (None for\n"
      "pixels given as an array); str() gives both. For a video's frame that stopped the read, frame and time\n"
      "are its number and time in seconds (None for a picture).";
  VideoErrorType = py::exception<TPictureFailure>(Module, "VideoError", PictureErrorType).inc_ref();
  VideoErrorType.attr("__doc__") =
      "A file that is no video read_video() reads: not a video, no video stream in it, or no decoder for it.\n"
      "message says so in thermal-grid's words, with the decoding library's own text in brackets.";
  py::register_exception_translator([](std::exception_ptr Raised) {
    try {
      if (Raised) std::rethrow_exception(Raised);
    } catch (const TPictureFailure& Failure) {
      const py::handle Type = Failure.NotAVideo ? VideoErrorType : PictureErrorType;
      py::object Error = Type(FileText(Failure.File ? *Failure.File + ": " + Failure.Message : Failure.Message));
      Error.attr("message") = FileText(Failure.Message);
      Error.attr("file") = Failure.File ? py::object(FileText(*Failure.File)) : py::object(py::none());
      Error.attr("frame") = Failure.Frame ? py::object(py::int_(*Failure.Frame)) : py::object(py::none());
      Error.attr("time") = Failure.Frame ? py::object(py::float_(Failure.Time)) : py::object(py::none());
      PyErr_SetObject(Type.ptr(), Error.ptr());
    }
  });

  AddLoadAndDetect(Module);
  AddRead(Module);
  AddReadVideo(Module);
}
