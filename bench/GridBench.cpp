// The whole-picture grid: decode an 8000 x 6000 bitmap, match every pixel
// against a 96-row and a 3001-row bar, write the grid as CSV, and all of it
// from the file on disk.
//
//   grid_bench FOLDER [benchmark flags]     the timings; FOLDER takes the files
//   grid_bench --write-files FOLDER         grid.bmp, colormap-96.bmp and
//                                           colormap-3001.bmp, for the tool
//                                           and the Python script, and the
//                                           8 x 8 tiny.bmp, for the tool's
//                                           own memory
//   grid_bench --write-jpegs FOLDER COUNT   COUNT 640 x 480 JPEG pictures of
//                                           the scene with its bar at BatchBar,
//                                           for the batch runs
//   grid_bench --decode FOLDER JOBS         only read and decode every picture
//                                           of FOLDER on JOBS threads, as the
//                                           tool's jobs do: the batch's floor
//   grid_bench --write-long FOLDER          long.bmp, the scene through the
//                                           65536-row bar of 876 colours with
//                                           noise (about 50,000 colours), and
//                                           colormap-65536.bmp
//   grid_bench --tables FOLDER              every picture of FOLDER through one
//                                           colour table of the 96-row bar, as a
//                                           batch's jobs share it; prints its
//                                           sizes
//   grid_bench --floor FOLDER KIND OUT      the least a whole run of grid.bmp
//                                           to KIND (npy or csv) does: read
//                                           the file, decode, match on 8
//                                           threads, write OUT (each 8 MB
//                                           handed to the disk as written)
//                                           and sync it, nothing else around
//   grid_bench --grid-once FOLDER ROWS      one whole run in a fresh process,
//                                           for its peak memory; prints sizes
//                                           (ROWS 0: no run, the baseline)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "GridScene.h"
#include "graphics/Bitmap.h"
#include "graphics/FileBytes.h"
#include "outputs/ColorMapFile.h"
#include "outputs/GridFiles.h"
#include "readings/Grid.h"
#include "readings/Matcher.h"
#include "readings/Picture.h"
#include "readings/RowTemperatures.h"
#include "scale/ColorScale.h"
#include "support/JpegWriter.h"

namespace {

// The threads a single picture's grid is matched on by the tool on a machine
// with at least this many: the jobs a one-picture run leaves idle.
constexpr int GridThreads = 8;

// A bar with its matcher, as the tool builds it from a colour map and the
// range, and the window's colour scale of the same colours for the check.
struct TBenchBar {
  int Rows = 0;
  TColorScale Scale;
  std::unique_ptr<TBarMatcher> Matcher;
};

TBenchBar MakeBar(int Rows) {
  TBenchBar Bar;
  Bar.Rows = Rows;
  Bar.Scale.ScaleColors = GridScene::Bar(Rows);
  Bar.Matcher = std::make_unique<TBarMatcher>(
      Bar.Scale.ScaleColors, RowTemperatures(Rows, {{0, GridScene::Top}, {Rows - 1, GridScene::Bottom}}),
      TMatchOptions{});
  return Bar;
}

// The grid of a picture as the tool reads it: each distinct colour matched
// once, on a table of its own.
TGrid MatchGrid(const TRaster& Picture, const TBenchBar& Bar, int Threads = 1) {
  TColorValues Values(*Bar.Matcher);
  return ReadWholeGrid(Values, Picture, Threads);
}

// The grid against the full scan of each pixel, on a sample.
bool SameAsFullScan(const TRaster& Picture, const TBenchBar& Bar, const TGrid& Grid) {
  const std::vector<double>& Temperatures = Bar.Matcher->Temperatures();
  for (int Y = 0; Y < Picture.Height(); Y += 1 + Picture.Height() / 211) {
    for (int X = 0; X < Picture.Width(); X += 1 + Picture.Width() / 197) {
      const int Row = Bar.Scale.FindNearestColor(Picture.Pixel(X, Y));
      const auto Expected = static_cast<float>(Temperatures[static_cast<std::size_t>(Row)]);
      if (Grid[static_cast<std::size_t>(Y) * Picture.Width() + X] != Expected) {
        std::fprintf(stderr, "the grid differs from the full scan at (%d, %d)\n", X, Y);
        return false;
      }
    }
  }
  return true;
}

std::string PicturePath(const std::string& Folder) { return Folder + "/grid.bmp"; }

// The tool's work on one picture file: read, decode, match, write the CSV.
std::size_t WholeRun(const std::string& Folder, const TBenchBar& Bar) {
  const TLoadedPicture Picture = LoadPicture(PicturePath(Folder));
  const TGrid Grid = MatchGrid(Picture.Raster, Bar);
  WriteGridCsv(Folder + "/whole.csv", Grid, Picture.Raster.Width(), Picture.Raster.Height());
  return static_cast<std::size_t>(Picture.Raster.Stride()) * Picture.Raster.Height();
}

bool WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(Out);
}

