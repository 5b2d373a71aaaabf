#pragma once

// Builds the Exif segment (APP1) a camera writes into a JPEG file, field by
// field in either byte order, and places it among a written file's markers,
// for the tests and fuzz seeds of the orientation reader.

#include <cstdint>
#include <utility>
#include <vector>

namespace ExifWriter {

struct TExifEntry {
  std::uint16_t Tag;
  std::uint16_t Type;  // 3 SHORT, 4 LONG, 2 ASCII
  std::uint32_t Count;
  std::uint32_t Value;  // a SHORT in the first two bytes of the field, else the field
};

inline constexpr std::uint16_t OrientationTag = 0x0112;

struct TExifRecipe {
  bool BigEndian = false;
  std::uint32_t DirectoryOffset = 8;  // from the TIFF header's start
  std::vector<TExifEntry> Entries;
  // A stated entry count other than the entries' (0: theirs).
  std::uint16_t StatedCount = 0;
};

// The camera's usual directory: make and model before the orientation.
inline TExifRecipe Oriented(std::uint16_t Orientation, bool BigEndian = false) {
  TExifRecipe Recipe;
  Recipe.BigEndian = BigEndian;
  Recipe.Entries = {{0x010F, 2, 4, 0x004D4F43},  // Make "COM", in the field
                    {0x0110, 2, 4, 0x00315458},  // Model
                    {OrientationTag, 3, 1, Orientation},
                    {0x011A, 5, 1, 0}};  // XResolution (a RATIONAL left pointing at 0)
  return Recipe;
}

// The TIFF structure after "Exif\0\0": bytes 0-1 the byte order, 2-3 42, 4-7
// the directory's offset; at it the entry count, 12 bytes per entry (tag,
// type, count, value) and the next directory's offset (none, 0).
inline std::vector<std::uint8_t> TiffStructure(const TExifRecipe& Recipe) {
  std::vector<std::uint8_t> Out;
  const auto Put = [&](std::uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I) {
      const int Shift = Recipe.BigEndian ? 8 * (Bytes - 1 - I) : 8 * I;
      Out.push_back(static_cast<std::uint8_t>(Value >> Shift));
    }
  };
  Out.push_back(Recipe.BigEndian ? 'M' : 'I');
  Out.push_back(Recipe.BigEndian ? 'M' : 'I');
  Put(42, 2);
  Put(Recipe.DirectoryOffset, 4);
  while (Out.size() < Recipe.DirectoryOffset && Out.size() < 64) Out.push_back(0);
  Put(Recipe.StatedCount != 0 ? Recipe.StatedCount : static_cast<std::uint32_t>(Recipe.Entries.size()), 2);
  for (const TExifEntry& Entry : Recipe.Entries) {
    Put(Entry.Tag, 2);
    Put(Entry.Type, 2);
    Put(Entry.Count, 4);
    if (Entry.Type == 3) {
      Put(Entry.Value, 2);
      Put(0, 2);
    } else {
      Put(Entry.Value, 4);
    }
  }
  Put(0, 4);
  return Out;
}

// The whole APP1 segment: FF E1, its big-endian length (counting itself),
// "Exif\0\0" and the TIFF structure.
inline std::vector<std::uint8_t> Segment(const std::vector<std::uint8_t>& Tiff,
                                         const std::vector<std::uint8_t>& Prefix = {'E', 'x', 'i', 'f', 0, 0}) {
  const std::size_t Length = 2 + Prefix.size() + Tiff.size();
  std::vector<std::uint8_t> Out = {0xFF, 0xE1, static_cast<std::uint8_t>(Length >> 8),
                                   static_cast<std::uint8_t>(Length)};
  Out.insert(Out.end(), Prefix.begin(), Prefix.end());
  Out.insert(Out.end(), Tiff.begin(), Tiff.end());
  return Out;
}

// The JPEG file with the segments placed right after its start-of-image
// marker, where a camera writes them.
inline std::vector<std::uint8_t> Inserted(const std::vector<std::uint8_t>& Jpeg,
                                          const std::vector<std::uint8_t>& Segments) {
  std::vector<std::uint8_t> Out(Jpeg.begin(), Jpeg.begin() + 2);
  Out.insert(Out.end(), Segments.begin(), Segments.end());
  Out.insert(Out.end(), Jpeg.begin() + 2, Jpeg.end());
  return Out;
}

inline std::vector<std::uint8_t> WithOrientation(const std::vector<std::uint8_t>& Jpeg, std::uint16_t Orientation,
                                                 bool BigEndian = false) {
  return Inserted(Jpeg, Segment(TiffStructure(Oriented(Orientation, BigEndian))));
}

// Where shown pixel (X, Y) of a picture stored W x H comes from, for each
// value of the tag, as a viewer turns it: written out here apart from the
// reader, to check it by.
inline std::pair<int, int> StoredPixel(int Orientation, int X, int Y, int W, int H) {
  switch (Orientation) {
    case 2: return {W - 1 - X, Y};
    case 3: return {W - 1 - X, H - 1 - Y};
    case 4: return {X, H - 1 - Y};
    case 5: return {Y, X};
    case 6: return {Y, H - 1 - X};
    case 7: return {W - 1 - Y, H - 1 - X};
    case 8: return {W - 1 - Y, X};
    default: return {X, Y};
  }
}

}  // namespace ExifWriter
