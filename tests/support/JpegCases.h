#pragma once

// The JPEG files the decoder refuses, each with its error, and the pictures
// they are made from. The JPEG tests run every row; the fuzz seed generator
// writes every row out beside its valid pictures.

#include <jerror.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FileCase.h"
#include "support/JpegWriter.h"

namespace JpegCases {

using JpegWriter::TJpegRecipe;

// ---- The picture the JPEG tests check cell by cell --------------------------

// Eight colours as RGB, in two rows of four.
inline const std::vector<std::vector<std::uint8_t>> RgbCells = {
    {255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
    {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

inline TJpegRecipe ColorRecipe(bool Progressive = false, int LumaSampling = 2) {
  TJpegRecipe Recipe;
  Recipe.Width = 64;
  Recipe.Height = 32;
  Recipe.Samples = JpegWriter::Cells(64, 32, 4, 2, RgbCells);
  Recipe.Progressive = Progressive;
  Recipe.LumaSampling = LumaSampling;
  return Recipe;
}

// ---- The seeds' pictures: a ramp in every channel ---------------------------

inline TJpegRecipe JpegPicture(int Width, int Height, J_COLOR_SPACE Space) {
  TJpegRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.InputSpace = Space;
  const int Components = JpegWriter::ComponentsOf(Space);
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      for (int C = 0; C < Components; ++C) {
        Recipe.Samples.push_back(static_cast<std::uint8_t>(X * 13 + Y * 7 + C * 80));
      }
    }
  }
  return Recipe;
}

// The seeds' baseline picture, 16 x 16 at 4:2:0.
inline std::vector<std::uint8_t> Baseline() {
  return JpegWriter::WriteJpeg(JpegPicture(16, 16, JCS_RGB));
}

// ---- The refused files ------------------------------------------------------

// Where marker Code first stands in File; the cases are cut and changed there.
inline std::size_t MarkerAt(const std::vector<std::uint8_t>& File, std::uint8_t Code) {
  const std::size_t At = JpegWriter::FindMarker(File, Code);
  if (At == std::string::npos) throw std::logic_error("the compressor wrote no such marker");
  return At;
}

inline std::vector<TFileCase> Refused() {
  using namespace JpegWriter;
  using Expected::JpegError;
  const std::vector<std::uint8_t> Good = WriteJpeg(ColorRecipe());
  const std::vector<std::uint8_t> Seed = Baseline();

  std::vector<std::uint8_t> NoSoi = Good;
  NoSoi[0] = 0x00;
  std::vector<std::uint8_t> ZeroWidth = Seed;
  StateSize(ZeroWidth, 0, 16);
  std::vector<std::uint8_t> OverTheCap = Seed;
  StateSize(OverTheCap, 30000, 30000);
  std::vector<std::uint8_t> OverTheDecoderLimit = Seed;
  StateSize(OverTheDecoderLimit, 65535, 65535);

  // A progressive file whose first scan is repeated past any encoder's count.
  std::vector<std::uint8_t> ManyScans = WriteJpeg(ColorRecipe(true));
  const std::size_t ProgressiveScan = MarkerAt(ManyScans, 0xDA);
  const std::vector<std::uint8_t> Scan = ScanAt(ManyScans, ProgressiveScan);
  for (int Copy = 0; Copy < 120; ++Copy) {
    ManyScans.insert(ManyScans.begin() + static_cast<std::ptrdiff_t>(ProgressiveScan), Scan.begin(),
                     Scan.end());
  }

  return {
      {"Empty", {}, JpegError(JERR_INPUT_EMPTY)},
      {"NoStartOfImageMarker", NoSoi, JpegError(JERR_NO_SOI)},
      {"ABitmapHeader", BytesOf({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       JpegError(JERR_NO_SOI)},
      {"CutAfterTheStartOfImageMarker", Cut(Seed, 2), JpegError(JERR_NO_IMAGE)},
      {"GarbageAfterTheStartOfImageMarker", BytesOf({0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8}),
       JpegError(JERR_NO_IMAGE)},
      {"AMarkerNoJpegHasAfterStartOfImage", BytesOf({0xFF, 0xD8, 0xFF, 0x02, 0, 4, 0, 0}),
       JpegError(JERR_UNKNOWN_MARKER)},
      {"CutBeforeTheFrameHeader", Cut(Good, MarkerAt(Good, 0xC0)), JpegError(JERR_NO_IMAGE)},
      {"CutAfterTheHeaderBeforeTheFirstScan", Cut(Seed, MarkerAt(Seed, 0xDA)),
       JpegError(JERR_SOF_NO_SOS)},
      {"AFrameOfWidthZero", ZeroWidth, JpegError(JERR_EMPTY_IMAGE)},
      {"OverThePixelCap", OverTheCap, Expected::OutOfMemory},
      {"OverTheDecodersLimit", OverTheDecoderLimit, JpegError(JERR_IMAGE_TOO_BIG)},
      {"TooManyProgressiveScans", ManyScans, JpegError(JERR_BAD_PROGRESSION)},
  };
}

}  // namespace JpegCases
