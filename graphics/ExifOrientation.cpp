#include "graphics/ExifOrientation.h"

#include <algorithm>
#include <array>

#include "graphics/ByteReader.h"

namespace {

constexpr int AsStored = 1;
constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t TypeShort = 3;

// A TIFF structure is stored in either byte order, as its first two bytes
// say; the byte reader reads little-endian, and this swaps for the other.
class TTiffReader {
public:
  TTiffReader(std::span<const std::uint8_t> Bytes, bool BigEndian) noexcept
      : FBytes(Bytes), FReader(Bytes), FBigEndian(BigEndian) {}

  // Places the next read at Offset from the structure's start.
  [[nodiscard]] bool Seek(std::uint32_t Offset) noexcept {
    if (Offset > FBytes.size()) return false;
    FReader = TByteReader(FBytes.subspan(Offset));
    return true;
  }
  [[nodiscard]] bool ReadU16(std::uint16_t& Value) noexcept {
    if (!FReader.ReadU16(Value)) return false;
    if (FBigEndian) Value = static_cast<std::uint16_t>(Value >> 8 | Value << 8);
    return true;
  }
  [[nodiscard]] bool ReadU32(std::uint32_t& Value) noexcept {
    if (!FReader.ReadU32(Value)) return false;
    if (FBigEndian) {
      Value = (Value >> 24) | (Value >> 8 & 0xFF00u) | (Value << 8 & 0xFF0000u) | (Value << 24);
    }
    return true;
  }
  [[nodiscard]] bool Skip(std::uint64_t Count) noexcept { return FReader.Skip(Count); }

private:
  std::span<const std::uint8_t> FBytes;
  TByteReader FReader;
  bool FBigEndian;
};

// JPEG's own fields are big-endian.
bool ReadBigU16(TByteReader& Reader, std::uint16_t& Value) {
  std::uint8_t High, Low;
  if (!Reader.ReadU8(High) || !Reader.ReadU8(Low)) return false;
  Value = static_cast<std::uint16_t>(High << 8 | Low);
  return true;
}

// The payload of the first APP1 segment that starts "Exif\0\0", after that
// prefix, among the segments before the first scan; empty if there is none.
std::span<const std::uint8_t> ExifPayload(std::span<const std::uint8_t> Jpeg) {
  constexpr std::array<std::uint8_t, 6> Prefix{'E', 'x', 'i', 'f', 0, 0};
  TByteReader Reader(Jpeg);
  std::uint8_t First, Second;
  if (!Reader.ReadU8(First) || !Reader.ReadU8(Second) || First != 0xFF || Second != 0xD8) return {};
  for (;;) {
    std::uint8_t Byte;
    if (!Reader.ReadU8(Byte) || Byte != 0xFF) return {};
    std::uint8_t Marker = 0xFF;
    while (Marker == 0xFF) {  // fill bytes may stand before a marker
      if (!Reader.ReadU8(Marker)) return {};
    }
    // The start of the scan ends the headers; the markers that stand alone
    // have no length.
    if (Marker == 0xDA || Marker == 0xD9) return {};
    if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) continue;
    std::uint16_t Length;
    std::span<const std::uint8_t> Payload;
    if (!ReadBigU16(Reader, Length) || Length < 2 || !Reader.ReadSpan(Length - 2u, Payload)) return {};
    if (Marker == 0xE1 && Payload.size() >= Prefix.size() &&
        std::equal(Prefix.begin(), Prefix.end(), Payload.begin())) {
      return Payload.subspan(Prefix.size());
    }
  }
}

}  // namespace

int ReadExifTiffOrientation(std::span<const std::uint8_t> Tiff) noexcept {
  // Bytes 0-1 "II" (little-endian) or "MM" (big-endian), 2-3 the number 42,
  // 4-7 the offset of the first directory (IFD0) from the structure's start.
  if (Tiff.size() < 8) return AsStored;
  const bool Little = Tiff[0] == 'I' && Tiff[1] == 'I';
  const bool Big = Tiff[0] == 'M' && Tiff[1] == 'M';
  if (!Little && !Big) return AsStored;
  TTiffReader Reader(Tiff, Big);
  std::uint16_t Magic, Entries;
  std::uint32_t Directory;
  if (!Reader.Skip(2) || !Reader.ReadU16(Magic) || Magic != 42 || !Reader.ReadU32(Directory) ||
      !Reader.Seek(Directory) || !Reader.ReadU16(Entries)) {
    return AsStored;
  }
  // Each entry, 12 bytes: 0-1 tag, 2-3 type, 4-7 count, 8-11 the value
  // itself when it fits in four bytes (a SHORT in the first two).
  for (std::uint16_t Entry = 0; Entry < Entries; ++Entry) {
    std::uint16_t Tag, Type, Value;
    std::uint32_t Count;
    if (!Reader.ReadU16(Tag) || !Reader.ReadU16(Type) || !Reader.ReadU32(Count) || !Reader.ReadU16(Value) ||
        !Reader.Skip(2)) {
      return AsStored;
    }
    if (Tag != OrientationTag) continue;
    const bool Valid = Type == TypeShort && Count == 1 && Value >= 1 && Value <= 8;
    return Valid ? Value : AsStored;
  }
  return AsStored;
}

int ReadJpegOrientation(std::span<const std::uint8_t> Jpeg) noexcept {
  return ReadExifTiffOrientation(ExifPayload(Jpeg));
}
