// Faults around the file a picture is opened from, for every kind the window
// opens: each gives its message, the previous picture stays, and no descriptor
// is left open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/FileBytes.h"
#include "platform/Picture.h"
#include "support/BmpWriter.h"
#include "support/FileFaults.h"
#include "support/IcoWriter.h"
#include "support/JpegWriter.h"
#include "support/MetafileWriter.h"
#include "support/TempFolder.h"

namespace {

using FileFaults::OpenDescriptors;
using FileFaults::OpenError;
using TBytes = std::vector<std::uint8_t>;

TBytes SmallBitmap() {
  std::vector<TColor> Pixels;
  for (int At = 0; At < 5 * 4; ++At) Pixels.push_back(RGB(At * 12, 255 - At * 9, At * 5));
  return BmpWriter::WriteBmp24(5, 4, Pixels);
}

TBytes SmallJpeg() {
  JpegWriter::TJpegRecipe Recipe;
  Recipe.Width = 8;
  Recipe.Height = 6;
  Recipe.InputSpace = JCS_GRAYSCALE;
  Recipe.Samples.assign(8 * 6, 0x80);
  return JpegWriter::WriteJpeg(Recipe);
}

TBytes SmallIcon() {
  IcoWriter::TDibRecipe Dib;
  Dib.Bmp.Width = 6;
  Dib.Bmp.Height = 5;
  Dib.Bmp.Pixels.assign(6 * 5, RGB(10, 200, 30));
  IcoWriter::TIcoRecipe Icon;
  Icon.Entries.push_back(IcoWriter::DibEntry(Dib));
  return IcoWriter::WriteIco(Icon);
}

// One file of each kind that loads, and one its loader refuses.
struct TKindCase {
  const char* Extension;
  TBytes (*Good)();
  int Width;
  int Height;
  TBytes Refused;
  const char* RefusedMessage;
};

const TKindCase Kinds[] = {
    {"bmp", SmallBitmap, 5, 4, {'B', 'M', 1, 2}, "Stream read error"},
    {"jpg", SmallJpeg, 8, 6, {0xFF, 0xD8, 0xFF}, "JPEG error #51"},
    {"ico", SmallIcon, 6, 5, {0, 0, 2, 0, 1, 0}, "Icon image is not valid"},
    {"wmf",
     [] { return MetafileWriter::SampleWmf(true); },
     200,
     100,
     {1, 0, 8, 0, 0, 3},
     "Metafile is not valid"},
    {"emf", MetafileWriter::SampleEmf, 200, 100, {1, 0, 0, 0, 88, 0}, "Stream read error"},
};

void PrintTo(const TKindCase& Case, std::ostream* Out) { *Out << Case.Extension; }

// The message of the failure a load ends in, or "" for a picture.
std::string LoadFailure(TPicture& Picture, const std::string& FileName) {
  try {
    Picture.LoadFromFile(FileName);
  } catch (const Exception& Error) {
    return Error.Message();
  }
  return "";
}

class PictureFileFaults : public testing::TestWithParam<TKindCase> {
protected:
  void SetUp() override { Picture.LoadBitmapFromBytes(BmpWriter::WriteBmp24(3, 2, Previous)); }

  std::filesystem::path PathOf(const std::string& Stem) const {
    return Folder.Path() / (Stem + "." + GetParam().Extension);
  }

  // The 3 x 2 bitmap the picture held before, unchanged.
  void ExpectThePreviousPicture() const {
    ASSERT_NE(Picture.Bitmap(), nullptr);
    ASSERT_EQ(Picture.Width(), 3);
    ASSERT_EQ(Picture.Height(), 2);
    for (int At = 0; At < 6; ++At) EXPECT_EQ(Picture.Bitmap()->Pixel(At % 3, At / 3), Previous[At]);
  }

  void ExpectTheGoodPicture() const {
    EXPECT_EQ(Picture.Width(), GetParam().Width);
    EXPECT_EQ(Picture.Height(), GetParam().Height);
    EXPECT_NE(Picture.Graphic(), nullptr);
  }

