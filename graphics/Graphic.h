#pragma once

#include <cstdint>
#include <span>
#include <string>

// The picture rows that a file held whole, top row first: Count rows from
// First. A file that ends early keeps its missing rows as the fresh raster had
// them, and this is how a reader says which rows are real.
struct TRowSpan {
  int First = 0;
  int Count = 0;
  friend bool operator==(const TRowSpan&, const TRowSpan&) = default;
};

// A picture of one kind, read from a file's bytes. The picture kinds (bitmap,
// JPEG, PNG, icon, metafile) derive from it; how one is shown is the window
// system's business, not theirs.
class TGraphic {
public:
  virtual ~TGraphic() = default;

  // Reads a whole file of this kind. On failure it raises one of the error
  // types of graphics/Errors.h and the graphic keeps what it held before.
  virtual void LoadFromBytes(std::span<const std::uint8_t> Bytes) = 0;
  void LoadFromFile(const std::string& FileName);

  virtual int Width() const noexcept = 0;
  virtual int Height() const noexcept = 0;
  bool Empty() const noexcept { return Width() == 0 || Height() == 0; }

protected:
  TGraphic() = default;
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;
  TGraphic(TGraphic&&) = default;
  TGraphic& operator=(TGraphic&&) = default;
};
