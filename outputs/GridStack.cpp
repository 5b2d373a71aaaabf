/*
 * Streams equally sized float grids into one NPY file whose frame count is known only at the end.
 * The constructor writes a header that claims zero frames, each Append adds raw values behind it,
 * and Commit rewrites the header with the final count before it commits the file. The header keeps
 * one fixed length, so the values already written need not move.
 */
#include "outputs/GridStack.h"

#include <unistd.h>

#include <cerrno>

#include "graphics/Errors.h"
#include "outputs/AtomicFile.h"

std::string GridStackHeader(std::int64_t Frames, int Width, int Height) {
  std::string Header = "\x93NUMPY";
  // The version bytes are added one at a time because a zero byte inside a literal would end the
  // string there.
  Header += '\x01';
  Header += '\x00';
  const std::string Dictionary = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(Frames) +
                                 ", " + std::to_string(Height) + ", " + std::to_string(Width) + "), }";
  // The header's length field counts the dictionary, its padding and the
  // line end; the data begins at a multiple of 64 bytes, here 128, room for
  // a 20-digit count beside the widest sizes.
  const std::size_t Length = GridStackHeaderBytes - 10;
  Header += static_cast<char>(Length & 0xFF);
  Header += static_cast<char>(Length >> 8);
  Header += Dictionary;
  Header.append(GridStackHeaderBytes - 1 - Header.size(), ' ');
  Header += '\n';
  return Header;
}

TGridStack::TGridStack(const std::string& Path, int Width, int Height)
    : FFile(std::make_unique<TAtomicFile>(Path)), FWidth(Width), FHeight(Height) {
  const std::string Header = GridStackHeader(0, Width, Height);
  FFile->Write(Header.data(), Header.size());
}

// Defined here, where TAtomicFile is complete, because the unique_ptr must be able to delete it.
TGridStack::~TGridStack() = default;

void TGridStack::Append(std::span<const float> Values) {
  if (Values.size() != static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight)) {
    throw EInvalidOperation("a grid of " + std::to_string(Values.size()) + " values in a stack of " +
                            std::to_string(FWidth) + " x " + std::to_string(FHeight));
  }
  FFile->Write(Values.data(), Values.size_bytes());
  // Counted only once Write has returned, so a grid whose write throws is not in the count.
  ++FFrames;
}

void TGridStack::Commit() {
  const std::string Header = GridStackHeader(FFrames, FWidth, FHeight);
  if (Header.size() != GridStackHeaderBytes) FFile->Fail("the stack's header does not fit its room");
  // Writes at offset 0 over the first header; an equal size is what keeps the first grid's values
  // intact.
  if (::pwrite(FFile->Descriptor(), Header.data(), Header.size(), 0) != static_cast<ssize_t>(Header.size())) {
    FFile->Fail(errno);
  }
  FFile->Commit();
}