int WriteFiles(const std::string& Folder) {
  for (int Rows : {96, 3001}) {
    const std::vector<TColor> Colors = GridScene::Bar(Rows);
    WriteColorMapBmp(Folder + "/colormap-" + std::to_string(Rows) + ".bmp", Colors);
  }
  constexpr BenchFiles::TCase Tiny = {"tiny24", 8, 8, 24, BmpRgb};
  return WriteBytes(PicturePath(Folder), GridScene::MakePicture().Bytes) &&
                 WriteBytes(Folder + "/tiny.bmp", GridScene::MakePicture(Tiny).Bytes)
             ? 0
             : 1;
}

// Levels of noise on each channel of the long bar's scene: its neighbouring
// colours lie a level apart, so it takes this many to give the scene about
// 50,000 colours, a large camera picture's count.
constexpr int LongNoise = 12;

int WriteLong(const std::string& Folder) {
  const std::vector<TColor> Bar = GridScene::LongBar();
  WriteColorMapBmp(Folder + "/colormap-" + std::to_string(GridScene::LongRows) + ".bmp", Bar, 2);
  return WriteBytes(Folder + "/long.bmp", GridScene::MakePicture(GridScene::Picture, Bar, LongNoise).Bytes) ? 0 : 1;
}

// Each picture the scene at 640 x 480, its blobs a little elsewhere, saved
// at quality 90 as a camera's export is, with the bar drawn at the right
// (3 pixels a row, hottest at the top) on whole 16 x 16 blocks of its own, so
// that every picture's bar comes out of the encoder alike, as one camera's do.
constexpr int BatchBarX = 608, BatchBarY = 96, BatchBarWidth = 16, BatchBarRowPixels = 3;

int WriteJpegs(const std::string& Folder, int Count) {
  const std::vector<TColor> Colors = GridScene::Bar(96);
  const int BarHeight = 96 * BatchBarRowPixels;
  for (int Index = 0; Index < Count; ++Index) {
    JpegWriter::TJpegRecipe Recipe;
    Recipe.Width = 640;
    Recipe.Height = 480;
    Recipe.Quality = 90;
    Recipe.Samples.reserve(640 * 480 * 3);
    for (int Y = 0; Y < 480; ++Y) {
      for (int X = 0; X < 640; ++X) {
        const int Shifted = (X + Index * 7) % 640;
        int Row = static_cast<int>(std::lround((1.0 - GridScene::Field(Shifted, Y, 640, 480)) * 95));
        if (X >= BatchBarX && X < BatchBarX + BatchBarWidth && Y >= BatchBarY && Y < BatchBarY + BarHeight) {
          Row = (Y - BatchBarY) / BatchBarRowPixels;
        }
        const TColor Color = Colors[static_cast<std::size_t>(Row)];
        Recipe.Samples.push_back(static_cast<std::uint8_t>(RedOf(Color)));
        Recipe.Samples.push_back(static_cast<std::uint8_t>(GreenOf(Color)));
        Recipe.Samples.push_back(static_cast<std::uint8_t>(BlueOf(Color)));
      }
    }
    char Name[32];
    std::snprintf(Name, sizeof Name, "/picture-%04d.jpg", Index);
    if (!WriteBytes(Folder + Name, JpegWriter::WriteJpeg(Recipe))) return 1;
  }
  return 0;
}

