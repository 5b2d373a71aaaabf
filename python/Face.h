#pragma once

// What the extension's parts share: the failure of a picture, texts that
// came from the file system, and arrays that own the memory they show.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

// A picture that could not be read, in the Python face's words: raised as
// thermalgrid.PictureError, or for a file that is no video where one was
// asked for, as its subclass thermalgrid.VideoError.
struct TPictureFailure {
  TPictureFailure(std::string Said, std::optional<std::string> Of)
      : Message(std::move(Said)), File(std::move(Of)) {}
  std::string Message;
  std::optional<std::string> File;  // nothing for pixels given as an array
  bool NotAVideo = false;
  // A video's frame that stopped the read: its number and time.
  std::optional<std::int64_t> Frame;
  double Time = 0;
};

// Text that came from the file system (a name, or a message naming it), in
// any bytes: decoded as os.fsdecode does, so that os.fsencode gives them back.
inline py::str FileText(const std::string& Bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(Bytes.data(), static_cast<py::ssize_t>(Bytes.size())));
}

// An array over memory Owner holds, which the array keeps until numpy frees it.
template <class TValue, class TOwner>
py::array_t<TValue> ArrayOwning(std::unique_ptr<TOwner> Owner, TValue* Data, std::vector<py::ssize_t> Shape) {
  py::capsule Free(Owner.get(), [](void* Held) { delete static_cast<TOwner*>(Held); });
  Owner.release();
  return py::array_t<TValue>(std::move(Shape), Data, Free);
}

// The message of an error met while reading File (or pixels, with none), as
// the Python face words it: thermal-grid's for the readers' errors, the
// parameters' names where thermal-grid names its options.
std::string FaceMessage(const std::exception& Error, const std::optional<std::string>& File);

// Runs Read with the interpreter's lock released; its failure becomes a
// TPictureFailure.
template <class TRead>
auto ReadingPicture(const std::optional<std::string>& File, TRead Read) {
  try {
    py::gil_scoped_release Unlocked;
    return Read();
  } catch (const std::exception& Error) {
    throw TPictureFailure{FaceMessage(Error, File), File};
  }
}

struct TPixelBox;
struct TPrintedValue;

// (x, y, width, height), which the package makes a Box.
py::tuple BoxTuple(const TPixelBox& Box);
// A number printed on the picture: its value, text, box and unit.
py::dict PrintedValueDict(const TPrintedValue& Value);

void AddLoadAndDetect(py::module_& Module);
void AddRead(py::module_& Module);
void AddReadVideo(py::module_& Module);
