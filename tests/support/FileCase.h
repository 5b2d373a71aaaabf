#pragma once

// One file a reader is given and what loading it must end in, as LoadOutcome
// gives it: "" for a picture, else the error's type and its message. Each
// reader's table of such cases is kept once: its tests run every row as a
// case of its own, and the fuzz seed generator writes every row out.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

struct TFileCase {
  std::string Name;  // an identifier in capitals, e.g. PlanesTwo: the test's name
  std::vector<std::uint8_t> Bytes;
  std::string Failure;
};

inline void PrintTo(const TFileCase& Case, std::ostream* Out) { *Out << Case.Name; }

// A row's name as its test's, for INSTANTIATE_TEST_SUITE_P.
inline constexpr auto FileCaseName = [](const auto& Info) { return Info.param.Name; };

// The outcomes the readers' tables expect.
namespace Expected {
inline const std::string ReadError = "EReadError: Stream read error";
inline const std::string OutOfMemory =
    "EOSError: System Error.  Code: 12.\r\nCannot allocate memory";
inline const std::string InvalidBitmap = "EInvalidGraphic: Bitmap image is not valid";
inline const std::string InvalidIcon = "EInvalidGraphic: Icon image is not valid";
inline const std::string InvalidMetafile = "EInvalidGraphic: Metafile is not valid";
inline std::string JpegError(int Code) {
  return "EInvalidGraphic: JPEG error #" + std::to_string(Code);
}
}  // namespace Expected

// Bytes from a list of small numbers.
inline std::vector<std::uint8_t> BytesOf(std::initializer_list<int> Values) {
  std::vector<std::uint8_t> Out;
  for (const int Value : Values) Out.push_back(static_cast<std::uint8_t>(Value));
  return Out;
}

// The first Length bytes of File (all of it when shorter).
inline std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> File, std::size_t Length) {
  if (Length < File.size()) File.resize(Length);
  return File;
}
