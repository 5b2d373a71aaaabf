#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Errors.h"
#include "graphics/FileBytes.h"
#include "support/BmpWriter.h"
#include "support/FileFaults.h"
#include "support/TempFolder.h"

namespace {

using FileFaults::OpenDescriptors;

// The message of the EFOpenError that reading FileName raises, or "".
std::string OpenFailure(const std::string& FileName) {
  try {
    ReadFileBytes(FileName);
  } catch (const EFOpenError& Error) {
    return Error.Message();
  }
  return "";
}

class FileBytes : public testing::Test {
protected:
  TTempFolder FFolder;
};

TEST_F(FileBytes, ReadsTheWholeFile) {
  std::vector<std::uint8_t> Bytes(300000);
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<std::uint8_t>(I * 31 + 7);
  EXPECT_EQ(ReadFileBytes(FFolder.Write("big.bin", Bytes)), Bytes);
}

TEST_F(FileBytes, AnEmptyFileHasNoBytesAndIsAnEmptyBitmap) {
  const std::string Path = FFolder.Write("empty.bmp", {});
  EXPECT_TRUE(ReadFileBytes(Path).empty());
  TBitmap Bitmap;
  Bitmap.LoadFromBytes(BmpWriter::WriteBmp24(1, 1, {clWhite}));
  Bitmap.LoadFromFile(Path);
  EXPECT_EQ(Bitmap.Width(), 0);
  EXPECT_EQ(Bitmap.Height(), 0);
}

TEST_F(FileBytes, AMissingFileNamesItsAbsolutePath) {
  const std::filesystem::path Missing = FFolder.Path() / "missing.bmp";
  EXPECT_EQ(OpenFailure(Missing.string()),
            "Cannot open file \"" + Missing.string() + "\". No such file or directory");
  const std::string Relative = "no-such-picture-here.bmp";
  EXPECT_EQ(OpenFailure(Relative), "Cannot open file \"" +
                                       (std::filesystem::current_path() / Relative).string() +
                                       "\". No such file or directory");
}

TEST_F(FileBytes, ADirectoryCannotBeOpened) {
  EXPECT_EQ(OpenFailure(FFolder.Path().string()),
            "Cannot open file \"" + FFolder.Path().string() + "\". Is a directory");
}

TEST_F(FileBytes, AFileWithoutReadPermissionCannotBeOpened) {
  const std::string Path = FFolder.Write("locked.bmp", {1, 2, 3});
  // Only the owner may read it (root, when the tests run as root, is the
  // owner); the unprivileged user may still pass through the folder.
  ASSERT_EQ(::chmod(Path.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0711), 0);
  const FileFaults::TUnprivileged Run = FileFaults::RunUnprivileged([&] { return OpenFailure(Path); });
  if (!Run.Ran) GTEST_SKIP() << Run.SkipReason;
  EXPECT_EQ(Run.Result, "Cannot open file \"" + Path + "\". Permission denied");
}

TEST_F(FileBytes, ANamedPipeWithoutAWriterDoesNotHang) {
  const std::string Path = (FFolder.Path() / "pipe").string();
  ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
  EXPECT_TRUE(ReadFileBytes(Path).empty());
}

// A pipe states no size: its room doubles as it is read, and each doubling
// moves the block's pages instead of copying them, so at its peak the read
// holds little more than the bytes it gave. Copying (the bytes kept twice
// while the larger room is filled, and that room zeroed first) held 160 MiB
// and more for the 96 MiB here; for a device, twice the file cap.
TEST_F(FileBytes, APipeIsReadWithoutHoldingItsBytesTwice) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator copies every block that grows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator copies every block that grows";
#endif
#endif
  const std::string Path = (FFolder.Path() / "pipe").string();
  constexpr std::size_t Total = std::size_t{96} << 20;
  const FileFaults::TChildResult Child = FileFaults::RunInChild([&Path] {
    if (::mkfifo(Path.c_str(), 0600) != 0) return std::string("no pipe");
    // A reader that never reads lets the writer open at once, before the
    // load opens its own end.
    const int Keeper = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int Writer = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    std::thread Writing([Writer] {
      std::vector<std::uint8_t> Piece(std::size_t{1} << 20);
      for (std::size_t I = 0; I < Piece.size(); ++I) Piece[I] = static_cast<std::uint8_t>(I * 7 + 1);
      for (std::size_t Done = 0; Done < Total;) {
        const ssize_t Count = ::write(Writer, Piece.data() + Done % Piece.size(), Piece.size() - Done % Piece.size());
        if (Count <= 0) break;
        Done += static_cast<std::size_t>(Count);
      }
      ::close(Writer);
    });
    rusage Before{}, After{};
    ::getrusage(RUSAGE_SELF, &Before);
    const TFileBytes Bytes = ReadFileBytes(Path);
    ::getrusage(RUSAGE_SELF, &After);
    Writing.join();
    ::close(Keeper);
    const bool Whole =
        Bytes.size() == Total && Bytes.data()[Total - 1] == static_cast<std::uint8_t>((Total - 1) * 7 + 1);
    return (Whole ? std::string("whole|") : std::string("not whole|")) +
           std::to_string((After.ru_maxrss - Before.ru_maxrss) / 1024);
  });
  ASSERT_TRUE(Child.Ran);
  const std::size_t Bar = Child.Result.find('|');
  ASSERT_NE(Bar, std::string::npos) << Child.Result;
  EXPECT_EQ(Child.Result.substr(0, Bar), "whole");
  EXPECT_LT(std::stol(Child.Result.substr(Bar + 1)), 120) << "MiB more at the peak, for 96 MiB read";
}

TEST_F(FileBytes, ANameOutsideAsciiLoads) {
  const std::string Path = FFolder.Write("W\u00e4rmebild-\u6e29\u5ea6.bmp",
                                         BmpWriter::WriteBmp24(2, 1, {clWhite, clBlack}));
  TBitmap Bitmap;
  Bitmap.LoadFromFile(Path);
  EXPECT_EQ(Bitmap.Pixel(0, 0), clWhite);
  EXPECT_EQ(Bitmap.Pixel(1, 0), clBlack);
}

// Every load closes its file again, whether it ends in a picture or an error.
TEST_F(FileBytes, EveryLoadClosesItsFile) {
  const std::string Good = FFolder.Write("good.bmp", BmpWriter::WriteBmp24(2, 2, {1, 2, 3, 4}));
  const std::string Bad = FFolder.Write("bad.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string NotBmp = FFolder.Write("picture.bmp", std::vector<std::uint8_t>(64, 0xFF));
  const std::size_t Before = OpenDescriptors();
  TBitmap Bitmap;
  Bitmap.LoadFromFile(Good);
  EXPECT_EQ(OpenDescriptors(), Before);
  EXPECT_THROW(Bitmap.LoadFromFile(Bad), EReadError);
  EXPECT_EQ(OpenDescriptors(), Before);
  EXPECT_THROW(Bitmap.LoadFromFile(NotBmp), EInvalidGraphic);
  EXPECT_EQ(OpenDescriptors(), Before);
  EXPECT_THROW(Bitmap.LoadFromFile(FFolder.Path().string()), EFOpenError);
  EXPECT_EQ(OpenDescriptors(), Before);
  EXPECT_THROW(Bitmap.LoadFromFile(Good + ".missing"), EFOpenError);
  EXPECT_EQ(OpenDescriptors(), Before);
  EXPECT_EQ(Bitmap.Width(), 2);  // the failures kept the good picture
}

}  // namespace
