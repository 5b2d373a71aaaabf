#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian reads from a span of a file's bytes. Every read says whether
// the bytes were there; a read that fails leaves the position and the output
// as they were.
class TByteReader {
public:
  explicit TByteReader(std::span<const std::uint8_t> Bytes) noexcept : FBytes(Bytes) {}

  std::size_t Position() const noexcept { return FPosition; }
  std::size_t Remaining() const noexcept { return FBytes.size() - FPosition; }
  // The bytes not yet read.
  std::span<const std::uint8_t> Rest() const noexcept { return FBytes.subspan(FPosition); }

  [[nodiscard]] bool ReadU8(std::uint8_t& Value) noexcept {
    if (Remaining() < 1) return false;
    Value = FBytes[FPosition++];
    return true;
  }
  [[nodiscard]] bool ReadU16(std::uint16_t& Value) noexcept {
    if (Remaining() < 2) return false;
    Value = static_cast<std::uint16_t>(FBytes[FPosition] | FBytes[FPosition + 1] << 8);
    FPosition += 2;
    return true;
  }
  [[nodiscard]] bool ReadU32(std::uint32_t& Value) noexcept {
    if (Remaining() < 4) return false;
    Value = static_cast<std::uint32_t>(FBytes[FPosition]) |
            static_cast<std::uint32_t>(FBytes[FPosition + 1]) << 8 |
            static_cast<std::uint32_t>(FBytes[FPosition + 2]) << 16 |
            static_cast<std::uint32_t>(FBytes[FPosition + 3]) << 24;
    FPosition += 4;
    return true;
  }
  [[nodiscard]] bool ReadS32(std::int32_t& Value) noexcept {
    std::uint32_t Raw;
    if (!ReadU32(Raw)) return false;
    Value = static_cast<std::int32_t>(Raw);
    return true;
  }
  // Count bytes as a span into the file, without copying.
  [[nodiscard]] bool ReadSpan(std::uint64_t Count, std::span<const std::uint8_t>& Span) noexcept {
    if (Remaining() < Count) return false;
    Span = FBytes.subspan(FPosition, static_cast<std::size_t>(Count));
    FPosition += static_cast<std::size_t>(Count);
    return true;
  }
  [[nodiscard]] bool Skip(std::uint64_t Count) noexcept {
    if (Remaining() < Count) return false;
    FPosition += static_cast<std::size_t>(Count);
    return true;
  }

private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FPosition = 0;
};
