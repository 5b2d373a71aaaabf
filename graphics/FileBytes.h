#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest file a picture loader reads; bytes past it are never looked at,
// as no picture within MaxPixelBytes needs them.
inline constexpr std::uint64_t MaxFileBytes = (std::uint64_t{1} << 30) + (std::uint64_t{64} << 20);

// Reads a whole file for one of the picture loaders and closes it again on
// every path. Raises EFOpenError when it cannot be opened (the message names
// its absolute path) and EReadError when reading it fails.
std::vector<std::uint8_t> ReadFileBytes(const std::string& FileName);
