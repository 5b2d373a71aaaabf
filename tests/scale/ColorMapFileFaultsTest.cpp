// Faults around the colour-map file: each gives its message, leaves an empty
// ColorMap, ScaleColors and the temperatures as they were, and no descriptor
// open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "scale/ColorScale.h"
#include "support/BmpWriter.h"
#include "support/FileFaults.h"
#include "support/TempFolder.h"

namespace {

using FileFaults::OpenDescriptors;
using FileFaults::OpenError;

// A 2 x 4 map whose column 1 runs from white to black.
const std::vector<TColor> MapPixels = {0, clWhite, 0, 0xAAAAAA, 0, 0x555555, 0, clBlack};
// Pixels run row by row from the top, so column 1 of row R is MapPixels[2 * R + 1]: entries 1, 3,
// 5 and 7.
const std::vector<TColor> MapColumn = {clWhite, 0xAAAAAA, 0x555555, clBlack};

std::vector<std::uint8_t> MapFile() { return BmpWriter::WriteBmp24(2, 4, MapPixels); }

// Each test starts from a scale that already holds Earlier and the range 24 to 37, so a failed
// load can be told from one that overwrote something. LoadFailure runs the load, and one of the
// two Expect methods then checks the state it left.
class ColorMapFileFaults : public testing::Test {
protected:
  ColorMapFileFaults() {
    Scale.MinTemperature = 24;
    Scale.MaxTemperature = 37;
    Scale.ScaleColors = Earlier;
  }

  // The message of the failure the load ends in, or "" when it loads.
  std::string LoadFailure(const std::string& FileName) {
    // Only Exception and its descendants become a message; anything else thrown escapes and fails
    // the test.
    try {
      Scale.LoadColorScale(FileName);
    } catch (const Exception& Error) {
      return Error.Message();
    }
    return "";
  }

  void ExpectAFailedLoad() const {
    // A failed load still has to leave a ColorMap object, an empty one; the lines below
    // dereference it.
    ASSERT_NE(Scale.ColorMap, nullptr);
    EXPECT_EQ(Scale.ColorMap->Width(), 0);
    EXPECT_EQ(Scale.ColorMap->Height(), 0);
    EXPECT_EQ(Scale.ScaleColors, Earlier);
    EXPECT_EQ(Scale.MinTemperature, 24);
    EXPECT_EQ(Scale.MaxTemperature, 37);
  }

  void ExpectTheMap() const {
    ASSERT_NE(Scale.ColorMap, nullptr);
    EXPECT_EQ(Scale.ColorMap->Width(), 2);
    EXPECT_EQ(Scale.ScaleColors, MapColumn);
  }

  // One colour that MapColumn does not contain, so the kept scale cannot be mistaken for a loaded
  // one.
  const std::vector<TColor> Earlier = {0x123456};
  TTempFolder Folder;
  TColorScale Scale;
};

TEST_F(ColorMapFileFaults, AMapThatVanishesBeforeTheLoadNamesItsPath) {
  const std::string Path = Folder.Write("ColorMap.bmp", MapFile());
  std::filesystem::remove(Path);
  EXPECT_EQ(LoadFailure(Path), OpenError(Path, "No such file or directory"));
  ExpectAFailedLoad();
}

TEST_F(ColorMapFileFaults, AFolderIsNoMap) {
  // A backslash is an ordinary character in a POSIX name, so this makes a single folder inside the
  // temporary one.
  const std::filesystem::path Path = Folder.Path() / "d:\\ColorMap.bmp";
  std::filesystem::create_directory(Path);
  EXPECT_EQ(LoadFailure(Path.string()), OpenError(Path, "Is a directory"));
  ExpectAFailedLoad();
}

TEST_F(ColorMapFileFaults, AMapWithoutReadPermissionIsRefusedByTheSystem) {
  const std::string Path = Folder.Write("ColorMap.bmp", MapFile());
  // Root passes over permission bits, so under root the file stays 0600 and the load runs without
  // root's rights; any other user loses access to the file through mode 0.
  ASSERT_EQ(::chmod(Path.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  // Search permission for others lets another user reach the file, so the refusal comes from the
  // file's own mode and not from the folder.
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
  const FileFaults::TUnprivileged Run = FileFaults::RunUnprivileged([&] {
    const std::string Message = LoadFailure(Path);
    // The state is folded into the returned text because Run.Result is what gets compared
    // afterwards.
    const bool Kept =
        Scale.ColorMap && Scale.ColorMap->Height() == 0 && Scale.ScaleColors == Earlier;
    return Message + (Kept ? "|kept" : "|lost");
  });
  if (!Run.Ran) GTEST_SKIP() << Run.SkipReason;
  EXPECT_EQ(Run.Result, OpenError(Path, "Permission denied") + "|kept");
}

TEST_F(ColorMapFileFaults, APathOutsideAsciiLoadsAndIsNamedAsTyped) {
  std::filesystem::create_directory(Folder.Path() / "Farbskalen");
  const std::string Path = Folder.Write("Farbskalen/W\u00e4rme \u2713.bmp", MapFile());
  EXPECT_EQ(LoadFailure(Path), "");
  ExpectTheMap();

  TColorScale Other;
  Other.ScaleColors = Earlier;
  const std::string Missing = (Folder.Path() / "Farbskalen/K\u00e4lte \u2717.bmp").string();
  // Catching EFOpenError here checks the type as well, which LoadFailure would hide.
  try {
    Other.LoadColorScale(Missing);
    ADD_FAILURE() << "a missing map loaded";
  } catch (const EFOpenError& Error) {
    EXPECT_EQ(Error.Message(), OpenError(Missing, "No such file or directory"));
  }
  EXPECT_EQ(Other.ScaleColors, Earlier);
}

TEST_F(ColorMapFileFaults, AMapThatGrowsWhileItIsReadIsReadToItsEnd) {
  const std::filesystem::path Path = Folder.Path() / "ColorMap.bmp";
  // A FIFO has no length to ask for beforehand, so the load has to read until the end of the data.
  const FileFaults::TSlowFifo Fifo(Path, MapFile(), 3);
  ASSERT_TRUE(Fifo.Ready());
  EXPECT_EQ(LoadFailure(Path.string()), "");
  ExpectTheMap();
}

TEST_F(ColorMapFileFaults, EveryLoadClosesItsFile) {
  const std::string Good = Folder.Write("good.bmp", MapFile());
  // The signature is reversed, but the 14 bytes fill a whole BMP file header, so the refusal is
  // for the content and not for a short read.
  const std::string Refused =
      Folder.Write("refused.bmp", {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::size_t Before = OpenDescriptors();
  EXPECT_EQ(LoadFailure(Refused), SInvalidBitmap);
  EXPECT_EQ(OpenDescriptors(), Before);
  ExpectAFailedLoad();
  EXPECT_NE(LoadFailure(Folder.Path().string()), "");
  EXPECT_NE(LoadFailure(Good + ".missing"), "");
  EXPECT_EQ(OpenDescriptors(), Before);
  // This has to come before the good load, which replaces Earlier.
  ExpectAFailedLoad();
  EXPECT_EQ(LoadFailure(Good), "");
  EXPECT_EQ(OpenDescriptors(), Before);
  ExpectTheMap();
}

}  // namespace