std::vector<std::string> FilesOf(const std::string& Folder) {
  std::vector<std::string> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Files.push_back(Entry.path().string());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// The batch's floor: each picture read and decoded, nothing else, on Jobs
// threads taking the files in turn as the tool's jobs do. Prints seconds.
int DecodeAll(const std::string& Folder, int Jobs) {
  const std::vector<std::string> Files = FilesOf(Folder);
  const auto Start = std::chrono::steady_clock::now();
  std::atomic<std::size_t> Next{0};
  std::atomic<std::uint64_t> Pixels{0};
  std::vector<std::thread> Threads;
  for (int Job = 0; Job < Jobs; ++Job) {
    Threads.emplace_back([&] {
      for (std::size_t Index; (Index = Next++) < Files.size();) {
        const TLoadedPicture Picture = LoadPicture(Files[Index]);
        Pixels += static_cast<std::uint64_t>(Picture.Raster.Width()) * Picture.Raster.Height();
      }
    });
  }
  for (std::thread& Thread : Threads) Thread.join();
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("{\"seconds\": %.6f, \"pixels\": %llu}\n", Seconds, static_cast<unsigned long long>(Pixels.load()));
  return 0;
}

// The table's memory after the first picture and after all, with the
// distinct colours it holds, and what a job's own table in front of it holds
// for a picture like the first: 16 bytes a slot with its two counts, at
// least 4 slots a colour of the picture (it starts a picture empty when it
// holds more than 4,096).
int Tables(const std::string& Folder) {
  const TBenchBar Bar = MakeBar(96);
  TColorValues Values(*Bar.Matcher);
  std::size_t First = 0, PictureBytes = 0, FirstColors = 0;
  for (const std::string& File : FilesOf(Folder)) {
    const TLoadedPicture Picture = LoadPicture(File);
    TRegionStats Stats;
    ReadWholeGrid(Values, Picture.Raster, 1, &Stats);
    if (First == 0) {
      First = Values.Bytes();
      FirstColors = Values.DistinctColors();
      PictureBytes = static_cast<std::size_t>(Picture.Raster.Stride()) * Picture.Raster.Height();
    }
  }
  const std::size_t Colors = Values.DistinctColors();
  const std::size_t Front = 16 * std::max<std::size_t>(4096, std::bit_ceil(4 * FirstColors));
  std::printf("{\"first_colors\": %zu, \"first_bytes\": %zu, \"colors\": %zu, \"table_bytes\": %zu, "
              "\"front_bytes\": %zu, \"picture_bytes\": %zu, \"grid_bytes\": %zu}\n",
              FirstColors, First, Colors, Values.Bytes(), Front, PictureBytes, PictureBytes);
  return 0;
}

// Rows First .. Last of the grid as CSV text into Text: two decimals, exact
// (std::to_chars), each value's text kept by its bits in a small table, as
// a grid holds few distinct values.
std::size_t FloorRows(const TGrid& Grid, int Width, int First, int Last, std::unique_ptr<char[]>& Text) {
  struct TKept {
    std::uint32_t Bits = ~0u;  // a NaN's bits no grid value has
    std::uint8_t Length = 0;
    std::array<char, 23> Chars{};
  };
  std::vector<TKept> Kept(1024);
  // Room for "-ddd.dd," a value: nothing writes it before the text does.
  Text.reset(new char[static_cast<std::size_t>(Last - First) * (static_cast<std::size_t>(Width) * 8 + 1)]);
  char* At = Text.get();
  for (int Y = First; Y < Last; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const float Value = Grid[static_cast<std::size_t>(Y) * Width + X];
      if (!std::isnan(Value)) {
        const auto Bits = std::bit_cast<std::uint32_t>(Value);
        TKept& Entry = Kept[(Bits * 0x9E3779B1u) >> 22];
        if (Entry.Bits != Bits) {
          char* End = std::to_chars(Entry.Chars.data(), Entry.Chars.data() + Entry.Chars.size(), Value,
                                    std::chars_format::fixed, 2).ptr;
          Entry = {Bits, static_cast<std::uint8_t>(End - Entry.Chars.data()), Entry.Chars};
          if (Entry.Length == 5 && std::memcmp(Entry.Chars.data(), "-0.00", 5) == 0) {
            Entry.Length = 4;
            std::memcpy(Entry.Chars.data(), "0.00", 4);
          }
        }
        std::memcpy(At, Entry.Chars.data(), Entry.Length);
        At += Entry.Length;
      }
      *At++ = X + 1 < Width ? ',' : '\n';
    }
  }
  return static_cast<std::size_t>(At - Text.get());
}

