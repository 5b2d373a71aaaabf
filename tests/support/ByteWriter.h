#pragma once

// Little-endian appends, for the file writers. Each takes the value as 32
// bits and keeps its low bytes, so that a signed field is written as its
// two's complement.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ByteWriter {

inline void PutU8(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  Out.push_back(static_cast<std::uint8_t>(Value));
}
inline void PutU16(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  PutU8(Out, Value);
  PutU8(Out, Value >> 8);
}
inline void PutU32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  PutU16(Out, Value);
  PutU16(Out, Value >> 16);
}
// Overwrites the four bytes at Offset.
inline void PutAt32(std::vector<std::uint8_t>& Out, std::size_t Offset, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I) Out[Offset + I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

}  // namespace ByteWriter