  const std::vector<TColor> Previous = {clWhite, 0x102030, 0x405060, clBlack, 0x0000FF, 0xFF0000};
  TTempFolder Folder;
  TPicture Picture;
};

TEST_P(PictureFileFaults, AFileThatVanishesBeforeTheLoadNamesItsPath) {
  const std::string Path = Folder.Write(PathOf("gone").filename(), GetParam().Good());
  std::filesystem::remove(Path);
  EXPECT_EQ(LoadFailure(Picture, Path), OpenError(Path, "No such file or directory"));
  ExpectThePreviousPicture();
}

TEST_P(PictureFileFaults, AFolderNamedLikeAPictureIsNoFile) {
  const std::filesystem::path Path = PathOf("folder");
  std::filesystem::create_directory(Path);
  EXPECT_EQ(LoadFailure(Picture, Path.string()), OpenError(Path, "Is a directory"));
  ExpectThePreviousPicture();
}

TEST_P(PictureFileFaults, AFileWithoutReadPermissionIsRefusedByTheSystem) {
  const std::string Path = Folder.Write(PathOf("locked").filename(), GetParam().Good());
  // Only the owner (root, when the tests run as root) may read it; the
  // unprivileged user may still pass through the folder.
  ASSERT_EQ(::chmod(Path.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
  const FileFaults::TUnprivileged Run = FileFaults::RunUnprivileged([&] {
    const std::string Message = LoadFailure(Picture, Path);
    return Message + (Picture.Bitmap() != nullptr && Picture.Width() == 3 ? "|kept" : "|lost");
  });
  if (!Run.Ran) GTEST_SKIP() << Run.SkipReason;
  EXPECT_EQ(Run.Result, OpenError(Path, "Permission denied") + "|kept");
  ExpectThePreviousPicture();
}

TEST_P(PictureFileFaults, APathOutsideAsciiLoadsAndIsNamedAsTyped) {
  const std::filesystem::path Bilder = Folder.Path() / "Bilder";
  std::filesystem::create_directory(Bilder);
  const std::string Name = std::string("W\u00e4rmebild \u2713.") + GetParam().Extension;
  const std::string Path = Folder.Write("Bilder/" + Name, GetParam().Good());
  EXPECT_EQ(LoadFailure(Picture, Path), "");
  ExpectTheGoodPicture();

  TPicture Other;
  Other.LoadBitmapFromBytes(BmpWriter::WriteBmp24(1, 1, {clWhite}));
  const std::string Missing =
      (Bilder / ("K\u00e4lte \u2717." + std::string(GetParam().Extension))).string();
  EXPECT_EQ(LoadFailure(Other, Missing), OpenError(Missing, "No such file or directory"));
  EXPECT_EQ(Other.Width(), 1);
}

// A named pipe that a second thread writes in pieces: the load waits for each
// and takes everything up to the end.
TEST_P(PictureFileFaults, AFileThatGrowsWhileItIsReadIsReadToItsEnd) {
  const TBytes Bytes = GetParam().Good();
  const FileFaults::TSlowFifo Fifo(PathOf("growing"), Bytes, 4);
  ASSERT_TRUE(Fifo.Ready());
  EXPECT_EQ(LoadFailure(Picture, PathOf("growing").string()), "");
  ExpectTheGoodPicture();
}

TEST_P(PictureFileFaults, EveryLoadClosesItsFile) {
  const std::string Good = Folder.Write(PathOf("good").filename(), GetParam().Good());
  const std::string Refused = Folder.Write(PathOf("refused").filename(), GetParam().Refused);
  const std::filesystem::path Directory = PathOf("directory");
  std::filesystem::create_directory(Directory);
  const std::size_t Before = OpenDescriptors();

  EXPECT_EQ(LoadFailure(Picture, Refused), GetParam().RefusedMessage);
  EXPECT_EQ(OpenDescriptors(), Before);
  ExpectThePreviousPicture();
  EXPECT_NE(LoadFailure(Picture, Directory.string()), "");
  EXPECT_NE(LoadFailure(Picture, PathOf("missing").string()), "");
  EXPECT_EQ(OpenDescriptors(), Before);
  ExpectThePreviousPicture();
  EXPECT_EQ(LoadFailure(Picture, Good), "");
  EXPECT_EQ(OpenDescriptors(), Before);
  ExpectTheGoodPicture();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PictureFileFaults, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<TKindCase>& Info) {
                           return std::string(Info.param.Extension);
                         });

// A file rewritten and cut short over and over by a second thread while it is
// loaded: each load ends in the whole picture, a cut-short one of the same
// size, an empty one or the message for a file that ends in its header.
TEST(PictureFileChanges, AFileChangingUnderTheLoadEndsInAPictureOrAMessage) {
  TTempFolder Folder;
  std::vector<TColor> Pixels(40 * 30, RGB(0, 90, 180));
  const TBytes Whole = BmpWriter::WriteBmp24(40, 30, Pixels);
  const std::string Path = Folder.Write("changing.bmp", Whole);
  std::atomic<bool> Done = false;
  std::thread Changer([&] {
    for (std::size_t Round = 0; !Done; ++Round) {
      std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
      const std::size_t Length = Round % 2 == 0 ? Whole.size() : (Round * 37) % Whole.size();
      Out.write(reinterpret_cast<const char*>(Whole.data()), static_cast<std::streamsize>(Length));
    }
  });
  const std::size_t Before = OpenDescriptors();
  for (int Load = 0; Load < 300; ++Load) {
    TPicture Picture;
    const std::string Message = LoadFailure(Picture, Path);
    if (!Message.empty()) {
      EXPECT_EQ(Message, SReadError);
    } else {
      EXPECT_TRUE((Picture.Width() == 40 && Picture.Height() == 30) ||
                  (Picture.Width() == 0 && Picture.Height() == 0))
          << Picture.Width() << " x " << Picture.Height();
    }
  }
  Done = true;
  Changer.join();
  EXPECT_EQ(OpenDescriptors(), Before);
}

std::vector<std::uint8_t> ReadWithStreams(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The size a file states is only a first guess. A file of the system's stating
// none holds more than that, one of the kernel's stating a page holds less:
// the same as a file that grew or shrank between its size and its reading.
TEST(PictureFileChanges, TheStatedSizeIsOnlyAGuess) {
  struct stat Status {};
  ASSERT_EQ(::stat("/proc/self/cmdline", &Status), 0);
  ASSERT_EQ(Status.st_size, 0);
  const TBytes Longer = ReadFileBytes("/proc/self/cmdline");
  EXPECT_FALSE(Longer.empty());
  EXPECT_EQ(Longer, ReadWithStreams("/proc/self/cmdline"));

  const char* Shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (::stat(Shorter, &Status) != 0 || Status.st_size != 4096) {
    GTEST_SKIP() << "no kernel file here that states more than it holds";
  }
  const TBytes Bytes = ReadFileBytes(Shorter);
  EXPECT_LT(Bytes.size(), 4096u);
  EXPECT_EQ(Bytes, ReadWithStreams(Shorter));
}

}  // namespace
