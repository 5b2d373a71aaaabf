#pragma once

// The pictures the load benchmarks read, made in memory on each run. The test
// writer packs a file pixel by pixel through vectors of colours, which takes
// seconds and twice the memory for 48 megapixels; these write the stored bytes
// straight into the one buffer that becomes the file, so that a process that
// makes a file holds nothing but the file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/BmpHeaders.h"

namespace BenchFiles {

struct TCase {
  const char* Name;
  int Width;
  int Height;
  int BitCount;
  std::uint32_t Compression;
};

// The large pictures a camera export or a scan gives, and the sample's size.
inline constexpr TCase Cases[] = {
    {"rgb24", 8000, 6000, 24, BmpRgb},       {"rgb32", 8000, 6000, 32, BmpRgb},
    {"pal8", 8000, 6000, 8, BmpRgb},         {"rle8", 8000, 6000, 8, BmpRle8},
    {"rle4", 8000, 6000, 4, BmpRle4},        {"bf565", 8000, 6000, 16, BmpBitFields},
    {"small24", 320, 240, 24, BmpRgb},
};

inline const TCase* FindCase(const std::string& Name) {
  for (const TCase& Case : Cases) {
    if (Name == Case.Name) return &Case;
  }
  return nullptr;
}

struct TFile {
  TCase Case{};
  std::vector<std::uint8_t> Bytes;
  std::size_t PixelOffset = 0;  // bfOffBits
  std::array<std::uint32_t, 256> Palette{};  // 0xFFRRGGBB, as stored

