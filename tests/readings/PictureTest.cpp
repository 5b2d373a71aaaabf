/*
 * Checks loading pictures from disk by file name, and reading their size without a full load. The
 * tests write small BMP, PNG and JPEG files into a temporary folder of their own and pass the path
 * to LoadPicture or ReadShownSize. They cover the choice of reader, the error each reader raises,
 * files that end early, and sizes turned by an orientation tag. LoadPicture reports failure by
 * throwing, while ReadShownSize returns an empty optional.
 */
#include "readings/Picture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "graphics/Errors.h"
#include "support/BmpWriter.h"
#include "support/ExifWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TempFolder.h"

namespace {

// Row by row from the top, three to a row: index 5 is pixel (2, 1), the bottom right corner.
const std::vector<TColor> Pixels = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9),
                                    RGB(1, 2, 3),   RGB(200, 100, 50)};

std::vector<std::uint8_t> Jpeg() {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = 3;
  Recipe.Height = 2;
  // 18 samples are three for each of the 3 x 2 pixels.
  Recipe.Samples.assign(18, 128);
  return JpegWriter::WriteJpeg(Recipe);
}

TEST(Picture, TheNamesExtensionInAnyCaseChoosesTheReader) {
  const TTempFolder Folder;
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
  };
  const TCase Cases[] = {
      {"a.bmp", BmpWriter::WriteBmp24(3, 2, Pixels)}, {"b.BMP", BmpWriter::WriteBmp24(3, 2, Pixels)},
      {"c.png", PngWriter::WritePngRgb(3, 2, Pixels)}, {"d.Png", PngWriter::WritePngRgb(3, 2, Pixels)},
      {"e.jpg", Jpeg()}, {"f.JPEG", Jpeg()},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_TRUE(IsPictureName(Case.Name));
    const TLoadedPicture Picture = LoadPicture(Folder.Write(Case.Name, Case.Bytes));
    ASSERT_EQ(Picture.Raster.Width(), 3);
    ASSERT_EQ(Picture.Raster.Height(), 2);
    EXPECT_FALSE(Picture.CutShort());
    // The JPEG files are not made from Pixels, so only their size is checked.
    if (Case.Name[0] != 'e' && Case.Name[0] != 'f') {
      EXPECT_EQ(Picture.Raster.Pixel(2, 1), Pixels[5]);
    }
  }
  // Only what follows the last dot counts: "bmp" has no dot, "a.bmp.txt" ends in another extension
  // and "a." in an empty one.
  for (const char* Other : {"a.gif", "bmp", "a.bmp.txt", "a."}) EXPECT_FALSE(IsPictureName(Other)) << Other;
}

TEST(Picture, EachReaderFailsWithItsOwnMessage) {
  const TTempFolder Folder;
  // The same bytes go under all four names, so the extension alone decides which message appears.
  // They open with a GIF signature, which none of the three readers accepts.
  const std::vector<std::uint8_t> NotAPicture = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct TCase {
    const char* Name;
    std::string Message;
  };
  const TCase Cases[] = {
      {"x.bmp", "Bitmap image is not valid"},
      {"x.jpg", "JPEG error #53"},
      {"x.png", "PNG error: Not a PNG file"},
      {"x.gif", "Unknown picture file extension (.gif)"},
  };
  for (const TCase& Case : Cases) {
    try {
      LoadPicture(Folder.Write(Case.Name, NotAPicture));
      ADD_FAILURE() << Case.Name;
    } catch (const Exception& Error) {
      // An exception of a type not derived from Exception would pass this handler and fail the
      // whole test.
      EXPECT_EQ(Error.Message(), Case.Message) << Case.Name;
    }
  }
  const std::string Missing = (Folder.Path() / "missing.png").string();
  try {
    LoadPicture(Missing);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& Error) {
    // The full path belongs to the message, so the expected text is built from it.
    EXPECT_EQ(Error.Message(), "Cannot open file \"" + Missing + "\". No such file or directory");
  }
}

TEST(Picture, ACutShortFileSaysWhichRowsItHeld) {
  const TTempFolder Folder;
  std::vector<std::uint8_t> File = BmpWriter::WriteBmp24(3, 2, Pixels);
  // A row is 3 pixels of 3 bytes, 9 in all, padded to 12 because BMP rows fill multiples of four
  // bytes. Row 1, the bottom one, stays whole, and since rows count from 0 it is described as
  // "1-1".
  File.resize(File.size() - 12);  // the top row: bottom-up, it is stored last
  const TLoadedPicture Picture = LoadPicture(Folder.Write("cut.bmp", File));
  EXPECT_TRUE(Picture.CutShort());
  EXPECT_EQ(DescribeWholeRows(Picture), "rows 1-1 of 2");
  // Another 12 bytes take the bottom row as well, leaving the headers and no pixels.
  File.resize(File.size() - 12);
  EXPECT_EQ(DescribeWholeRows(LoadPicture(Folder.Write("cut2.bmp", File))), "no row of 2");
}

// The header gives the size the decode would, turned as the decode turns it,
// by the reader the name chooses; nothing where it cannot say, and a pipe
// is not waited on.
TEST(Picture, TheShownSizeIsReadOffTheHeader) {
  const TTempFolder Folder;
  const std::vector<std::uint8_t> Png = PngWriter::WritePngRgb(3, 2, Pixels);
  // Orientation 3 is a half turn and keeps 3 x 2; orientation 6 is a quarter turn, so width and
  // height swap to 2 x 3.
  for (const auto& [Name, Bytes, Shown] : {
           std::tuple{"a.bmp", BmpWriter::WriteBmp24(3, 2, Pixels), TShownSize{3, 2}},
           std::tuple{"b.PNG", Png, TShownSize{3, 2}},
           std::tuple{"half-turned.jpg", ExifWriter::WithOrientation(Jpeg(), 3), TShownSize{3, 2}},
           std::tuple{"turned.jpeg", ExifWriter::WithOrientation(Jpeg(), 6), TShownSize{2, 3}},
       }) {
    SCOPED_TRACE(Name);
    const std::string File = Folder.Write(Name, Bytes);
    EXPECT_EQ(ReadShownSize(File), Shown);
    const TLoadedPicture Picture = LoadPicture(File);
    // Comparing with the loaded raster ties the header's answer to the real decode, not just to
    // the table above.
    EXPECT_EQ(Shown, (TShownSize{Picture.Raster.Width(), Picture.Raster.Height()}));
  }
  const std::string Pipe = (Folder.Path() / "pipe.png").string();
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the test
  // here.
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(Folder.Path() / "folder.png");
  // PNG bytes named .bmp give no size, since the name picks the reader and the contents do not
  // override it. The others are an unsupported extension, an empty file, a missing one, a folder
  // and the pipe; each must give an empty result, not an exception.
  for (const std::string& Unsaid : {Folder.Write("png.bmp", Png), Folder.Write("a.gif", Png),
                                    Folder.Write("empty.jpg", {}), (Folder.Path() / "missing.png").string(),
                                    (Folder.Path() / "folder.png").string(), Pipe}) {
    EXPECT_EQ(ReadShownSize(Unsaid), std::nullopt) << Unsaid;
  }
}

}  // namespace
