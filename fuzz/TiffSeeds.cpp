/*
 * Builds, in memory, the named inputs for two fuzz targets and returns them as maps from seed name
 * to bytes. Well-formed TIFF files start as a recipe, which a small callback adjusts before it is
 * encoded. Those the encoder would not suit are assembled from hand-made directories, with tags
 * overridden or bytes cut off. The orientation seeds put Exif segments into one plain JPEG
 * picture. Sample values come from fixed arithmetic, not a random source.
 */
#include "TiffSeeds.h"

#include <functional>

#include "support/ExifWriter.h"
#include "support/JpegWriter.h"
#include "support/TiffWriter.h"

namespace TiffSeeds {

namespace {

using TBytes = std::vector<std::uint8_t>;
using namespace TiffWriter;

// Change runs last, after Samples and ColorMap are filled for 9 x 7 pixels. A callback that alters
// the size, depth or sample count must therefore refill Samples itself.
TTiffRecipe Recipe(std::uint16_t Photometric, std::uint16_t Bits, std::uint16_t Samples,
                   const std::function<void(TTiffRecipe&)>& Change = {}) {
  TTiffRecipe R;
  // Nine pixels at 1 bit end a row partway through its second byte, so row padding is exercised.
  R.Width = 9;
  R.Height = 7;
  R.Photometric = Photometric;
  R.BitsPerSample = Bits;
  R.SamplesPerPixel = Samples;
  if (Samples == 2 || Samples == 4) R.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
  // The unsigned product wraps, and the remainder keeps each value within Bits, so it is also a
  // valid palette index. At 8 bits, I = 1 gives 5184444 % 256 = 188.
  for (std::uint32_t I = 0; I < R.Width * R.Height * Samples; ++I)
    R.Samples.push_back((I * 2654435761u >> 9) % (1u << Bits));
  if (Photometric == PHOTOMETRIC_PALETTE) {
    const int Entries = 1 << Bits;
    // Multiplying by 257 repeats an 8-bit value in both bytes of the 16-bit entry: I = 1 gives 97
    // * 257 = 0x6161.
    for (int I = 0; I < 3 * Entries; ++I) R.ColorMap.push_back(static_cast<std::uint16_t>((I * 97 % 256) * 257));
  }
  if (Change) Change(R);
  return R;
}

}  // namespace

TSeeds TiffSeeds() {
  TSeeds Seeds;
  const auto Add = [&](const std::string& Name, const TTiffRecipe& R) { Seeds[Name + ".tif"] = WriteTiff(R); };
  Add("rgb8", Recipe(PHOTOMETRIC_RGB, 8, 3));
  Add("rgb16", Recipe(PHOTOMETRIC_RGB, 16, 3));
  Add("rgba8", Recipe(PHOTOMETRIC_RGB, 8, 4));
  Add("rgba16-planes", Recipe(PHOTOMETRIC_RGB, 16, 4, [](TTiffRecipe& R) { R.Planar = PLANARCONFIG_SEPARATE; }));
  for (const std::uint16_t Bits : {1, 2, 4, 8, 16}) {
    Add("grey" + std::to_string(Bits), Recipe(PHOTOMETRIC_MINISBLACK, Bits, 1));
  }
  Add("grey-alpha8", Recipe(PHOTOMETRIC_MINISBLACK, 8, 2));
  Add("white-is-zero1", Recipe(PHOTOMETRIC_MINISWHITE, 1, 1));
  for (const std::uint16_t Bits : {1, 4, 8}) {
    Add("palette" + std::to_string(Bits), Recipe(PHOTOMETRIC_PALETTE, Bits, 1));
  }
  // One 16 x 16 tile is larger than the 9 x 7 picture, so the reader has to crop it.
  Add("rgb8-tiles", Recipe(PHOTOMETRIC_RGB, 8, 3, [](TTiffRecipe& R) { R.TileWidth = R.TileLength = 16; }));
  Add("grey16-tiles-big-endian", Recipe(PHOTOMETRIC_MINISBLACK, 16, 1, [](TTiffRecipe& R) {
        R.TileWidth = R.TileLength = 16;
        R.BigEndian = true;
      }));
  // Seven rows in strips of two make four strips, the last holding a single row.
  Add("rgb8-strips-of-2", Recipe(PHOTOMETRIC_RGB, 8, 3, [](TTiffRecipe& R) { R.RowsPerStrip = 2; }));
  Add("rgb8-bigtiff", Recipe(PHOTOMETRIC_RGB, 8, 3, [](TTiffRecipe& R) { R.BigTiff = true; }));
  Add("rgb8-turned", Recipe(PHOTOMETRIC_RGB, 8, 3, [](TTiffRecipe& R) { R.Orientation = ORIENTATION_RIGHTTOP; }));
  const struct {
    const char* Name;
    std::uint16_t Compression;
    std::uint16_t Predictor;
  } Compressions[] = {
      {"lzw", COMPRESSION_LZW, 0},           {"lzw-predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
      {"packbits", COMPRESSION_PACKBITS, 0}, {"deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
      {"lzma", COMPRESSION_LZMA, 0},         {"zstd", COMPRESSION_ZSTD, 0},
      {"lerc", COMPRESSION_LERC, 0},
  };
  for (const auto& C : Compressions) {
    Add(std::string("rgb16-") + C.Name,
        Recipe(PHOTOMETRIC_RGB, C.Compression == COMPRESSION_LERC ? 8 : 16, 3, [&](TTiffRecipe& R) {
          R.Compression = C.Compression;
          R.Predictor = C.Predictor;
        }));
  }
  Add("rgb8-webp", Recipe(PHOTOMETRIC_RGB, 8, 3, [](TTiffRecipe& R) {
        R.Compression = COMPRESSION_WEBP;
        R.WebpLossless = true;
      }));
  Add("ycbcr-jpeg", Recipe(PHOTOMETRIC_YCBCR, 8, 3, [](TTiffRecipe& R) {
        R.Width = R.Height = 16;
        // The new size needs 768 samples in place of the 189 that Recipe made.
        R.Samples.assign(16 * 16 * 3, 90);
        R.Compression = COMPRESSION_JPEG;
      }));
  Add("grey-jpeg", Recipe(PHOTOMETRIC_MINISBLACK, 8, 1, [](TTiffRecipe& R) { R.Compression = COMPRESSION_JPEG; }));
  Add("ccitt-g3", Recipe(PHOTOMETRIC_MINISWHITE, 1, 1, [](TTiffRecipe& R) { R.Compression = COMPRESSION_CCITTFAX3; }));
  Add("ccitt-g4", Recipe(PHOTOMETRIC_MINISWHITE, 1, 1, [](TTiffRecipe& R) { R.Compression = COMPRESSION_CCITTFAX4; }));

  // By hand: the directory first, so that a cut copy keeps it.
  const TBytes Grey(9 * 7, 77);
  const TBytes Strips = HandMadeGreyInStrips(9, 7, 2, Grey);
  Seeds["strips-directory-first.tif"] = Strips;
  // The 63 pixel bytes alone guarantee that there are 20 to drop.
  Seeds["cut-in-strips.tif"] = TBytes(Strips.begin(), Strips.end() - 20);
  Seeds["cut-in-header.tif"] = TBytes(Strips.begin(), Strips.begin() + 12);
  Seeds["empty.tif"] = {};
  Seeds["large-without-pixels.tif"] = HandMadeGrey(16000, 16000, {1, 2, 3});
  // 100000 x 100000 is 10^10 pixels, more than 32 bits can count, while the strip states just 3
  // bytes.
  Seeds["over-the-cap.tif"] = HandMadeGrey(100000, 100000, {1, 2, 3}, {{TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {3}}});
  Seeds["float-samples.tif"] = HandMadeGrey(
      2, 2, TBytes(16, 0), {{TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {32}}, {TIFFTAG_SAMPLEFORMAT, TIFF_SHORT, {3}}});
  Seeds["cmyk.tif"] = HandMadeGrey(
      2, 2, TBytes(16, 0),
      {{TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {4}}, {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_SEPARATED}}});
  // All ones reads as 9-bit code 511, which no LZW table holds at the start.
  Seeds["corrupt-lzw.tif"] =
      HandMadeGrey(4, 2, TBytes(8, 0xFF), {{TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_LZW}}});
  return Seeds;
}

TSeeds OrientationSeeds() {
  using namespace ExifWriter;
  JpegWriter::TJpegRecipe Picture;
  // The sides differ, so a quarter turn shows in the picture's size.
  Picture.Width = 8;
  Picture.Height = 5;
  Picture.Samples.assign(8 * 5 * 3, 100);
  const TBytes Jpeg = JpegWriter::WriteJpeg(Picture);
  TSeeds Seeds;
  for (std::uint16_t Orientation = 1; Orientation <= 8; ++Orientation) {
    const std::string Value = std::to_string(Orientation);
    Seeds["jpeg-" + Value + "-little-endian"] = WithOrientation(Jpeg, Orientation, false);
    Seeds["jpeg-" + Value + "-big-endian"] = WithOrientation(Jpeg, Orientation, true);
  }
  Seeds["tiff-structure-6"] = TiffStructure(Oriented(6));
  Seeds["tiff-structure-big-endian-8"] = TiffStructure(Oriented(8, true));
  TExifRecipe Odd = Oriented(6);
  // Only 16 below 2^32, so a 32-bit sum of this offset and a small length wraps round.
  Odd.DirectoryOffset = 0xFFFFFFF0u;
  Seeds["directory-out-of-bounds"] = Inserted(Jpeg, Segment(TiffStructure(Odd)));
  // Starts afresh so that the bad offset does not hide the bad count. At 12 bytes each, 65535
  // entries exceed what a JPEG segment can hold.
  Odd = Oriented(6);
  Odd.StatedCount = 0xFFFF;
  Seeds["too-many-entries"] = Inserted(Jpeg, Segment(TiffStructure(Odd)));
  Seeds["no-exif"] = Jpeg;
  Seeds["empty"] = {};
  return Seeds;
}

}  // namespace TiffSeeds
