#include "outputs/GridFiles.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/TiffHandles.h"
#include "outputs/AtomicFile.h"
#include "outputs/GridKinds.h"

// The NPY header says '<f4' and the values are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "grid files are written from little-endian floats");

namespace {

void CheckGrid(std::span<const float> Values, int Width, int Height) {
  if (Width < 1 || Height < 1 ||
      Values.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
    throw EInvalidOperation("A grid of " + std::to_string(Width) + " x " + std::to_string(Height) +
                            " cannot hold " + std::to_string(Values.size()) + " values");
  }
}

// ---- CSV

// Below this the value times 100 is an integer-valued double exactly, and an
// int64 holds it.
constexpr double LargestHundredths = 1e15;

// Appends Value with two decimals. The float times 100 is exact in a double
// (24 + 7 significant bits), so rounding that double to an integer, an exact
// half to the even one, is the correct rounding of the float's own value:
// what std::to_chars gives, at about three times its speed.
char* AppendValue(char* At, float Value) {
  if (std::isnan(Value)) return At;
  const double Scaled = static_cast<double>(Value) * 100.0;
  if (!(std::fabs(Scaled) < LargestHundredths)) {
    return std::to_chars(At, At + 64, Value, std::chars_format::fixed, 2).ptr;
  }
  const double Floor = std::floor(Scaled);
  const double Fraction = Scaled - Floor;  // exact: both are below 2^53
  auto Hundredths = static_cast<std::int64_t>(Floor);
  if (Fraction > 0.5 || (Fraction == 0.5 && (Hundredths & 1) != 0)) ++Hundredths;
  if (Hundredths < 0) *At++ = '-';  // a value that rounds to zero has no sign
  auto Magnitude = static_cast<std::uint64_t>(Hundredths < 0 ? -Hundredths : Hundredths);
  static constexpr char Pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char Digits[24];
  char* Start = std::end(Digits) - 2;
  std::memcpy(Start, Pairs + 2 * (Magnitude % 100), 2);
  Magnitude /= 100;
  *--Start = '.';
  while (Magnitude >= 100) {
    Start -= 2;
    std::memcpy(Start, Pairs + 2 * (Magnitude % 100), 2);
    Magnitude /= 100;
  }
  if (Magnitude >= 10) {
    Start -= 2;
    std::memcpy(Start, Pairs + 2 * Magnitude, 2);
  } else {
    *--Start = static_cast<char>('0' + Magnitude);
  }
  const auto Count = static_cast<std::size_t>(std::end(Digits) - Start);
  std::memcpy(At, Start, Count);
  return At + Count;
}

// The text of recently formatted values by their bits: a bar reads few
// distinct values (one per row), so nearly every value's text is copied from
// here instead of formatted again. Each block starts its own.
class TValueTexts {
public:
  TValueTexts() {
    const auto NoReading = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    for (TEntry& Entry : FEntries) Entry = {NoReading, 0, {}};  // its text is empty
  }

