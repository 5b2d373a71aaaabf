#include "graphics/TIFFImage.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/TiffHandles.h"

namespace {

// ---- The file's bytes as the library reads them ------------------------------

// What the library reads from, and what it said went wrong. RanOut says a
// read asked for bytes past the end: the file was cut short. DataEnded says
// a piece's compressed data ended before its pixels did, which the JPEG
// decoder only warns of, making up the rest.
struct TSource {
  std::span<const std::uint8_t> Bytes;
  std::uint64_t Position = 0;
  bool RanOut = false;
  bool DataEnded = false;
  std::string Message;
};

TSource& SourceOf(thandle_t Handle) { return *static_cast<TSource*>(Handle); }

tmsize_t ReadSource(thandle_t Handle, void* Out, tmsize_t Size) {
  TSource& Source = SourceOf(Handle);
  if (Size < 0) return -1;
  const std::uint64_t Left = Source.Position < Source.Bytes.size() ? Source.Bytes.size() - Source.Position : 0;
  const std::uint64_t Count = std::min<std::uint64_t>(Left, static_cast<std::uint64_t>(Size));
  if (Count < static_cast<std::uint64_t>(Size)) Source.RanOut = true;
  if (Count != 0) std::memcpy(Out, Source.Bytes.data() + Source.Position, static_cast<std::size_t>(Count));
  Source.Position += Count;
  return static_cast<tmsize_t>(Count);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return -1; }

// A position past the end is allowed, as in a file; reading there runs out.
toff_t SeekSource(thandle_t Handle, toff_t Offset, int Whence) {
  TSource& Source = SourceOf(Handle);
  const std::uint64_t Base = Whence == SEEK_CUR ? Source.Position : Whence == SEEK_END ? Source.Bytes.size() : 0;
  if (Offset > UINT64_MAX - Base) return static_cast<toff_t>(-1);
  Source.Position = Base + Offset;
  return Source.Position;
}

int CloseSource(thandle_t) { return 0; }
toff_t SizeOf(thandle_t Handle) { return SourceOf(Handle).Bytes.size(); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

// The first error is the cause; those after it follow from it.
int KeepError(TIFF*, void* Handle, const char*, const char* Format, va_list Arguments) {
  KeepFirstTiffError(SourceOf(Handle).Message, Format, Arguments);
  return 1;  // handled: nothing on stderr
}

// Warnings (an unknown tag, a guessed field) do not change the pixels, but
// for the JPEG decoder's word that the data ended or broke off, after which
// its pixels are its own invention (the texts are the JPEG library's).
int KeepWarning(TIFF*, void* Handle, const char*, const char* Format, va_list Arguments) {
  const std::string Said = TiffMessageText(Format, Arguments);
  if (Said.find("Premature end of JPEG") != Said.npos || Said.find("Corrupt JPEG data") != Said.npos) {
    SourceOf(Handle).DataEnded = true;
  }
  return 1;  // handled: nothing on stderr
}


[[noreturn]] void RaiseTiffError(const std::string& Text) { throw EInvalidGraphic("TIFF error: " + Text); }

[[noreturn]] void RaiseLibraryError(const TSource& Source, const char* Fallback) {
  RaiseTiffError(Source.Message.empty() ? Fallback : Source.Message);
}

// ---- Which pictures are read --------------------------------------------------

enum class TColours { Grey, Palette, Rgb };

// Everything about the layout that the conversion needs, decided once before
// any pixel is read.
struct TLayout {
  std::uint32_t Width = 0, Height = 0;
  TColours Colours = TColours::Grey;
  int Channels = 1;  // colour samples of a pixel: 1 or 3
  bool WhiteIsZero = false;
  int Bits = 8;
  int SamplesPerPixel = 1;  // colour and extra samples of a contiguous pixel
  bool Planes = false;      // each sample in a plane of its own
  bool Tiled = false;
  std::uint32_t PieceWidth = 0, PieceHeight = 0;  // a strip's or a tile's pixels
  std::uint64_t PieceBytes = 0;                   // one decoded piece of one plane
  std::uint64_t PieceRowBytes = 0;
};

template <class T>
T Defaulted(TIFF* Tiff, ttag_t Tag) {
  T Value{};
  TIFFGetFieldDefaulted(Tiff, Tag, &Value);
  return Value;
}

std::string Text(const char* What, unsigned Value) { return What + std::to_string(Value); }

// The one place that decides which files are read; what it refuses says why.
TLayout ReadLayout(TIFF* Tiff, const TSource& Source) {
  TLayout L;
  if (TIFFGetField(Tiff, TIFFTAG_IMAGEWIDTH, &L.Width) != 1 ||
      TIFFGetField(Tiff, TIFFTAG_IMAGELENGTH, &L.Height) != 1) {
    RaiseLibraryError(Source, "the picture's size is not stated");
  }
  L.Bits = Defaulted<std::uint16_t>(Tiff, TIFFTAG_BITSPERSAMPLE);
  L.SamplesPerPixel = Defaulted<std::uint16_t>(Tiff, TIFFTAG_SAMPLESPERPIXEL);
  const auto Format = Defaulted<std::uint16_t>(Tiff, TIFFTAG_SAMPLEFORMAT);
  if (Format != SAMPLEFORMAT_UINT && Format != SAMPLEFORMAT_VOID) {
    RaiseTiffError(Text("samples of format ", Format) + " are no colours (unsigned integers only)");
  }
  std::uint16_t Photometric = 0;
  if (TIFFGetField(Tiff, TIFFTAG_PHOTOMETRIC, &Photometric) != 1) {
    RaiseLibraryError(Source, "the photometric interpretation is not stated");
  }
  const auto Compression = Defaulted<std::uint16_t>(Tiff, TIFFTAG_COMPRESSION);
  switch (Photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      L.Colours = TColours::Grey;
      L.WhiteIsZero = Photometric == PHOTOMETRIC_MINISWHITE;
      if (L.Bits != 1 && L.Bits != 2 && L.Bits != 4 && L.Bits != 8 && L.Bits != 16) {
        RaiseTiffError(Text("grey samples of ", L.Bits) + " bits are not read (1, 2, 4, 8 or 16)");
      }
      break;
    case PHOTOMETRIC_PALETTE:
      L.Colours = TColours::Palette;
      if (L.Bits != 1 && L.Bits != 2 && L.Bits != 4 && L.Bits != 8) {
        RaiseTiffError(Text("palette indices of ", L.Bits) + " bits are not read (1, 2, 4 or 8)");
      }
      break;
    case PHOTOMETRIC_YCBCR:
      // The JPEG codec converts to RGB itself; other YCbCr files are rare.
      if (Compression != COMPRESSION_JPEG) RaiseTiffError("YCbCr pictures are read only when compressed as JPEG");
      if (TIFFSetField(Tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) {
        RaiseLibraryError(Source, "the JPEG codec cannot convert YCbCr to RGB");
      }
      [[fallthrough]];
    case PHOTOMETRIC_RGB:
      L.Colours = TColours::Rgb;
      L.Channels = 3;
      if (L.Bits != 8 && L.Bits != 16) RaiseTiffError(Text("RGB samples of ", L.Bits) + " bits are not read (8 or 16)");
      break;
    default: RaiseTiffError(Text("photometric interpretation ", Photometric) + " is not read (grey, palette or RGB)");
  }
  if (L.SamplesPerPixel < L.Channels) {
    RaiseTiffError(Text("a pixel of ", L.SamplesPerPixel) + " samples has too few for its colours");
  }
  L.Planes = Defaulted<std::uint16_t>(Tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
  L.Tiled = TIFFIsTiled(Tiff) != 0;
  if (L.Tiled) {
    if (TIFFGetField(Tiff, TIFFTAG_TILEWIDTH, &L.PieceWidth) != 1 ||
        TIFFGetField(Tiff, TIFFTAG_TILELENGTH, &L.PieceHeight) != 1) {
      RaiseLibraryError(Source, "a tiled picture without its tiles' size");
    }
    L.PieceBytes = TIFFTileSize64(Tiff);
    L.PieceRowBytes = TIFFTileRowSize64(Tiff);
  } else {
    L.PieceWidth = L.Width;
    L.PieceHeight = std::min(Defaulted<std::uint32_t>(Tiff, TIFFTAG_ROWSPERSTRIP), L.Height);
    L.PieceBytes = TIFFStripSize64(Tiff);
    L.PieceRowBytes = TIFFScanlineSize64(Tiff);
  }
  if (L.Width == 0 || L.Height == 0) return L;  // an empty picture: no pixel is read
  if (L.PieceWidth == 0 || L.PieceHeight == 0 || L.PieceRowBytes == 0 || L.PieceBytes == 0) {
    RaiseLibraryError(Source, "the strips or tiles have no size");
  }
  // The library's sizes must hold the pixels the conversion reads.
  const std::uint64_t SamplesInRow = std::uint64_t{L.PieceWidth} * (L.Planes ? 1 : L.SamplesPerPixel);
  if (L.PieceRowBytes < (SamplesInRow * L.Bits + 7) / 8 || L.PieceBytes / L.PieceRowBytes < L.PieceHeight) {
    RaiseTiffError("the strips or tiles are smaller than their rows");
  }
  return L;
}

// 0xFFRRGGBB for each index. Entries are 16 bits; see the header for 8.
std::array<std::uint32_t, 256> ReadPalette(TIFF* Tiff, const TLayout& L, const TSource& Source) {
  std::uint16_t *Red = nullptr, *Green = nullptr, *Blue = nullptr;
  if (TIFFGetField(Tiff, TIFFTAG_COLORMAP, &Red, &Green, &Blue) != 1 || !Red || !Green || !Blue) {
    RaiseLibraryError(Source, "a palette picture has no colour map");
  }
  const int Entries = 1 << L.Bits;  // the library holds exactly these
  bool Wide = false;
  for (int I = 0; I < Entries; ++I) Wide = Wide || Red[I] > 255 || Green[I] > 255 || Blue[I] > 255;
  const int Shift = Wide ? 8 : 0;
  std::array<std::uint32_t, 256> Palette{};
  Palette.fill(0xFF000000u);
  for (int I = 0; I < Entries; ++I) {
    Palette[I] = 0xFF000000u | std::uint32_t(Red[I] >> Shift) << 16 | std::uint32_t(Green[I] >> Shift) << 8 |
                 std::uint32_t(Blue[I] >> Shift);
  }
  return Palette;
}

// ---- Samples to raster words ---------------------------------------------------

// Sample Index of a decoded row, of Bits bits (sub-byte samples fill each
// byte from its high bits; 16-bit ones are in the machine's order, as the
// library leaves them).
std::uint32_t SampleAt(const std::uint8_t* Row, std::uint64_t Index, int Bits) {
  switch (Bits) {
    case 8: return Row[Index];
    case 16: {
      std::uint16_t Value;
      std::memcpy(&Value, Row + Index * 2, sizeof Value);
      return Value;
    }
    default: {
      const std::uint64_t Bit = Index * static_cast<std::uint64_t>(Bits);
      return (Row[Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
    }
  }
}

// A sample on 0..255. 255 / (2^Bits - 1) is a whole number for 1 to 8 bits;
// (v + 128) / 257 is round(v * 255 / 65535), the two never being a half apart.
std::uint32_t Level(std::uint32_t Sample, int Bits) {
  if (Bits == 16) return (Sample + 128) / 257;
  return Sample * (255u / ((1u << Bits) - 1));
}

class TConverter {
public:
  TConverter(const TLayout& Layout, const std::array<std::uint32_t, 256>& Palette) : L(Layout), FPalette(Palette) {}

  // One decoded piece per colour plane (one for interleaved samples), at
  // (X0, Y0) of the picture; what lies past the picture's edges is padding.
  void Put(const std::vector<const std::uint8_t*>& Planes, std::uint32_t X0, std::uint32_t Y0, TRaster& Raster) const {
    const std::uint32_t Columns = std::min(L.PieceWidth, L.Width - X0);
    const std::uint32_t Rows = std::min(L.PieceHeight, L.Height - Y0);
    const std::uint32_t MaxSample = (1u << L.Bits) - 1;
    for (std::uint32_t R = 0; R < Rows; ++R) {
      std::uint8_t* Out = Raster.Line(static_cast<int>(Y0 + R)) + std::uint64_t{X0} * 4;
      for (std::uint32_t C = 0; C < Columns; ++C) {
        std::uint32_t Channel[3];
        for (int I = 0; I < L.Channels; ++I) {
          const std::uint8_t* Row = Planes[L.Planes ? I : 0] + R * L.PieceRowBytes;
          const std::uint64_t Index = L.Planes ? C : std::uint64_t{C} * L.SamplesPerPixel + I;
          Channel[I] = SampleAt(Row, Index, L.Bits);
        }
        std::uint32_t Word;
        if (L.Colours == TColours::Palette) {
          Word = FPalette[Channel[0]];
        } else if (L.Colours == TColours::Grey) {
          const std::uint32_t Grey = Level(L.WhiteIsZero ? MaxSample - Channel[0] : Channel[0], L.Bits);
          Word = 0xFF000000u | Grey << 16 | Grey << 8 | Grey;
        } else {
          Word = 0xFF000000u | Level(Channel[0], L.Bits) << 16 | Level(Channel[1], L.Bits) << 8 |
                 Level(Channel[2], L.Bits);
        }
        std::memcpy(Out + std::uint64_t{C} * 4, &Word, sizeof Word);
      }
    }
  }

private:
  const TLayout& L;
  const std::array<std::uint32_t, 256>& FPalette;
};

// ---- Strips and tiles ------------------------------------------------------------

// A band is a row of pieces: one strip, or the tiles side by side across the
// picture. The rows of a band are whole once all its pieces are decoded.
class TBands {
public:
  TBands(TIFF* Tiff, const TLayout& Layout, TSource& Source) : FTiff(Tiff), L(Layout), FSource(Source) {}

  std::uint32_t Count() const { return (L.Height + L.PieceHeight - 1) / L.PieceHeight; }
  std::uint32_t Across() const { return (L.Width + L.PieceWidth - 1) / L.PieceWidth; }

  // Whether every colour plane's piece of the band lies in the file.
  bool InFile(std::uint32_t Band) const {
    for (std::uint32_t Piece = 0; Piece < Across(); ++Piece) {
      for (int Plane = 0; Plane < PlaneCount(); ++Plane) {
        if (!PieceInFile(Index(Band, Piece, Plane))) return false;
      }
    }
    return true;
  }

  // Decodes one band into the raster. False when the file ran out in it, or
  // its data did: what it holds is then not the file's.
  bool Read(std::uint32_t Band, const TConverter& Converter, TRaster& Raster) {
    if (!InFile(Band)) return false;
    Buffers();
    std::vector<const std::uint8_t*> Planes;
    for (std::uint32_t Piece = 0; Piece < Across(); ++Piece) {
      Planes.clear();
      for (int Plane = 0; Plane < PlaneCount(); ++Plane) {
        std::uint8_t* Buffer = FBuffers[static_cast<std::size_t>(Plane)].get();
        FSource.RanOut = FSource.DataEnded = false;
        const std::uint32_t Strile = Index(Band, Piece, Plane);
        const tmsize_t Size = static_cast<tmsize_t>(L.PieceBytes);
        const tmsize_t Got = L.Tiled ? TIFFReadEncodedTile(FTiff, Strile, Buffer, Size)
                                     : TIFFReadEncodedStrip(FTiff, Strile, Buffer, Size);
        if (Got < 0) {
          if (FSource.RanOut) return false;
          RaiseLibraryError(FSource, "a strip or tile could not be decoded");
        }
        if (FSource.DataEnded) return false;
        const std::uint64_t Rows = std::min(L.PieceHeight, L.Height - Band * L.PieceHeight);
        if (static_cast<std::uint64_t>(Got) / L.PieceRowBytes < Rows) {
          RaiseTiffError("a strip or tile holds fewer rows than it should");
        }
        Planes.push_back(Buffer);
      }
      Converter.Put(Planes, Piece * L.PieceWidth, Band * L.PieceHeight, Raster);
    }
    return true;
  }

private:
  // The colour planes read: extra samples in planes of their own are not.
  int PlaneCount() const { return L.Planes ? L.Channels : 1; }

  std::uint32_t Index(std::uint32_t Band, std::uint32_t Piece, int Plane) const {
    const auto Sample = static_cast<std::uint16_t>(Plane);
    return L.Tiled ? TIFFComputeTile(FTiff, Piece * L.PieceWidth, Band * L.PieceHeight, 0, Sample)
                   : TIFFComputeStrip(FTiff, Band * L.PieceHeight, Sample);
  }

  // A piece with no bytes, or whose bytes reach past the end, was never
  // written whole: the file was cut (or the piece left out).
  bool PieceInFile(std::uint32_t Strile) const {
    int Failed = 0;
    const std::uint64_t Offset = TIFFGetStrileOffsetWithErr(FTiff, Strile, &Failed);
    if (Failed != 0) RaiseLibraryError(FSource, "a strip or tile is out of range");
    const std::uint64_t Count = TIFFGetStrileByteCountWithErr(FTiff, Strile, &Failed);
    if (Failed != 0) RaiseLibraryError(FSource, "a strip or tile is out of range");
    const std::uint64_t Size = FSource.Bytes.size();
    return Count != 0 && Offset <= Size && Count <= Size - Offset;
  }

  // The decoded pieces take no more memory than the pixels themselves may.
  void Buffers() {
    if (!FBuffers.empty()) return;
    if (L.PieceBytes > MaxPixelBytes / static_cast<std::uint64_t>(PlaneCount())) RaiseSystemError(ENOMEM);
    for (int Plane = 0; Plane < PlaneCount(); ++Plane) {
      FBuffers.emplace_back(new (std::nothrow) std::uint8_t[L.PieceBytes]);
      if (!FBuffers.back()) RaiseSystemError(ENOMEM);
    }
  }

  TIFF* FTiff;
  const TLayout& L;
  TSource& FSource;
  std::vector<std::unique_ptr<std::uint8_t[]>> FBuffers;
};

// The library on Source, its first directory read; null where the options
// cannot be had (OutOfMemory) or the library refuses the bytes (Source says
// why).
TTiff OpenSource(TSource& Source, bool& OutOfMemory) {
  const TTiffOptions Options(TIFFOpenOptionsAlloc());
  OutOfMemory = !Options;
  if (!Options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(Options.get(), KeepError, &Source);
  TIFFOpenOptionsSetWarningHandlerExtR(Options.get(), KeepWarning, &Source);
  // No single block the library takes for a picture's tables or strips needs
  // more than a picture's pixels may have.
  TIFFOpenOptionsSetMaxSingleMemAlloc(Options.get(), static_cast<tmsize_t>(MaxPixelBytes));
  // "m": read through the functions above, never a mapping of them.
  return TTiff(TIFFClientOpenExt("TIFF", "rm", &Source, ReadSource, WriteNothing, SeekSource, CloseSource, SizeOf,
                                 MapNothing, UnmapNothing, Options.get()));
}

TTiff Open(TSource& Source) {
  bool OutOfMemory = false;
  TTiff Tiff = OpenSource(Source, OutOfMemory);
  if (OutOfMemory) RaiseSystemError(ENOMEM);
  if (!Tiff) {
    if (Source.RanOut) throw EReadError(SReadError);
    RaiseLibraryError(Source, "not a TIFF file");
  }
  return Tiff;
}

// The orientation tag, 1 (as stored) for a value outside 1..8.
int OrientationOf(TIFF* Tiff) {
  const auto Orientation = Defaulted<std::uint16_t>(Tiff, TIFFTAG_ORIENTATION);
  return Orientation >= 1 && Orientation <= 8 ? Orientation : 1;
}

}  // namespace

std::optional<TStatedSize> TTIFFImage::ReadStatedSize(std::span<const std::uint8_t> Bytes) const {
  TSource Source;
  Source.Bytes = Bytes;
  bool OutOfMemory = false;
  const TTiff Tiff = OpenSource(Source, OutOfMemory);
  std::uint32_t Width = 0, Height = 0;
  if (!Tiff || TIFFGetField(Tiff.get(), TIFFTAG_IMAGEWIDTH, &Width) != 1 ||
      TIFFGetField(Tiff.get(), TIFFTAG_IMAGELENGTH, &Height) != 1) {
    return std::nullopt;
  }
  return TStatedSize{Width, Height, OrientationOf(Tiff.get())};
}

void TTIFFImage::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  TSource Source;
  Source.Bytes = Bytes;
  const TTiff Tiff = Open(Source);
  const TLayout Layout = ReadLayout(Tiff.get(), Source);
  std::array<std::uint32_t, 256> Palette{};
  if (Layout.Colours == TColours::Palette) Palette = ReadPalette(Tiff.get(), Layout, Source);
  const int Orientation = OrientationOf(Tiff.get());

  // Both refusals come before the pixels are had, so that a few bytes
  // stating a large picture take nothing: one over the cap (as the raster
  // would refuse it), and a file that ends before its first row, which holds
  // no picture.
  if (std::uint64_t{Layout.Width} * Layout.Height > MaxPixelBytes / 4) RaiseSystemError(ENOMEM);
  TBands Bands(Tiff.get(), Layout, Source);
  if (Layout.Height != 0 && Layout.Width != 0 && !Bands.InFile(0)) throw EReadError(SReadError);
  TRaster Pixels = TRaster::Allocate(TPixelFormat::Rgb32, Layout.Width, Layout.Height);
  const TConverter Converter(Layout, Palette);
  TRowSpan Whole{0, Pixels.Height()};
  if (!Pixels.Empty()) {
    for (std::uint32_t Band = 0; Band < Bands.Count(); ++Band) {
      if (!Bands.Read(Band, Converter, Pixels)) {
        Whole.Count = static_cast<int>(Band * Layout.PieceHeight);
        break;
      }
    }
  }
  FRaster = std::move(Pixels);
  FWholeRows = Whole;
  FOrientation = Orientation;
}
