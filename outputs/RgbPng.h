#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An 8-bit RGB PNG of Width x Height, encoded row by row: Row(Y) hands the
// Width x 3 bytes of row Y, top first, and may reuse one buffer. Written
// whole or not at all (TAtomicFile): a failure raises EFCreateError naming
// Path. A quick deflate level: these pictures are looked at once.
void WriteRgbPng(const std::string& Path, int Width, int Height,
                 const std::function<const std::vector<std::uint8_t>&(int Y)>& Row);