// Written in pieces of 8 MB, each handed to the disk as soon as it is
// written, so that the sync at the end waits for the last piece only.
void WriteAll(int File, const char* Bytes, std::size_t Size) {
  constexpr std::size_t Piece = std::size_t{8} << 20;
  for (std::size_t Done = 0; Done < Size;) {
    const ssize_t Count = ::write(File, Bytes + Done, std::min(Piece, Size - Done));
    if (Count <= 0) std::exit(1);
    ::sync_file_range(File, static_cast<off_t>(::lseek(File, 0, SEEK_CUR) - Count), Count, SYNC_FILE_RANGE_WRITE);
    Done += static_cast<std::size_t>(Count);
  }
}

int Floor(const std::string& Folder, const std::string& Kind, const std::string& Out) {
  // Read as the tool reads a file, into memory nothing fills first.
  const TFileBytes Bytes = ReadFileBytes(PicturePath(Folder));
  TBitmap Picture;
  Picture.LoadFromBytes(Bytes);
  const TBenchBar Bar = MakeBar(96);
  const TGrid Grid = MatchGrid(Picture.Raster(), Bar, GridThreads);
  const int Width = Picture.Width(), Height = Picture.Height();
  const int File = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (File < 0) return 1;
  if (Kind == "npy") {
    const std::string Header = "\x93NUMPY\x01" + std::string(1, '\0') + "v" + std::string(1, '\0') +
                               std::string(117, ' ') + "\n";  // an NPY file's 128 bytes before its values, never read
    WriteAll(File, Header.data(), Header.size());
    WriteAll(File, reinterpret_cast<const char*>(Grid.data()), Grid.size() * sizeof(float));
  } else {
    // Bands of rows formatted on 8 threads, then written in order.
    std::vector<std::unique_ptr<char[]>> Texts(GridThreads);
    std::vector<std::size_t> Lengths(GridThreads);
    std::vector<std::thread> Threads;
    for (int Band = 0; Band < GridThreads; ++Band) {
      Threads.emplace_back([&, Band] {
        Lengths[static_cast<std::size_t>(Band)] = FloorRows(Grid, Width, Height * Band / GridThreads,
                                                            Height * (Band + 1) / GridThreads,
                                                            Texts[static_cast<std::size_t>(Band)]);
      });
    }
    for (std::thread& Thread : Threads) Thread.join();
    for (int Band = 0; Band < GridThreads; ++Band) {
      WriteAll(File, Texts[static_cast<std::size_t>(Band)].get(), Lengths[static_cast<std::size_t>(Band)]);
    }
  }
  if (::fsync(File) != 0 || ::close(File) != 0) return 1;
  return 0;
}