  char* Append(char* At, float Value) {
    const auto Bits = std::bit_cast<std::uint32_t>(Value);
    TEntry& Entry = FEntries[(Bits * 0x9E3779B1u) >> (32 - CacheBits)];
    if (Entry.Bits == Bits) {
      std::memcpy(At, Entry.Text, sizeof Entry.Text);  // the whole entry: the length after it is what counts
      return At + Entry.Length;
    }
    char* const End = AppendValue(At, Value);
    const auto Length = static_cast<std::size_t>(End - At);
    if (Length <= sizeof Entry.Text) {
      Entry.Bits = Bits;
      Entry.Length = static_cast<std::uint8_t>(Length);
      std::memcpy(Entry.Text, At, Length);
    }
    return End;
  }

private:
  static constexpr int CacheBits = 10;
  struct TEntry {
    std::uint32_t Bits;
    std::uint8_t Length;
    char Text[15];
  };
  TEntry FEntries[1 << CacheBits];
};

// Rows First .. First + Rows - 1 as CSV lines at the start of Text, which
// grows as they need and is kept for the next block; returns their length.
std::size_t FormatRows(std::span<const float> Values, int Width, int First, int Rows, std::vector<char>& Text) {
  constexpr std::size_t Room = 128;  // the longest value, its comma and a line end
  Text.resize(std::max(Text.size(), static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Width) * 8 + Room));
  auto Texts = std::make_unique<TValueTexts>();
  std::size_t Used = 0;
  for (int Y = First; Y < First + Rows; ++Y) {
    const float* Row = Values.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width);
    for (int X = 0; X < Width; ++X) {
      if (Text.size() - Used < Room) Text.resize(Text.size() * 2);
      char* At = Text.data() + Used;
      if (X != 0) *At++ = ',';
      Used = static_cast<std::size_t>(Texts->Append(At, Row[X]) - Text.data());
    }
    Text[Used++] = '\n';
  }
  return Used;
}

// ---- TIFF: libtiff writes through the temporary file's descriptor, and says
// what failed to this object instead of the process's stderr.

struct TTiffSink {
  int Descriptor = -1;
  int ErrorNumber = 0;
  std::string Message;
};

TTiffSink& SinkOf(thandle_t Handle) { return *static_cast<TTiffSink*>(Handle); }

tmsize_t TiffRead(thandle_t Handle, void* Data, tmsize_t Size) {
  const ssize_t Count = ::read(SinkOf(Handle).Descriptor, Data, static_cast<std::size_t>(Size));
  if (Count < 0) SinkOf(Handle).ErrorNumber = errno;
  return Count;
}

tmsize_t TiffWrite(thandle_t Handle, void* Data, tmsize_t Size) {
  TTiffSink& Sink = SinkOf(Handle);
  const auto* Bytes = static_cast<const char*>(Data);
  tmsize_t Done = 0;
  while (Done < Size) {
    const ssize_t Count = ::write(Sink.Descriptor, Bytes + Done, static_cast<std::size_t>(Size - Done));
    if (Count < 0) {
      if (errno == EINTR) continue;
      Sink.ErrorNumber = errno;
      return -1;
    }
    Done += Count;
  }
  return Done;
}

toff_t TiffSeek(thandle_t Handle, toff_t Offset, int Whence) {
  const off_t At = ::lseek(SinkOf(Handle).Descriptor, static_cast<off_t>(Offset), Whence);
  if (At < 0) SinkOf(Handle).ErrorNumber = errno;
  return static_cast<toff_t>(At);
}

int TiffClose(thandle_t) { return 0; }  // the descriptor is the atomic file's

toff_t TiffSize(thandle_t Handle) {
  struct stat Status {};
  return ::fstat(SinkOf(Handle).Descriptor, &Status) == 0 ? static_cast<toff_t>(Status.st_size) : 0;
}

