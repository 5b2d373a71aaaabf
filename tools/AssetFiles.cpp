/*
 * Turns images into BMP, ICO and PNG files. The BMP and ICO writers build the whole file in memory
 * through one byte writer, sharing the row-size and 40-byte header helpers, and save it in a
 * single step at the end; PNG is left to Qt. Sizes go into the headers before any pixel is
 * written, so the loops that follow must emit exactly the bytes that were counted. Failures are
 * reported as std::runtime_error.
 */
#include "AssetFiles.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Puts multi-byte values low byte first whatever the host's byte order, as both formats require.
class TByteWriter {
public:
  void U8(std::uint32_t Value) { FBytes.push_back(static_cast<std::uint8_t>(Value)); }
  void U16(std::uint32_t Value) {
    U8(Value & 0xFF);
    U8(Value >> 8 & 0xFF);
  }
  void U32(std::uint32_t Value) {
    U16(Value & 0xFFFF);
    U16(Value >> 16);
  }
  void Zeros(std::size_t Count) { FBytes.insert(FBytes.end(), Count, 0); }

  // A failed open leaves the stream in its failed state, so the one check after the write covers
  // opening too. Binary mode keeps a pixel byte of 10 from being expanded to a line ending on
  // Windows.
  void SaveAs(const std::filesystem::path& Path) const {
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(FBytes.data()),
               static_cast<std::streamsize>(FBytes.size()));
    if (!File) throw std::runtime_error("cannot write " + Path.string());
  }

private:
  std::vector<std::uint8_t> FBytes;
};

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t PixelsPerMetre = 3780;  // 96 dpi

// Rounds a row up to a multiple of 4 bytes. Width 17 at 24 bits is 408 bits: (408 + 31) / 32 = 13
// words, or 52 bytes, for 51 bytes of pixels.
std::uint32_t RowBytes(int Width, int BitsPerPixel) {
  return (static_cast<std::uint32_t>(Width) * BitsPerPixel + 31) / 32 * 4;
}

// Offset 0 size, 4 width, 8 height, 12 planes, 14 bit count, 16 compression,
// 20 image size, 24/28 resolution, 32 colours used, 36 colours important.
void InfoHeader(TByteWriter& Out, int Width, int StatedHeight, int BitsPerPixel,
                std::uint32_t ImageSize, std::uint32_t Resolution) {
  Out.U32(InfoHeaderSize);
  Out.U32(static_cast<std::uint32_t>(Width));
  Out.U32(static_cast<std::uint32_t>(StatedHeight));
  Out.U16(1);
  Out.U16(static_cast<std::uint32_t>(BitsPerPixel));
  Out.U32(0);  // BI_RGB
  Out.U32(ImageSize);
  Out.U32(Resolution);
  Out.U32(Resolution);
  Out.U32(0);
  Out.U32(0);
}

}  // namespace

void WriteBitmap24(const QImage& Image, const std::filesystem::path& Path) {
  const QImage Pixels = Image.convertToFormat(QImage::Format_RGB32);
  const std::uint32_t LineBytes = RowBytes(Pixels.width(), 24);
  const std::uint32_t ImageSize = LineBytes * Pixels.height();
  TByteWriter Out;
  // U16 writes the low byte first, so the file begins with B, then M.
  Out.U16('B' | 'M' << 8);
  Out.U32(FileHeaderSize + InfoHeaderSize + ImageSize);
  Out.U32(0);
  Out.U32(FileHeaderSize + InfoHeaderSize);
  InfoHeader(Out, Pixels.width(), Pixels.height(), 24, ImageSize, PixelsPerMetre);
  // A positive height in the header means the bottom row is stored first.
  for (int Y = Pixels.height() - 1; Y >= 0; --Y) {
    const auto* Line = reinterpret_cast<const QRgb*>(Pixels.constScanLine(Y));
    for (int X = 0; X < Pixels.width(); ++X) {
      Out.U8(static_cast<std::uint32_t>(qBlue(Line[X])));
      Out.U8(static_cast<std::uint32_t>(qGreen(Line[X])));
      Out.U8(static_cast<std::uint32_t>(qRed(Line[X])));
    }
    Out.Zeros(LineBytes - 3 * static_cast<std::uint32_t>(Pixels.width()));
  }
  Out.SaveAs(Path);
}