int GridOnce(const std::string& Folder, int Rows) {
  const std::size_t PictureBytes = Rows == 0 ? 0 : WholeRun(Folder, MakeBar(Rows));
  const std::size_t Pixels = static_cast<std::size_t>(GridScene::Picture.Width) * GridScene::Picture.Height;
  std::printf("{\"picture_bytes\": %zu, \"grid_bytes\": %zu}\n", PictureBytes, Pixels * sizeof(float));
  return 0;
}

void Register(const std::string& Folder, const BenchFiles::TFile& File, const TBitmap& Decoded,
              const std::vector<TBenchBar>& Bars, const TGrid& Grid) {
  const std::span<const std::uint8_t> Bytes(File.Bytes.data(), File.Bytes.size());
  benchmark::RegisterBenchmark("grid/decode", [Bytes](benchmark::State& State) {
    for (auto _ : State) {
      TBitmap Bitmap;
      Bitmap.LoadFromBytes(Bytes);
      benchmark::DoNotOptimize(Bitmap.Raster().Bits());
    }
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const TBenchBar& Bar : Bars) {
    for (const int Threads : {1, GridThreads}) {
      const std::string Name = "grid/match/" + std::to_string(Bar.Rows) + "/threads:" + std::to_string(Threads);
      benchmark::RegisterBenchmark(Name.c_str(), [&Decoded, &Bar, Threads](benchmark::State& State) {
        for (auto _ : State) benchmark::DoNotOptimize(MatchGrid(Decoded.Raster(), Bar, Threads).data());
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("grid/csv", [Folder, &Grid, &Decoded](benchmark::State& State) {
    for (auto _ : State) WriteGridCsv(Folder + "/grid.csv", Grid, Decoded.Width(), Decoded.Height());
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("grid/whole/96", [Folder, &Bars](benchmark::State& State) {
    for (auto _ : State) WholeRun(Folder, Bars.front());
  })->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  const std::string Mode = ArgumentCount > 1 ? Arguments[1] : "";
  if (Mode == "--write-files" && ArgumentCount == 3) return WriteFiles(Arguments[2]);
  if (Mode == "--write-jpegs" && ArgumentCount == 4) return WriteJpegs(Arguments[2], std::atoi(Arguments[3]));
  if (Mode == "--write-long" && ArgumentCount == 3) return WriteLong(Arguments[2]);
  if (Mode == "--tables" && ArgumentCount == 3) return Tables(Arguments[2]);
  if (Mode == "--decode" && ArgumentCount == 4) return DecodeAll(Arguments[2], std::atoi(Arguments[3]));
  if (Mode == "--floor" && ArgumentCount == 5) return Floor(Arguments[2], Arguments[3], Arguments[4]);
  if (Mode == "--grid-once" && ArgumentCount == 4) return GridOnce(Arguments[2], std::atoi(Arguments[3]));
  if (ArgumentCount < 2 || Mode.starts_with("--")) {
    std::fprintf(stderr, "usage: grid_bench FOLDER [benchmark flags]\n");
    return 2;
  }
  const std::string Folder = Mode;
  benchmark::Initialize(&ArgumentCount, Arguments);
  if (WriteFiles(Folder) != 0) return 1;
  const BenchFiles::TFile File = GridScene::MakePicture();
  TBitmap Decoded;
  Decoded.LoadFromBytes(File.Bytes);
  const std::vector<TBenchBar> Bars = [] {
    std::vector<TBenchBar> Made;
    Made.push_back(MakeBar(96));
    Made.push_back(MakeBar(3001));
    return Made;
  }();
  for (const TBenchBar& Bar : Bars) {
    for (const int Threads : {1, GridThreads}) {
      if (!SameAsFullScan(Decoded.Raster(), Bar, MatchGrid(Decoded.Raster(), Bar, Threads))) return 1;
    }
  }
  const TGrid Grid = MatchGrid(Decoded.Raster(), Bars.front());
  Register(Folder, File, Decoded, Bars, Grid);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
