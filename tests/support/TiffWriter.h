#pragma once

// Writes TIFF files into memory with the TIFF library's encoder, for tests and
// fuzz seeds (the program itself writes only its float grids), and builds
// small files by hand, entry by entry, for the malformed and hostile ones no
// encoder writes.
//
//   TTiffRecipe Recipe;
//   Recipe.Width = 4; Recipe.Height = 3;
//   Recipe.Photometric = PHOTOMETRIC_RGB; Recipe.SamplesPerPixel = 3;
//   Recipe.Samples = {...};  // Width * Height * SamplesPerPixel values, each
//                            // of BitsPerSample bits, top row first
//   std::vector<std::uint8_t> File = WriteTiff(Recipe);

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ByteWriter.h"

namespace TiffWriter {

struct TTiffRecipe {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t Photometric = PHOTOMETRIC_RGB;
  std::uint16_t BitsPerSample = 8;
  std::uint16_t SamplesPerPixel = 3;
  // Samples past the colour ones, with what each is (EXTRASAMPLE_*).
  std::vector<std::uint16_t> ExtraSamples;
  std::vector<std::uint32_t> Samples;  // interleaved, whatever the planar configuration
  std::uint16_t Planar = PLANARCONFIG_CONTIG;
  std::uint16_t Compression = COMPRESSION_NONE;
  std::uint16_t Predictor = 0;     // 0: no tag
  std::uint32_t RowsPerStrip = 0;  // 0: the library's default
  std::uint32_t TileWidth = 0;     // both non-zero: tiled
  std::uint32_t TileLength = 0;
  std::uint16_t Orientation = 0;        // 0: no tag
  std::uint16_t SampleFormat = 0;       // 0: no tag
  std::vector<std::uint16_t> ColorMap;  // red, then green, then blue entries
  bool BigEndian = false;
  bool BigTiff = false;
  int JpegQuality = 0;  // 0: the library's default
  bool WebpLossless = false;
};

namespace Detail {

struct TSink {
  std::vector<std::uint8_t> Bytes;
  std::uint64_t Position = 0;
  std::string Error;
};

inline TSink& SinkOf(thandle_t Handle) { return *static_cast<TSink*>(Handle); }

inline tmsize_t Read(thandle_t Handle, void* Out, tmsize_t Size) {
  TSink& S = SinkOf(Handle);
  const std::uint64_t Left = S.Position < S.Bytes.size() ? S.Bytes.size() - S.Position : 0;
  const auto Count = static_cast<std::size_t>(std::min<std::uint64_t>(Left, static_cast<std::uint64_t>(Size)));
  if (Count != 0) std::memcpy(Out, S.Bytes.data() + S.Position, Count);
  S.Position += Count;
  return static_cast<tmsize_t>(Count);
}

inline tmsize_t Write(thandle_t Handle, void* Data, tmsize_t Size) {
  TSink& S = SinkOf(Handle);
  const auto End = static_cast<std::size_t>(S.Position) + static_cast<std::size_t>(Size);
  if (S.Bytes.size() < End) S.Bytes.resize(End);
  std::memcpy(S.Bytes.data() + S.Position, Data, static_cast<std::size_t>(Size));
  S.Position = End;
  return Size;
}

inline toff_t Seek(thandle_t Handle, toff_t Offset, int Whence) {
  TSink& S = SinkOf(Handle);
  const std::uint64_t Base = Whence == SEEK_CUR ? S.Position : Whence == SEEK_END ? S.Bytes.size() : 0;
  S.Position = Base + Offset;
  return S.Position;
}

inline int Close(thandle_t) { return 0; }
inline toff_t Size(thandle_t Handle) { return SinkOf(Handle).Bytes.size(); }
inline int Map(thandle_t, void**, toff_t*) { return 0; }
inline void Unmap(thandle_t, void*, toff_t) {}

inline int Error(TIFF*, void* Handle, const char*, const char* Format, va_list Arguments) {
  char Text[512];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  if (SinkOf(Handle).Error.empty()) SinkOf(Handle).Error = Text;
  return 1;
}
inline int Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Packs the samples of one piece's row as the file stores them: sub-byte
// samples from the high bits, 16-bit ones in the machine's order (the
// library swaps them for a file of the other order).
inline void PackRow(const TTiffRecipe& R, std::uint32_t Y, std::uint32_t X0, std::uint32_t Columns, int Plane,
                    std::vector<std::uint8_t>& Out) {
  const int Stride = R.SamplesPerPixel;
  const bool Planes = R.Planar == PLANARCONFIG_SEPARATE;
  std::uint64_t Bit = 0;
  const auto Put = [&](std::uint32_t Value) {
    if (R.BitsPerSample == 16) {
      const auto V = static_cast<std::uint16_t>(Value);
      std::memcpy(Out.data() + Bit / 8, &V, 2);
    } else if (R.BitsPerSample == 8) {
      Out[Bit / 8] = static_cast<std::uint8_t>(Value);
    } else if (R.BitsPerSample == 32) {
      std::memcpy(Out.data() + Bit / 8, &Value, 4);
    } else {
      Out[Bit / 8] |= static_cast<std::uint8_t>(Value << (8 - R.BitsPerSample - Bit % 8));
    }
    Bit += R.BitsPerSample;
  };
  for (std::uint32_t X = X0; X < X0 + Columns; ++X) {
    const std::size_t At = (std::size_t{Y} * R.Width + X) * Stride;
    if (Planes) {
      Put(X < R.Width && Y < R.Height ? R.Samples[At + Plane] : 0);
    } else {
      for (int S = 0; S < Stride; ++S) Put(X < R.Width && Y < R.Height ? R.Samples[At + S] : 0);
    }
  }
}

inline void Fill(TIFF* T, const TTiffRecipe& R) {
  const int Planes = R.Planar == PLANARCONFIG_SEPARATE ? R.SamplesPerPixel : 1;
  if (R.TileWidth != 0) {
    const auto TileBytes = static_cast<std::size_t>(TIFFTileSize64(T));
    const auto RowBytes = static_cast<std::size_t>(TIFFTileRowSize64(T));
    std::vector<std::uint8_t> Tile(TileBytes);
    std::vector<std::uint8_t> Row(RowBytes);
    for (int Plane = 0; Plane < Planes; ++Plane) {
      for (std::uint32_t Y0 = 0; Y0 < R.Height; Y0 += R.TileLength) {
        for (std::uint32_t X0 = 0; X0 < R.Width; X0 += R.TileWidth) {
          std::fill(Tile.begin(), Tile.end(), 0);
          for (std::uint32_t Y = 0; Y < R.TileLength; ++Y) {
            std::fill(Row.begin(), Row.end(), 0);
            PackRow(R, Y0 + Y, X0, R.TileWidth, Plane, Row);
            std::memcpy(Tile.data() + Y * RowBytes, Row.data(), RowBytes);
          }
          const uint32_t Index = TIFFComputeTile(T, X0, Y0, 0, static_cast<std::uint16_t>(Plane));
          if (TIFFWriteEncodedTile(T, Index, Tile.data(), static_cast<tmsize_t>(TileBytes)) < 0) {
            throw std::runtime_error("TIFFWriteEncodedTile failed");
          }
        }
      }
    }
    return;
  }
  const auto RowBytes = static_cast<std::size_t>(TIFFScanlineSize64(T));
  std::vector<std::uint8_t> Row(RowBytes);
  for (int Plane = 0; Plane < Planes; ++Plane) {
    for (std::uint32_t Y = 0; Y < R.Height; ++Y) {
      std::fill(Row.begin(), Row.end(), 0);
      PackRow(R, Y, 0, R.Width, Plane, Row);
      if (TIFFWriteScanline(T, Row.data(), Y, static_cast<std::uint16_t>(Plane)) != 1) {
        throw std::runtime_error("TIFFWriteScanline failed");
      }
    }
  }
}

}  // namespace Detail

inline std::vector<std::uint8_t> WriteTiff(const TTiffRecipe& R) {
  using namespace Detail;
  TSink Sink;
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, Error, &Sink);
  TIFFOpenOptionsSetWarningHandlerExtR(Options, Warning, &Sink);
  const std::string Mode = std::string("w") + (R.BigEndian ? "b" : "l") + (R.BigTiff ? "8" : "");
  TIFF* T = TIFFClientOpenExt("test", Mode.c_str(), &Sink, Read, Write, Seek, Close, Size, Map, Unmap, Options);
  TIFFOpenOptionsFree(Options);
  if (!T) throw std::runtime_error("TIFFClientOpen failed: " + Sink.Error);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Owner(T, TIFFClose);
  TIFFSetField(T, TIFFTAG_IMAGEWIDTH, R.Width);
  TIFFSetField(T, TIFFTAG_IMAGELENGTH, R.Height);
  TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, R.SamplesPerPixel);
  TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, R.BitsPerSample);
  TIFFSetField(T, TIFFTAG_PHOTOMETRIC, R.Photometric);
  TIFFSetField(T, TIFFTAG_PLANARCONFIG, R.Planar);
  TIFFSetField(T, TIFFTAG_COMPRESSION, R.Compression);
  if (!R.ExtraSamples.empty()) {
    TIFFSetField(T, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(R.ExtraSamples.size()), R.ExtraSamples.data());
  }
  if (R.Predictor != 0) TIFFSetField(T, TIFFTAG_PREDICTOR, R.Predictor);
  if (R.Orientation != 0) TIFFSetField(T, TIFFTAG_ORIENTATION, R.Orientation);
  if (R.SampleFormat != 0) TIFFSetField(T, TIFFTAG_SAMPLEFORMAT, R.SampleFormat);
  if (R.JpegQuality != 0) TIFFSetField(T, TIFFTAG_JPEGQUALITY, R.JpegQuality);
  if (R.WebpLossless) TIFFSetField(T, TIFFTAG_WEBP_LOSSLESS, 1);
  if (R.Compression == COMPRESSION_JPEG && R.Photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(T, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // the rows are given as RGB
  }
  if (!R.ColorMap.empty()) {
    const std::size_t N = R.ColorMap.size() / 3;
    std::vector<std::uint16_t> Map = R.ColorMap;
    TIFFSetField(T, TIFFTAG_COLORMAP, Map.data(), Map.data() + N, Map.data() + 2 * N);
  }
  if (R.TileWidth != 0) {
    TIFFSetField(T, TIFFTAG_TILEWIDTH, R.TileWidth);
    TIFFSetField(T, TIFFTAG_TILELENGTH, R.TileLength);
  } else {
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, R.RowsPerStrip != 0 ? R.RowsPerStrip : TIFFDefaultStripSize(T, 0));
  }
  Fill(T, R);
  if (TIFFWriteDirectory(T) != 1) throw std::runtime_error("TIFFWriteDirectory failed: " + Sink.Error);
  if (!Sink.Error.empty()) throw std::runtime_error("the TIFF library said: " + Sink.Error);
  return Sink.Bytes;
}