void WriteIcon(const QImage& Image, const std::filesystem::path& Path) {
  const QImage Pixels = Image.convertToFormat(QImage::Format_ARGB32);
  const int Width = Pixels.width();
  const int Height = Pixels.height();
  // The directory entry has one byte for each side, where 0 stands for 256; anything larger cannot
  // be stated.
  if (Width > 256 || Height > 256) throw std::runtime_error("icon image too large");
  const std::uint32_t ColourBytes = RowBytes(Width, 32) * Height;
  const std::uint32_t MaskLineBytes = RowBytes(Width, 1);
  const std::uint32_t MaskBytes = MaskLineBytes * Height;
  constexpr std::uint32_t DirectorySize = 6 + 16;

  TByteWriter Out;
  // The directory: reserved, type 1 (icon), one entry; then the entry: width,
  // height, colour count, reserved, planes, bit count, bytes, offset.
  Out.U16(0);
  Out.U16(1);
  Out.U16(1);
  Out.U8(Width == 256 ? 0 : static_cast<std::uint32_t>(Width));
  Out.U8(Height == 256 ? 0 : static_cast<std::uint32_t>(Height));
  Out.U8(0);
  Out.U8(0);
  Out.U16(1);
  Out.U16(32);
  // Counts from the info header on, since an icon image carries no 14-byte file header.
  Out.U32(InfoHeaderSize + ColourBytes + MaskBytes);
  Out.U32(DirectorySize);
  // An icon image states twice its height: the colour rows, then the mask's.
  InfoHeader(Out, Width, 2 * Height, 32, ColourBytes + MaskBytes, 0);
  for (int Y = Height - 1; Y >= 0; --Y) {
    const auto* Line = reinterpret_cast<const QRgb*>(Pixels.constScanLine(Y));
    for (int X = 0; X < Width; ++X) {
      const bool Shown = qAlpha(Line[X]) != 0;
      // Throwing here leaves no partial file, because nothing reaches the disk before SaveAs.
      if (Shown && qAlpha(Line[X]) != 255) throw std::runtime_error("icon pixel half opaque");
      // Transparent pixels are black so that AND then XOR leaves the screen as it was.
      Out.U8(Shown ? static_cast<std::uint32_t>(qBlue(Line[X])) : 0);
      Out.U8(Shown ? static_cast<std::uint32_t>(qGreen(Line[X])) : 0);
      Out.U8(Shown ? static_cast<std::uint32_t>(qRed(Line[X])) : 0);
      Out.U8(0);
    }
  }
  for (int Y = Height - 1; Y >= 0; --Y) {
    const auto* Line = reinterpret_cast<const QRgb*>(Pixels.constScanLine(Y));
    std::uint32_t Bits = 0;
    int Count = 0;
    for (int X = 0; X < Width; ++X) {
      // The leftmost pixel ends up in the highest bit; a set bit marks a transparent pixel.
      Bits = Bits << 1 | (qAlpha(Line[X]) == 0 ? 1u : 0u);
      if (++Count == 8) {
        Out.U8(Bits);
        Bits = 0;
        Count = 0;
      }
    }
    // At width 20 the last 4 bits move up to the top half of a third byte, and one zero byte then
    // fills the row to 4.
    if (Count != 0) Out.U8(Bits << (8 - Count));
    Out.Zeros(MaskLineBytes - (static_cast<std::uint32_t>(Width) + 7) / 8);
  }
  Out.SaveAs(Path);
}

void WritePng(const QImage& Image, const std::filesystem::path& Path) {
  if (!Image.save(QString::fromStdString(Path.string()), "PNG"))
    throw std::runtime_error("cannot write " + Path.string());
}
