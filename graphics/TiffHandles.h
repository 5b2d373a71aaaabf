#pragma once

// What the tool's TIFF reader and its grid writer share of libtiff: owners
// of its handles, and its handlers' messages, which come as a printf format
// with its arguments.

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

struct TTiffCloser {
  void operator()(TIFF* Tiff) const noexcept { TIFFClose(Tiff); }
};
struct TTiffOptionsFreer {
  void operator()(TIFFOpenOptions* Options) const noexcept { TIFFOpenOptionsFree(Options); }
};
using TTiff = std::unique_ptr<TIFF, TTiffCloser>;
using TTiffOptions = std::unique_ptr<TIFFOpenOptions, TTiffOptionsFreer>;

// A handler's message as text (cut at 511 bytes).
inline std::string TiffMessageText(const char* Format, va_list Arguments) {
  char Text[512];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  return Text;
}

// Keeps the first error of an open, read or write: those after it follow
// from it.
inline void KeepFirstTiffError(std::string& Kept, const char* Format, va_list Arguments) {
  if (Kept.empty()) Kept = TiffMessageText(Format, Arguments);
}