// ---- By hand -------------------------------------------------------------------

using namespace ByteWriter;

// One directory entry of a little-endian classic TIFF: a value of up to four
// bytes is stored in the entry, a longer one after the directory.
struct TEntry {
  std::uint16_t Tag;
  std::uint16_t Type;  // TIFF_SHORT, TIFF_LONG, ...
  std::vector<std::uint32_t> Values;
};

inline int SizeOfType(std::uint16_t Type) { return Type == TIFF_SHORT ? 2 : Type == TIFF_BYTE ? 1 : 4; }

// Bytes 0-1 "II", 2-3 42, 4-7 the directory's offset (8); then the entry
// count, 12 bytes per entry (tag, type, count, value or offset), the next
// directory's offset (0), the longer values, and last the pixel data, whose
// offset is where DataOffsetTag's first value is patched in (0: no patch).
inline std::vector<std::uint8_t> HandMadeTiff(std::vector<TEntry> Entries, const std::vector<std::uint8_t>& Data,
                                              std::uint16_t DataOffsetTag = TIFFTAG_STRIPOFFSETS) {
  std::sort(Entries.begin(), Entries.end(), [](const TEntry& A, const TEntry& B) { return A.Tag < B.Tag; });
  std::vector<std::uint8_t> Out = {'I', 'I', 42, 0};
  PutU32(Out, 8);
  const std::size_t DirectoryEnd = 8 + 2 + Entries.size() * 12 + 4;
  std::vector<std::uint8_t> Long;
  std::vector<std::size_t> DataFields;
  PutU16(Out, static_cast<std::uint32_t>(Entries.size()));
  for (const TEntry& E : Entries) {
    PutU16(Out, E.Tag);
    PutU16(Out, E.Type);
    PutU32(Out, static_cast<std::uint32_t>(E.Values.size()));
    std::vector<std::uint8_t> Value;
    for (const std::uint32_t V : E.Values) {
      if (SizeOfType(E.Type) == 2)
        PutU16(Value, V);
      else if (SizeOfType(E.Type) == 1)
        PutU8(Value, V);
      else
        PutU32(Value, V);
    }
    if (Value.size() <= 4) {
      if (E.Tag == DataOffsetTag) DataFields.push_back(Out.size());
      Value.resize(4, 0);
      Out.insert(Out.end(), Value.begin(), Value.end());
    } else {
      PutU32(Out, static_cast<std::uint32_t>(DirectoryEnd + Long.size()));
      Long.insert(Long.end(), Value.begin(), Value.end());
    }
  }
  PutU32(Out, 0);
  Out.insert(Out.end(), Long.begin(), Long.end());
  for (const std::size_t Field : DataFields) PutAt32(Out, Field, static_cast<std::uint32_t>(Out.size()));
  Out.insert(Out.end(), Data.begin(), Data.end());
  return Out;
}

