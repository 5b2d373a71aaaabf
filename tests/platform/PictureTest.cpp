/*
 * Checks how a file name's extension picks the kind of picture, and that a load either replaces
 * the picture held or throws and leaves it as it was. Each fixture test starts from a 2 x 1
 * bitmap, white then black, and failing loads are judged by whether that bitmap is still there.
 */
#include <gtest/gtest.h>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "platform/Picture.h"
#include "graphics/JPEGImage.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/TempFolder.h"

// A slash, a backslash or a colon after a stop cancels it, so /home/a.b/photo has no extension. A
// stop that opens the name does count, and the letters' case is kept.
TEST(FileNameExtension, IsTheTextAfterTheLastStopWithNoSeparatorAfterIt) {
  const struct {
    const char* FileName;
    const char* Extension;
  } Cases[] = {
      {"photo.bmp", "bmp"},
      {"PHOTO.BMP", "BMP"},
      {"archive.tar.gz", "gz"},
      {"noextension", ""},
      {"trailing.", ""},
      {"/home/a.b/photo", ""},
      {"d:\\ColorMap.bmp", "bmp"},
      {"c:\\dir.x\\photo", ""},
      {"name.x:stream", ""},
      {"/home/a.b/.hidden", "hidden"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(FileNameExtension(Case.FileName), Case.Extension) << Case.FileName;
  }
}

class PictureLoad : public ::testing::Test {
protected:
  void SetUp() override {
    Picture.LoadBitmapFromBytes(BmpWriter::WriteBmp24(2, 1, {clWhite, clBlack}));
  }
  // A failed ASSERT_NE leaves this helper only; the calling test goes on.
  void ExpectKeepsThePreviousPicture() const {
    ASSERT_NE(Picture.Bitmap(), nullptr);
    EXPECT_EQ(Picture.Width(), 2);
    EXPECT_EQ(Picture.Bitmap()->Pixel(0, 0), clWhite);
  }

  TTempFolder Folder;
  TPicture Picture;
};

TEST_F(PictureLoad, UnknownKindsNameTheirExtensionAsTyped) {
  const struct {
    const char* Name;
    const char* Message;
  } Cases[] = {
      {"notes.txt", "Unknown picture file extension (.txt)"},
      {"Notes.TxT", "Unknown picture file extension (.TxT)"},
      {"noextension", "Unknown picture file extension (.)"},
      {"a.b/photo", "Unknown picture file extension (.)"},
      {"photo.png", "Unknown picture file extension (.png)"},
  };
  for (const auto& Case : Cases) {
    // The kind is decided before the file is looked at: none of these exist.
    const std::string FileName = (Folder.Path() / Case.Name).string();
    try {
      Picture.LoadFromFile(FileName);
      ADD_FAILURE() << Case.Name << " loaded";
    } catch (const EInvalidGraphic& Error) {
      EXPECT_EQ(Error.Message(), Case.Message);
    }
    ExpectKeepsThePreviousPicture();
  }
}

TEST_F(PictureLoad, ABitmapOfAnyCaseReplacesThePicture) {
  const std::string FileName = Folder.Write("PHOTO.BMP", BmpWriter::WriteBmp24(3, 2, std::vector<TColor>(6, 0x123456)));
  Picture.LoadFromFile(FileName);
  ASSERT_NE(Picture.Bitmap(), nullptr);
  EXPECT_EQ(Picture.Width(), 3);
  EXPECT_EQ(Picture.Height(), 2);
  EXPECT_EQ(Picture.Bitmap()->Pixel(2, 1), 0x123456);
}

// Zero bytes are accepted: the load gives a bitmap of 0 x 0, not an exception or a null Bitmap().
TEST_F(PictureLoad, AnEmptyBitmapFileIsAnEmptyPicture) {
  Picture.LoadFromFile(Folder.Write("empty.bmp", {}));
  ASSERT_NE(Picture.Bitmap(), nullptr);
  EXPECT_EQ(Picture.Width(), 0);
  EXPECT_EQ(Picture.Height(), 0);
}

TEST_F(PictureLoad, AFailedLoadKeepsThePreviousPicture) {
  EXPECT_THROW(Picture.LoadFromFile(Folder.Write("bad.bmp", {'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
               EInvalidGraphic);
  ExpectKeepsThePreviousPicture();
  // The bmp extension is a known kind, so this load gets as far as opening the file, unlike the
  // unknown kinds above.
  EXPECT_THROW(Picture.LoadFromFile((Folder.Path() / "missing.bmp").string()), EFOpenError);
  ExpectKeepsThePreviousPicture();
}

TEST_F(PictureLoad, JpegNamesGiveAJpegPictureAndItsDecoderErrors) {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = 9;
  Recipe.Height = 5;
  Recipe.Samples.assign(9 * 5 * 3, 128);
  const std::vector<std::uint8_t> File = JpegWriter::WriteJpeg(Recipe);
  for (const char* Name : {"photo.jpg", "photo.JPEG"}) {
    Picture.LoadFromFile(Folder.Write(Name, File));
    EXPECT_NE(dynamic_cast<const TJPEGImage*>(Picture.Graphic()), nullptr) << Name;
    EXPECT_EQ(Picture.Bitmap(), nullptr) << Name;
    EXPECT_EQ(Picture.Width(), 9);
    EXPECT_EQ(Picture.Height(), 5);
  }
  // The loop left a JPEG in Picture, so the bitmap that the last check looks for has to be put
  // back.
  Picture.LoadBitmapFromBytes(BmpWriter::WriteBmp24(2, 1, {clWhite, clBlack}));
  try {
    Picture.LoadFromFile(Folder.Write("broken.jpg", {0xFF, 0xD8, 0xFF, 0xD9}));
    FAIL() << "a broken JPEG loaded";
  } catch (const EInvalidGraphic& Error) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the error number open.
    EXPECT_EQ(Error.Message().rfind("JPEG error #", 0), 0u) << Error.Message();
  }
  ExpectKeepsThePreviousPicture();
}