  const std::uint8_t* Pixels() const { return Bytes.data() + PixelOffset; }
  std::size_t PixelBytes() const { return Bytes.size() - PixelOffset; }
};

// A small fast generator, so that the same file comes out on every run.
class TRandom {
public:
  explicit TRandom(std::uint64_t Seed) : FState(Seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return static_cast<std::uint32_t>(FState >> 16);
  }
  int Below(int Limit) { return static_cast<int>(Next() % static_cast<std::uint32_t>(Limit)); }

private:
  std::uint64_t FState;
};

inline void Put16(std::uint8_t* At, std::uint32_t Value) {
  At[0] = static_cast<std::uint8_t>(Value);
  At[1] = static_cast<std::uint8_t>(Value >> 8);
}
inline void Put32(std::uint8_t* At, std::uint32_t Value) {
  Put16(At, Value);
  Put16(At + 2, Value >> 16);
}

inline std::size_t StoredStride(const TCase& Case) {
  return (static_cast<std::size_t>(Case.Width) * Case.BitCount + 31) / 32 * 4;
}

// A thermal-looking level 0..255 at (X, Y): broad warm blobs over a cool
// background, with a little sensor noise.
inline int Level(int X, int Y, int Width, int Height, TRandom& Noise) {
  const int Dx = X - Width / 2, Dy = Y - Height / 2;
  const std::int64_t Ring = (std::int64_t{Dx} * Dx + std::int64_t{Dy} * Dy) * 255 /
                            (std::int64_t{Width} * Width / 4 + std::int64_t{Height} * Height / 4 + 1);
  const int Base = 255 - static_cast<int>(Ring > 255 ? 255 : Ring);
  return (Base + Noise.Below(5)) & 0xFF;
}

// Headers and colour table: 14-byte file header, 40-byte information header,
// the three masks of a bit-field file, then 4-byte palette entries.
inline std::size_t WriteHeaders(TFile& File, std::size_t PixelBytes) {
  const TCase& Case = File.Case;
  const std::size_t Entries = Case.BitCount <= 8 ? std::size_t{1} << Case.BitCount : 0;
  const std::size_t Masks = Case.Compression == BmpBitFields ? 12 : 0;
  const std::size_t Offset = 14 + 40 + Masks + Entries * 4;
  File.PixelOffset = Offset;
  std::uint8_t* H = File.Bytes.data();
  H[0] = 'B';
  H[1] = 'M';
  Put32(H + 2, static_cast<std::uint32_t>(Offset + PixelBytes));  // bfSize
  Put32(H + 6, 0);                                                  // bfReserved1, 2
  Put32(H + 10, static_cast<std::uint32_t>(Offset));                // bfOffBits
  std::uint8_t* I = H + 14;
  Put32(I + 0, 40);                                      // biSize
  Put32(I + 4, static_cast<std::uint32_t>(Case.Width));  // biWidth
  Put32(I + 8, static_cast<std::uint32_t>(Case.Height)); // biHeight: bottom-up
  Put16(I + 12, 1);                                      // biPlanes
  Put16(I + 14, static_cast<std::uint32_t>(Case.BitCount));
  Put32(I + 16, Case.Compression);
  Put32(I + 20, static_cast<std::uint32_t>(PixelBytes)); // biSizeImage
  Put32(I + 24, 2835);                                   // 72 dpi
  Put32(I + 28, 2835);
  Put32(I + 32, static_cast<std::uint32_t>(Entries));    // biClrUsed
  Put32(I + 36, 0);
  if (Masks != 0) {
    Put32(I + 40, 0xF800);
    Put32(I + 44, 0x07E0);
    Put32(I + 48, 0x001F);
  }
  // An ironbow-like palette: black through purple, red and yellow to white.
  std::uint8_t* Table = I + 40 + Masks;
  for (std::size_t Index = 0; Index < Entries; ++Index) {
    const auto L = static_cast<std::uint32_t>(Index * 255 / (Entries - 1));
    const std::uint32_t R = L < 128 ? L * 2 : 255;
    const std::uint32_t G = L < 96 ? 0 : (L - 96) * 255 / 159;
    const std::uint32_t B = L < 64 ? L * 3 : (L < 160 ? 192 - (L - 64) * 2 : (L - 160) * 255 / 95);
    File.Palette[Index] = 0xFF000000u | R << 16 | G << 8 | B;
    Put32(Table + Index * 4, R << 16 | G << 8 | B);
  }
  return Offset;
}

inline void WriteUncompressed(TFile& File) {
  const TCase& Case = File.Case;
  const std::size_t Stride = StoredStride(Case);
  const std::size_t Bytes = Stride * static_cast<std::size_t>(Case.Height);
  const std::size_t Entries = Case.BitCount <= 8 ? std::size_t{1} << Case.BitCount : 0;
  File.Bytes.resize(14 + 40 + 12 + Entries * 4 + Bytes);
  const std::size_t Offset = WriteHeaders(File, Bytes);
  File.Bytes.resize(Offset + Bytes);
  TRandom Noise(static_cast<std::uint64_t>(Case.BitCount));
  for (int Stored = 0; Stored < Case.Height; ++Stored) {
    const int Y = Case.Height - 1 - Stored;
    std::uint8_t* Row = File.Bytes.data() + Offset + static_cast<std::size_t>(Stored) * Stride;
    for (int X = 0; X < Case.Width; ++X) {
      const auto L = static_cast<std::uint32_t>(Level(X, Y, Case.Width, Case.Height, Noise));
      const std::uint32_t Rgb = 0x010101u * L ^ static_cast<std::uint32_t>(X * 7 + Y) << 8;
      switch (Case.BitCount) {
        case 8: Row[X] = static_cast<std::uint8_t>(L); break;
        case 16: Put16(Row + 2 * X, (L >> 3) << 11 | ((L ^ X) & 0xFC) << 3 | (L ^ Y) >> 3); break;
        case 24:
          Row[3 * X] = static_cast<std::uint8_t>(Rgb);
          Row[3 * X + 1] = static_cast<std::uint8_t>(Rgb >> 8);
          Row[3 * X + 2] = static_cast<std::uint8_t>(Rgb >> 16);
          break;
        default: Put32(Row + 4 * X, Rgb); break;
      }
    }
  }
}

// Runs of 1 to 40 equal levels with stretches stored one by one between them,
// as a banded false-colour picture compresses: about a quarter of the raw size.
inline void WriteRle(TFile& File) {
  const TCase& Case = File.Case;
  const bool Four = Case.BitCount == 4;
  const int Levels = Four ? 16 : 256;
  // Worst case per pixel is one byte (an absolute run of 8-bit indices plus
  // its escape); reserved, so the buffer never moves while it grows.
  const std::size_t Bound = static_cast<std::size_t>(Case.Width + 8) * Case.Height * 2 + 4096;
  File.Bytes.resize(14 + 40 + static_cast<std::size_t>(Levels) * 4);
  File.Bytes.reserve(Bound);
  WriteHeaders(File, 0);
  TRandom Random(Four ? 4 : 8);
  auto Emit = [&File](int Byte) { File.Bytes.push_back(static_cast<std::uint8_t>(Byte)); };
  for (int Stored = 0; Stored < Case.Height; ++Stored) {
    const int Y = Case.Height - 1 - Stored;
    int X = 0;
    while (X < Case.Width) {
      const int Left = Case.Width - X;
      const int Value = Level(X, Y, Case.Width, Case.Height, Random) * Levels / 256;
      if (Random.Below(4) != 0 || Left < 3) {
        const int Count = std::min(Left, 1 + Random.Below(40));
        Emit(Count);
        Emit(Four ? Value * 0x11 : Value);
        X += Count;
        continue;
      }
      const int Count = std::min(Left, 3 + Random.Below(10));
      Emit(0);
      Emit(Count);
      const int Bytes = Four ? (Count + 1) / 2 : Count;
      for (int I = 0; I < Bytes; ++I) {
        const int A = (Value + Random.Below(3)) % Levels, B = (Value + Random.Below(3)) % Levels;
        Emit(Four ? A << 4 | B : A);
      }
      if (Bytes % 2 != 0) Emit(0);
      X += Count;
    }
    Emit(0);
    Emit(Stored + 1 < Case.Height ? 0 : 1);  // end of line; end of bitmap after the last
  }
  const std::size_t PixelBytes = File.Bytes.size() - File.PixelOffset;
  Put32(File.Bytes.data() + 2, static_cast<std::uint32_t>(File.Bytes.size()));
  Put32(File.Bytes.data() + 14 + 20, static_cast<std::uint32_t>(PixelBytes));
}

inline TFile MakeFile(const TCase& Case) {
  TFile File;
  File.Case = Case;
  if (Case.Compression == BmpRle8 || Case.Compression == BmpRle4) {
    WriteRle(File);
  } else {
    WriteUncompressed(File);
  }
  return File;
}

}  // namespace BenchFiles