// A hand-made grey 8-bit picture of one strip, uncompressed: the given
// entries replace or add to the usual ones.
inline std::vector<std::uint8_t> HandMadeGrey(std::uint32_t Width, std::uint32_t Height,
                                              const std::vector<std::uint8_t>& Data,
                                              const std::vector<TEntry>& Changes = {}) {
  std::vector<TEntry> Entries = {
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {Width}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {Height}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_NONE}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISBLACK}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {0}},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {1}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {Height}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {Width * Height}},
  };
  for (const TEntry& Change : Changes) {
    const auto Same =
        std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& E) { return E.Tag == Change.Tag; });
    if (Same != Entries.end())
      *Same = Change;
    else
      Entries.push_back(Change);
  }
  return HandMadeTiff(Entries, Data);
}

// The same in strips of RowsPerStrip rows, the directory before the pixels
// (as a cut copy keeps it); Data holds Width * Height grey samples, or the
// strips of StripBytes bytes each, one after the other.
inline std::vector<std::uint8_t> HandMadeGreyInStrips(std::uint32_t Width, std::uint32_t Height,
                                                      std::uint32_t RowsPerStrip, const std::vector<std::uint8_t>& Data,
                                                      std::vector<TEntry> Changes = {},
                                                      std::vector<std::uint32_t> StripBytes = {}) {
  const std::uint32_t Strips = (Height + RowsPerStrip - 1) / RowsPerStrip;
  std::vector<std::uint32_t> Offsets(Strips, 0), Counts = StripBytes;
  for (std::uint32_t S = 0; StripBytes.empty() && S < Strips; ++S) {
    Counts.push_back(Width * std::min(RowsPerStrip, Height - S * RowsPerStrip));
  }
  Changes.push_back({TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {RowsPerStrip}});
  Changes.push_back({TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, Counts});
  Changes.push_back({TIFFTAG_STRIPOFFSETS, TIFF_LONG, Offsets});
  // The offsets' own values do not change the layout: laid out once to
  // learn where the pixels start.
  const std::size_t DataStart = HandMadeGrey(Width, Height, Data, Changes).size() - Data.size();
  std::size_t Offset = DataStart;
  for (std::uint32_t S = 0; S < Strips; ++S) {
    Changes.back().Values[S] = static_cast<std::uint32_t>(Offset);
    Offset += Counts[S];
  }
  return HandMadeGrey(Width, Height, Data, Changes);
}

}  // namespace TiffWriter
