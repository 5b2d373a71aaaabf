// The bar search and the range reading, per picture: on the built-in sample,
// on the sample enlarged to camera sizes up to 4000 x 3000, and on the real
// camera pictures the tests keep. The recogniser is started before the timing
// (once per thread, about 85 ms), as a batch pays it once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "graphics/Bitmap.h"
#include "graphics/JPEGImage.h"

namespace {

// Copies row by row through Line, so the two rasters may pad their rows differently. Four bytes a
// pixel are read, so Source must hold 32-bit pixels.
TRaster Copy(const TRaster& Source) {
  TRaster Result = TRaster::Allocate(TPixelFormat::Rgb32, Source.Width(), Source.Height());
  for (int Y = 0; Y < Source.Height(); ++Y) std::memcpy(Result.Line(Y), Source.Line(Y), static_cast<std::size_t>(Source.Width()) * 4);
  return Result;
}

// The decoder is picked by the exact, case-sensitive ending ".bmp"; every other name goes to the
// JPEG decoder. The pixels are copied out because the decoder is local and ends with the call.
TRaster Load(const std::string& Path) {
  if (Path.ends_with(".bmp")) {
    TBitmap Bitmap;
    Bitmap.LoadFromFile(Path);
    return Copy(Bitmap.Raster());
  }
  TJPEGImage Jpeg;
  Jpeg.LoadFromFile(Path);
  return Copy(Jpeg.Raster());
}

// The sample, each pixel repeated Factor times each way.
TRaster Enlarged(const TRaster& Source, int Numerator, int Denominator) {
  // Multiplying before dividing keeps fractional factors exact: 320 * 25 / 2 is 4000, while 25 / 2
  // taken first would give 12 and 3840.
  TRaster Result = TRaster::Allocate(TPixelFormat::Rgb32, Source.Width() * Numerator / Denominator,
                                     Source.Height() * Numerator / Denominator);
  for (int Y = 0; Y < Result.Height(); ++Y) {
    // Nearest source row, rounded down. At 25/2, rows 0 to 12 come from source row 0 and rows 13
    // to 24 from row 1, so repeats alternate between 13 and 12; the last row, 2999, gives 239 and
    // stays inside a 240-row source. Columns work the same way.
    const auto* From = reinterpret_cast<const std::uint32_t*>(Source.Line(Y * Denominator / Numerator));
    auto* To = reinterpret_cast<std::uint32_t*>(Result.Line(Y));
    for (int X = 0; X < Result.Width(); ++X) To[X] = From[X * Denominator / Numerator];
  }
  return Result;
}

void Find(benchmark::State& State, const TRaster* Picture) {
  for (auto _ : State) benchmark::DoNotOptimize(FindColorBar(*Picture));
  // The cast comes first so that the product is formed in double and cannot overflow an int.
  State.counters["pixels"] = static_cast<double>(Picture->Width()) * Picture->Height();
}

void FindAndRead(benchmark::State& State, const TRaster* Picture) {
  // This untimed search supplies the box and axis for every reading below; the timed searches'
  // results are discarded.
  const std::optional<TBar> Bar = FindColorBar(*Picture);
  if (!Bar) {
    State.SkipWithError("no bar");
    return;
  }
  auto Attempt = [&] {
    try {
      return ReadBarRange(*Picture, Bar->Box, Bar->Axis).Hot().Value;
    } catch (const ENoPrintedRange&) {
      return 0.0;  // failing costs as much as reading: every scale is tried
    }
  };
  // Must stay ahead of the loop, where timing starts, so that one-time setup is not counted.
  Attempt();
  for (auto _ : State) {
    benchmark::DoNotOptimize(FindColorBar(*Picture));
    benchmark::DoNotOptimize(Attempt());
  }
}

// Holding pointers keeps each raster at its address when the vector grows, so what Keep returned
// earlier stays valid for the registered benchmarks, which run later.
std::vector<std::unique_ptr<TRaster>>& Pictures() {
  static std::vector<std::unique_ptr<TRaster>> Kept;
  return Kept;
}

const TRaster* Keep(TRaster Picture) {
  Pictures().push_back(std::make_unique<TRaster>(std::move(Picture)));
  return Pictures().back().get();
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  const std::string Source = THERMAL_SOURCE_DIR;
  const TRaster* Sample = Keep(Load(Source + "/assets/SourceImage.bmp"));
  benchmark::RegisterBenchmark("barfind/find/sample-320x240", Find, Sample)->Unit(benchmark::kMillisecond);
  for (const auto& [Name, Numerator, Denominator] :
       {std::tuple{"640x480", 2, 1}, std::tuple{"1600x1200", 5, 1}, std::tuple{"4000x3000", 25, 2}}) {
    benchmark::RegisterBenchmark((std::string("barfind/find/sample-") + Name).c_str(), Find,
                                 Keep(Enlarged(*Sample, Numerator, Denominator)))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("barfind/find+read/sample-320x240", FindAndRead, Sample)->Unit(benchmark::kMillisecond);
  for (const char* File : {"flir_e60_moving_car.jpg", "flir_i7_ducks.jpg", "flir_t420_solar_halo.jpg",
                           "flir_e30bx_photovoltaic.jpg", "unit_IMG_ROI.bmp", "flir_t440_windmill_kujawy.jpg"}) {
    // One raster serves both benchmarks. It is loaded even when a benchmark filter later leaves
    // them out.
    const TRaster* Real = Keep(Load(Source + "/tests/data/realpictures/" + File));
    benchmark::RegisterBenchmark((std::string("barfind/find/") + File).c_str(), Find, Real)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("barfind/find+read/") + File).c_str(), FindAndRead, Real)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&ArgumentCount, Arguments);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
