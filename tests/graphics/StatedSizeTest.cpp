// The size each file reader finds in a header before any pixel: the size its
// decode gives, with the orientation tag the file carries; nothing where the
// header does not read, whatever the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/JPEGImage.h"
#include "graphics/PNGImage.h"
#include "graphics/TIFFImage.h"
#include "support/BmpWriter.h"
#include "support/ExifWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TiffWriter.h"

namespace {

constexpr int Width = 5, Height = 3;

// One flat colour is enough, since these tests compare sizes and never pixels.
const std::vector<TColor> Pixels(Width * Height, RGB(200, 30, 90));

std::vector<std::uint8_t> Jpeg() {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.Samples.assign(Width * Height * 3, 128);
  return JpegWriter::WriteJpeg(Recipe);
}

// Turning is only stated in the tag: Width and Height stay as stored, whatever Orientation is
// passed.
std::vector<std::uint8_t> Tiff(std::uint16_t Orientation = 0) {
  TiffWriter::TTiffRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.Samples.assign(Width * Height * 3, 128);
  Recipe.Orientation = Orientation;
  return TiffWriter::WriteTiff(Recipe);
}

// Change runs after the defaults are set and just before writing, so a case can override one
// header field while the pixels remain those of a 5 x 3 picture.
std::vector<std::uint8_t> Bmp(const std::function<void(BmpWriter::TBmpRecipe&)>& Change) {
  BmpWriter::TBmpRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.Pixels = Pixels;
  Change(Recipe);
  return BmpWriter::WriteBmp(Recipe);
}

using TNew = std::function<std::unique_ptr<TRasterGraphic>()>;
// Returns a maker and not a reader, so that one table can hold readers of different classes and
// each use gets a fresh, empty one.
template <class TKind>
TNew New() {
  return [] { return std::make_unique<TKind>(); };
}

// Stated holds width, height and, as an optional third value, the orientation. Cases without a tag
// leave the third at the type's default.
struct TCase {
  const char* Name;
  TNew Reader;
  std::vector<std::uint8_t> Bytes;
  TStatedSize Stated;
};

// Orientations 6, 7 and 8 all exchange the axes when a picture is shown upright, yet the expected
// size stays 5 x 3: the stated size is that of the stored pixels, with the turn reported beside
// it.
std::vector<TCase> ValidFiles() {
  return {
      {"a bottom-up bitmap", New<TBitmap>(), BmpWriter::WriteBmp24(Width, Height, Pixels), {Width, Height}},
      {"a top-down bitmap", New<TBitmap>(), Bmp([](auto& R) { R.TopDown = true; }), {Width, Height}},
      {"a bitmap with a core header", New<TBitmap>(), Bmp([](auto& R) { R.HeaderSize = 12; }), {Width, Height}},
      {"a PNG file", New<TPNGImage>(), PngWriter::WritePngRgb(Width, Height, Pixels), {Width, Height}},
      {"a JPEG file", New<TJPEGImage>(), Jpeg(), {Width, Height}},
      {"a JPEG file stored turned", New<TJPEGImage>(), ExifWriter::WithOrientation(Jpeg(), 6), {Width, Height, 6}},
      {"a JPEG file stored turned, big-endian Exif", New<TJPEGImage>(), ExifWriter::WithOrientation(Jpeg(), 8, true),
       {Width, Height, 8}},
      {"a TIFF file", New<TTIFFImage>(), Tiff(), {Width, Height}},
      {"a TIFF file stored turned", New<TTIFFImage>(), Tiff(7), {Width, Height, 7}},
  };
}

TEST(StatedSize, EachReaderReadsTheSizeItsDecodeGives) {
  for (const TCase& Case : ValidFiles()) {
    SCOPED_TRACE(Case.Name);
    const std::unique_ptr<TRasterGraphic> Picture = Case.Reader();
    const std::optional<TStatedSize> Stated = Picture->ReadStatedSize(Case.Bytes);
    // Must be fatal, because the optional is dereferenced on the next line.
    ASSERT_TRUE(Stated);
    EXPECT_EQ(*Stated, Case.Stated);
    // This has to come before LoadFromBytes, which fills the same object; afterwards it could no
    // longer tell whether reading the header had loaded something.
    EXPECT_TRUE(Picture->Empty()) << "reading the header loads nothing";
    Picture->LoadFromBytes(Case.Bytes);
    EXPECT_EQ(Picture->Width(), Stated->Width);
    EXPECT_EQ(Picture->Height(), Stated->Height);
  }
}

// What a header states is read without the memory its pixels would take, and
// a size the decode refuses is still the size stated.
TEST(StatedSize, ASizeTooLargeToDecodeIsReadAsStated) {
  std::vector<std::uint8_t> Huge = Jpeg();
  // Only the stated size changes; the data is still that of a 5 x 3 picture. 65000 fits the 16-bit
  // size fields of a JPEG header, so the header itself reads well.
  JpegWriter::StateSize(Huge, 65000, 65000);
  EXPECT_EQ(TJPEGImage().ReadStatedSize(Huge), (TStatedSize{65000, 65000}));
  EXPECT_THROW(TJPEGImage().LoadFromBytes(Huge), EPictureTooLarge);
  // A negative height marks a top-down bitmap, and the height is its magnitude. For INT32_MIN that
  // is 2147483648, one more than a 32-bit int holds, so the negation has to be done in a wider
  // type.
  const std::vector<std::uint8_t> Tall = Bmp([](auto& R) { R.HeightField = INT32_MIN; });
  EXPECT_EQ(TBitmap().ReadStatedSize(Tall), (TStatedSize{Width, std::int64_t{1} << 31}));
}

// Covers three kinds of failure: no bytes, another format's signature, and a bitmap header with an
// impossible field. The answer is an empty optional, not an exception, which would fail the test.
TEST(StatedSize, NothingWhereTheHeaderDoesNotRead) {
  const struct {
    const char* Name;
    TNew Reader;
    std::vector<std::uint8_t> Bytes;
  } Cases[] = {
      {"an empty bitmap file", New<TBitmap>(), {}},
      {"an empty PNG file", New<TPNGImage>(), {}},
      {"an empty JPEG file", New<TJPEGImage>(), {}},
      {"an empty TIFF file", New<TTIFFImage>(), {}},
      {"a PNG file read as a bitmap", New<TBitmap>(), PngWriter::WritePngRgb(Width, Height, Pixels)},
      {"a bitmap read as a PNG file", New<TPNGImage>(), BmpWriter::WriteBmp24(Width, Height, Pixels)},
      {"a TIFF file read as a JPEG file", New<TJPEGImage>(), Tiff()},
      {"a JPEG file read as a TIFF file", New<TTIFFImage>(), Jpeg()},
      {"a bitmap of a depth no bitmap has", New<TBitmap>(), Bmp([](auto& R) { R.BitCountField = 7; })},
      {"a bitmap of no column", New<TBitmap>(), Bmp([](auto& R) { R.WidthField = 0; })},
  };
  for (const auto& Case : Cases) EXPECT_FALSE(Case.Reader()->ReadStatedSize(Case.Bytes)) << Case.Name;
}

// Every prefix of a valid file states its whole size or none: a header cut
// short never reads as another size, nor reads past the bytes.
TEST(StatedSize, EveryPrefixStatesTheWholeSizeOrNone) {
  for (const TCase& Case : ValidFiles()) {
    SCOPED_TRACE(Case.Name);
    const std::unique_ptr<TRasterGraphic> Picture = Case.Reader();
    // Runs from no bytes to one short of the file; the whole file is covered by the test of valid
    // files above.
    for (std::size_t Length = 0; Length < Case.Bytes.size(); ++Length) {
      // A copy of its own, so that a read past it is the sanitizer's to see.
      const std::vector<std::uint8_t> Prefix(Case.Bytes.begin(),
                                             Case.Bytes.begin() + static_cast<std::ptrdiff_t>(Length));
      const std::optional<TStatedSize> Stated = Picture->ReadStatedSize(Prefix);
      // A prefix may go unanswered however long it is; only a wrong answer fails.
      if (Stated) {
        EXPECT_EQ(*Stated, Case.Stated) << Length << " bytes";
      }
    }
  }
}

}  // namespace
