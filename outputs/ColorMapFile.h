#pragma once

#include <span>
#include <string>

#include "graphics/TColor.h"

// A colour-map file in the form the window reads: a 24-bit Windows BMP (40-byte
// header, rows stored bottom-up, each padded to 4 bytes), one pixel row per bar
// row with Width pixels of its colour, Rows[0] (the hottest) at the top. The
// top byte of each colour is ignored. Rows must not be empty, Width must be at
// least 2 (the window reads column 1), and the picture within what the
// bitmap reader accepts (else EInvalidOperation). Written whole or not at all
// (TAtomicFile): a failure raises EFCreateError naming Path.
void WriteColorMapBmp(const std::string& Path, std::span<const TColor> Rows, int Width = 16);
