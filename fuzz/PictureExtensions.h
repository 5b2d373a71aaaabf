#pragma once

// The first byte of a FuzzPicture input chooses the extension of the file the
// rest is written to: entry (byte modulo the count). Every kind the window
// opens (graphics/PictureKinds.h), some in capitals too, a name no kind takes,
// and a name without a full stop (nullptr). The seeds are written by index: a
// new entry goes at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "graphics/PictureKinds.h"

inline constexpr const char* PictureExtensions[] = {"bmp", "BMP", "jpg", "jpeg", "JPG",
                                                    "ico", "wmf", "emf", "txt",  nullptr};
inline constexpr std::size_t PictureExtensionCount =
    sizeof PictureExtensions / sizeof PictureExtensions[0];

inline const char* PictureExtensionOf(std::uint8_t Choice) {
  return PictureExtensions[Choice % PictureExtensionCount];
}

// The first byte that chooses Extension (nullptr for none).
inline std::uint8_t PictureExtensionByte(const char* Extension) {
  for (std::size_t Index = 0; Index < PictureExtensionCount; ++Index) {
    const char* Entry = PictureExtensions[Index];
    if (Entry == Extension || (Entry && Extension && std::strcmp(Entry, Extension) == 0)) {
      return static_cast<std::uint8_t>(Index);
    }
  }
  throw std::invalid_argument("no such picture extension");
}

// Whether every kind the window opens has its extension here, as it must for
// the fuzzer to reach its reader.
inline bool CoversWindowKinds() {
  for (const TPictureKind& Kind : PictureKinds()) {
    if (!Kind.Window) continue;
    bool Found = false;
    for (const char* Entry : PictureExtensions) Found = Found || (Entry && Kind.Extension == Entry);
    if (!Found) return false;
  }
  return true;
}
