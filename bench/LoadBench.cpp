// Picture load: our bitmap reader beside Qt's and stb_image's, and two floors,
// all from the same bytes in memory in one run.
//
//   load_bench [benchmark flags]           the timings
//   load_bench --load-once READER CASE     one load in a fresh process, for
//                                          its peak memory; prints the sizes
//   load_bench --write-files FOLDER        the files, for readers outside
//
// Readers: ours, qt, stb, memcpy, convert, and none (make the file only).

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <QByteArrayView>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "BenchFiles.h"
#include "graphics/Bitmap.h"

namespace {

using BenchFiles::TCase;
using BenchFiles::TFile;

// ---- the floors ----

// The least any reader does: the stored bytes copied once into fresh memory.
std::uint8_t* CopyFloor(const TFile& File) {
  auto* Copy = static_cast<std::uint8_t*>(std::malloc(File.PixelBytes()));
  std::memcpy(Copy, File.Pixels(), File.PixelBytes());
  return Copy;
}

// RLE decoded by a plain loop over trusted data, straight to 32-bit pixels.
void ConvertRleFloor(const TFile& File, std::uint32_t* Out) {
  const TCase& Case = File.Case;
  const bool Four = Case.BitCount == 4;
  const std::uint8_t* In = File.Pixels();
  int Stored = 0, X = 0;
  std::uint32_t* Row = Out + static_cast<std::size_t>(Case.Height - 1) * Case.Width;
  for (;;) {
    const int Count = *In++, Value = *In++;
    if (Count != 0) {
      for (int I = 0; I < Count; ++I) {
        Row[X + I] = File.Palette[Four ? (I % 2 == 0 ? Value >> 4 : Value & 15) : Value];
      }
      X += Count;
    } else if (Value == 0) {
      ++Stored;
      X = 0;
      Row = Out + static_cast<std::size_t>(Case.Height - 1 - Stored) * Case.Width;
    } else if (Value == 1) {
      return;
    } else {
      for (int I = 0; I < Value; ++I) {
        Row[X + I] = File.Palette[Four ? (In[I / 2] >> (I % 2 == 0 ? 4 : 0) & 15) : In[I]];
      }
      const int Bytes = Four ? (Value + 1) / 2 : Value;
      In += Bytes + Bytes % 2;
      X += Value;
    }
  }
}

// A plain loop per format, turning the stored pixels into a freshly allocated
// (and so untouched) 32-bit buffer, top row first.
std::uint32_t* ConvertFloor(const TFile& File) {
  const TCase& Case = File.Case;
  const std::size_t Width = static_cast<std::size_t>(Case.Width);
  auto* Out = static_cast<std::uint32_t*>(std::malloc(Width * Case.Height * 4));
  if (Case.Compression == BmpRle8 || Case.Compression == BmpRle4) {
    ConvertRleFloor(File, Out);
    return Out;
  }
  const std::size_t Stride = BenchFiles::StoredStride(Case);
  for (int Stored = 0; Stored < Case.Height; ++Stored) {
    const std::uint8_t* S = File.Pixels() + Stride * Stored;
    std::uint32_t* D = Out + Width * (Case.Height - 1 - Stored);
    switch (Case.BitCount) {
      case 8:
        for (std::size_t X = 0; X < Width; ++X) D[X] = File.Palette[S[X]];
        break;
      case 16:
        for (std::size_t X = 0; X < Width; ++X) {
          const std::uint32_t P = S[2 * X] | S[2 * X + 1] << 8;
          const std::uint32_t R = P >> 11, G = P >> 5 & 63, B = P & 31;
          D[X] = 0xFF000000u | (R << 3 | R >> 2) << 16 | (G << 2 | G >> 4) << 8 | (B << 3 | B >> 2);
        }
        break;
      case 24:
        for (std::size_t X = 0; X < Width; ++X) {
          D[X] = 0xFF000000u | std::uint32_t{S[3 * X + 2]} << 16 |
                 std::uint32_t{S[3 * X + 1]} << 8 | S[3 * X];
        }
        break;
      default:
        for (std::size_t X = 0; X < Width; ++X) {
          std::uint32_t P;
          std::memcpy(&P, S + 4 * X, 4);
          D[X] = P | 0xFF000000u;
        }
        break;
    }
  }
  return Out;
}

// ---- the readers ----

std::span<const std::uint8_t> Span(const TFile& File) { return {File.Bytes.data(), File.Bytes.size()}; }

QImage LoadQt(const TFile& File) {
  return QImage::fromData(QByteArrayView(File.Bytes.data(), static_cast<qsizetype>(File.Bytes.size())),
                          "BMP");
}

stbi_uc* LoadStb(const TFile& File, int& Width, int& Height) {
  int Channels = 0;
  return stbi_load_from_memory(File.Bytes.data(), static_cast<int>(File.Bytes.size()), &Width,
                               &Height, &Channels, 4);
}

// One load by the named reader; the size of the picture it leaves, 0 when it
// refuses the file.
std::size_t LoadOnce(const std::string& Reader, const TFile& File) {
  const TCase& Case = File.Case;
  const std::size_t Pixels = static_cast<std::size_t>(Case.Width) * Case.Height;
  if (Reader == "ours") {
    TBitmap Bitmap;
    Bitmap.LoadFromBytes(Span(File));
    benchmark::DoNotOptimize(Bitmap.Raster().Bits());
    return static_cast<std::size_t>(Bitmap.Raster().Stride()) * Bitmap.Height();
  }
  if (Reader == "qt") {
    const QImage Image = LoadQt(File);
    benchmark::DoNotOptimize(Image.constBits());
    return static_cast<std::size_t>(Image.sizeInBytes());
  }
  if (Reader == "stb") {
    int Width = 0, Height = 0;
    stbi_uc* Image = LoadStb(File, Width, Height);
    benchmark::DoNotOptimize(Image);
    stbi_image_free(Image);
    return Image ? static_cast<std::size_t>(Width) * Height * 4 : 0;
  }
  if (Reader == "memcpy") {
    std::uint8_t* Copy = CopyFloor(File);
    benchmark::DoNotOptimize(Copy);
    std::free(Copy);
    return File.PixelBytes();
  }
  if (Reader == "convert") {
    std::uint32_t* Out = ConvertFloor(File);
    benchmark::DoNotOptimize(Out);
    benchmark::ClobberMemory();
    std::free(Out);
    return Pixels * 4;
  }
  return 0;  // none
}

// ---- a check that every reader reads the same picture ----

std::uint32_t OursAt(const TBitmap& Bitmap, int X, int Y) {
  const TColor Color = Bitmap.Pixel(X, Y);
  return 0xFF000000u | static_cast<std::uint32_t>(RedOf(Color)) << 16 |
         static_cast<std::uint32_t>(GreenOf(Color)) << 8 | static_cast<std::uint32_t>(BlueOf(Color));
}

bool Close(std::uint32_t A, std::uint32_t B, int Slack) {
  for (int Shift = 0; Shift < 32; Shift += 8) {
    if (std::abs(static_cast<int>(A >> Shift & 0xFF) - static_cast<int>(B >> Shift & 0xFF)) > Slack) {
      return false;
    }
  }
  return true;
}

// Bit-field channels may be widened by rounding or by replicating bits, one
// step apart; Qt shifts them left without filling the low bits.
bool SamePicture(const TFile& File) {
  const TCase& Case = File.Case;
  TBitmap Ours;
  Ours.LoadFromBytes(Span(File));
  const QImage Qt = LoadQt(File);
  std::uint32_t* Floor = ConvertFloor(File);
  int StbWidth = 0, StbHeight = 0;
  stbi_uc* Stb = LoadStb(File, StbWidth, StbHeight);
  const bool Fields = Case.BitCount == 16;
  bool Same = Ours.Width() == Case.Width && Ours.Height() == Case.Height &&
              Qt.width() == Case.Width && Qt.height() == Case.Height;
  for (int Y = 0; Same && Y < Case.Height; Y += 1 + Case.Height / 97) {
    for (int X = 0; Same && X < Case.Width; X += 1 + Case.Width / 89) {
      const std::uint32_t Mine = OursAt(Ours, X, Y);
      const std::uint32_t Expected = Floor[static_cast<std::size_t>(Y) * Case.Width + X];
      std::uint32_t FromStb = Mine;
      if (Stb) {
        const stbi_uc* P = Stb + (static_cast<std::size_t>(Y) * StbWidth + X) * 4;
        FromStb = 0xFF000000u | std::uint32_t{P[0]} << 16 | std::uint32_t{P[1]} << 8 | P[2];
      }
      Same = Close(Mine, Expected, Fields ? 1 : 0) && Close(Mine, FromStb, Fields ? 1 : 0) &&
             Close(Mine, Qt.pixel(X, Y), Fields ? 7 : 0);
      if (!Same) {
        std::fprintf(stderr, "%s: readers differ at (%d, %d): ours %08x, floor %08x, Qt %08x, stb %08x\n",
                     Case.Name, X, Y, Mine, Expected, Qt.pixel(X, Y), FromStb);
      }
    }
  }
  stbi_image_free(Stb);
  std::free(Floor);
  return Same;
}

// ---- the modes ----

void RegisterLoads(const std::map<std::string, TFile>& Files) {
  for (const TCase& Case : BenchFiles::Cases) {
    const TFile& File = Files.at(Case.Name);
    for (const char* Reader : {"memcpy", "convert", "ours", "qt", "stb"}) {
      const std::string Name = std::string("load/") + Case.Name + "/" + Reader;
      benchmark::RegisterBenchmark(Name.c_str(), [&File, Reader](benchmark::State& State) {
        if (LoadOnce(Reader, File) == 0) {
          State.SkipWithError("refuses the file");
          return;
        }
        for (auto _ : State) LoadOnce(Reader, File);
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

int WriteFiles(const std::string& Folder) {
  for (const TCase& Case : BenchFiles::Cases) {
    const TFile File = BenchFiles::MakeFile(Case);
    std::ofstream Out(Folder + "/" + Case.Name + ".bmp", std::ios::binary);
    Out.write(reinterpret_cast<const char*>(File.Bytes.data()),
              static_cast<std::streamsize>(File.Bytes.size()));
    if (!Out) return 1;
  }
  return 0;
}

int LoadInOwnProcess(const std::string& Reader, const std::string& CaseName) {
  const TCase* Case = BenchFiles::FindCase(CaseName);
  if (!Case) return 2;
  const TFile File = BenchFiles::MakeFile(*Case);
  const std::size_t PictureBytes = LoadOnce(Reader, File);
  std::printf("{\"file_bytes\": %zu, \"picture_bytes\": %zu}\n", File.Bytes.size(), PictureBytes);
  return 0;
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  // A 48-megapixel picture is far above the reader's default limit of 128 MB.
  QImageReader::setAllocationLimit(0);
  const std::string Mode = ArgumentCount > 1 ? Arguments[1] : "";
  if (Mode == "--load-once" && ArgumentCount == 4) return LoadInOwnProcess(Arguments[2], Arguments[3]);
  if (Mode == "--write-files" && ArgumentCount == 3) return WriteFiles(Arguments[2]);

  benchmark::Initialize(&ArgumentCount, Arguments);
  std::map<std::string, TFile> Files;
  bool Same = true;
  for (const TCase& Case : BenchFiles::Cases) {
    TFile& File = Files[Case.Name] = BenchFiles::MakeFile(Case);
    Same = SamePicture(File) && Same;
  }
  if (!Same) return 1;
  RegisterLoads(Files);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
