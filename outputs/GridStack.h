#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TAtomicFile;

// A stack of grids of one size as one NPY file (format 1.0, '<f4', C order,
// shape (Frames, Height, Width)): what numpy.load reads as a float32 array
// indexed [frame, y, x]. Each grid goes to the file as it comes, so that
// memory holds none of them; the header, written first with room for any
// count, gets the count at Commit. Written whole or not at all (TAtomicFile):
// a failure raises EFCreateError naming Path.
class TGridStack {
public:
  TGridStack(const std::string& Path, int Width, int Height);
  ~TGridStack();
  TGridStack(const TGridStack&) = delete;
  TGridStack& operator=(const TGridStack&) = delete;

  // One grid of Width x Height values, row-major; another size raises
  // EInvalidOperation.
  void Append(std::span<const float> Values);
  std::int64_t Frames() const noexcept { return FFrames; }
  void Commit();

private:
  std::unique_ptr<TAtomicFile> FFile;
  int FWidth;
  int FHeight;
  std::int64_t FFrames = 0;
};

// The NPY header for that shape, padded with spaces to HeaderBytes.
std::string GridStackHeader(std::int64_t Frames, int Width, int Height);
inline constexpr std::size_t GridStackHeaderBytes = 128;