int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffError(TIFF*, void* Handle, const char*, const char* Format, va_list Arguments) {
  KeepFirstTiffError(SinkOf(Handle).Message, Format, Arguments);
  return 1;  // handled: nothing on stderr
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

void WriteGridCsv(const std::string& Path, std::span<const float> Values, int Width, int Height, int Threads) {
  CheckGrid(Values, Width, Height);
  TAtomicFile File(Path);
  // Blocks of whole rows, about 130,000 values each (about a MB of text),
  // formatted a round of Threads blocks at a time, each on a thread of its
  // own, and written in order: the text of one thread, byte for byte, with
  // no more than a round's blocks held.
  const int BlockRows = std::max(1, (1 << 17) / Width);
  const int Parallel = std::max(1, Threads);
  std::vector<std::vector<char>> Texts(static_cast<std::size_t>(Parallel));
  std::vector<std::size_t> Lengths(Texts.size());
  std::vector<std::future<void>> Others;
  for (int Round = 0; Round < Height; Round += BlockRows * Parallel) {
    const auto Format = [&](int Block) {
      const int First = Round + Block * BlockRows;
      const int Rows = std::clamp(Height - First, 0, BlockRows);
      const auto At = static_cast<std::size_t>(Block);
      Lengths[At] = FormatRows(Values, Width, First, Rows, Texts[At]);
    };
    Others.clear();
    for (int Block = 1; Block < Parallel; ++Block) Others.push_back(std::async(std::launch::async, Format, Block));
    Format(0);
    for (std::future<void>& Other : Others) Other.get();
    for (std::size_t Block = 0; Block < Texts.size(); ++Block) File.Write(Texts[Block].data(), Lengths[Block]);
  }
  File.Commit();
}

void WriteGridNpy(const std::string& Path, std::span<const float> Values, int Width, int Height) {
  CheckGrid(Values, Width, Height);
  // Magic, version 1.0, the header's length, then the header padded with
  // spaces and ended by "\n" so that the data begins at a multiple of 64.
  std::string Header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(Height) +
                       ", " + std::to_string(Width) + "), }";
  Header.append((64 - (10 + Header.size() + 1) % 64) % 64, ' ');
  Header += '\n';
  std::string Preamble = "\x93NUMPY\x01";
  Preamble += '\0';
  Preamble += static_cast<char>(Header.size() & 0xFF);
  Preamble += static_cast<char>(Header.size() >> 8);
  TAtomicFile File(Path);
  File.Write(Preamble.data(), Preamble.size());
  File.Write(Header.data(), Header.size());
  File.Write(Values.data(), Values.size_bytes());
  File.Commit();
}

void WriteGridTiff(const std::string& Path, std::span<const float> Values, int Width, int Height) {
  CheckGrid(Values, Width, Height);
  TAtomicFile File(Path);
  TTiffSink Sink;
  Sink.Descriptor = File.Descriptor();
  const TTiffOptions Options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(Options.get(), TiffError, &Sink);
  TIFFOpenOptionsSetWarningHandlerExtR(Options.get(), TiffWarning, &Sink);
  auto Fail = [&]() {
    if (Sink.ErrorNumber != 0) File.Fail(Sink.ErrorNumber);
    File.Fail(Sink.Message.empty() ? std::string("TIFF error") : Sink.Message);
  };
  TTiff Tiff(TIFFClientOpenExt(Path.c_str(), "w", &Sink, TiffRead, TiffWrite,
                                                            TiffSeek, TiffClose, TiffSize, TiffMap,
                                                            TiffUnmap, Options.get()));
  if (!Tiff) Fail();
  TIFF* T = Tiff.get();
  TIFFSetField(T, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Width));
  TIFFSetField(T, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Height));
  TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(T, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(T, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(T, 0));
  // libtiff may encode a row in place (its floating-point predictor does), so
  // it is handed a copy, never the caller's values.
  std::vector<float> Row(static_cast<std::size_t>(Width));
  for (int Y = 0; Y < Height; ++Y) {
    std::copy_n(Values.data() + static_cast<std::size_t>(Y) * Row.size(), Row.size(), Row.data());
    if (TIFFWriteScanline(T, Row.data(), static_cast<std::uint32_t>(Y), 0) != 1) Fail();
  }
  if (TIFFFlush(T) != 1) Fail();
  Tiff.reset();
  if (Sink.ErrorNumber != 0 || !Sink.Message.empty()) Fail();
  File.Commit();
}

bool IsGridExtension(const std::string& Path) { return GridKindOfPath(Path) != nullptr; }

void WriteGrid(const std::string& Path, std::span<const float> Values, int Width, int Height, int Threads) {
  const TGridKind* Kind = GridKindOfPath(Path);
  if (!Kind) {
    throw EInvalidOperation("Cannot tell the grid format of \"" + Path + "\": use " + GridExtensionsText());
  }
  Kind->Write(Path, Values, Width, Height, Threads);
}
