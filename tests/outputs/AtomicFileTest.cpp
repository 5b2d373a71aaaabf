// The write-aside-then-rename file: a target is replaced whole or kept as it
// was, the error names the target, and no temporary is ever left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "OutputTesting.h"
#include "graphics/Errors.h"
#include "outputs/AtomicFile.h"
#include "support/FileFaults.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using OutputTesting::Contents;
using OutputTesting::CreateError;
using OutputTesting::Entries;
using OutputTesting::RunWithFileSizeLimit;

// Writes Text to Path in one go and commits; "" or the error's message.
std::string WriteWhole(const std::string& Path, const std::string& Text) {
  try {
    TAtomicFile File(Path);
    File.Write(Text.data(), Text.size());
    File.Commit();
  } catch (const EFCreateError& Error) {
    return Error.Message();
  }
  return "";
}

class AtomicFile : public testing::Test {
protected:
  TTempFolder Folder;
  fs::path Target = Folder.Path() / "grid.csv";
};

TEST_F(AtomicFile, ReplacesTheTargetWholeWithNoTemporaryLeft) {
  ::umask(022);
  EXPECT_EQ(WriteWhole(Target, "old"), "");
  EXPECT_EQ(WriteWhole(Target, "new and longer"), "");
  EXPECT_EQ(Contents(Target), "new and longer");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
  struct stat Status {};
  ASSERT_EQ(::stat(Target.c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 07777, 0644u);
}

TEST_F(AtomicFile, ARelativeTargetIsWrittenInTheCurrentFolder) {
  const fs::path Before = fs::current_path();
  fs::current_path(Folder.Path());
  const std::string Message = WriteWhole("here.npy", "bytes");
  fs::current_path(Before);
  EXPECT_EQ(Message, "");
  EXPECT_EQ(Contents(Folder.Path() / "here.npy"), "bytes");
}

TEST_F(AtomicFile, AFolderThatDoesNotExistIsNamedInTheError) {
  const fs::path Missing = Folder.Path() / "no-such-folder" / "grid.csv";
  EXPECT_EQ(WriteWhole(Missing, "x"), CreateError(Missing, "No such file or directory"));
  EXPECT_TRUE(Entries(Folder.Path()).empty());
}

TEST_F(AtomicFile, AFolderInTheTargetsPlaceIsRefusedBeforeAnyWriting) {
  fs::create_directory(Target);
  EXPECT_EQ(WriteWhole(Target, "x"), CreateError(Target, "Is a directory"));
  EXPECT_TRUE(fs::is_directory(Target));
  EXPECT_TRUE(Entries(Target).empty());
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

TEST_F(AtomicFile, AnUnfinishedWriteKeepsTheOldTargetAndRemovesItsTemporary) {
  ASSERT_EQ(WriteWhole(Target, "old"), "");
  try {
    TAtomicFile File(Target);
    File.Write("half of the n", 13);
    throw std::runtime_error("the encoder gave up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Contents(Target), "old");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

TEST_F(AtomicFile, AReadOnlyFolderKeepsTheOldTarget) {
  const fs::path Locked = Folder.Path() / "locked";
  fs::create_directory(Locked);
  const fs::path Old = Locked / "grid.csv";
  ASSERT_EQ(WriteWhole(Old, "old"), "");
  ASSERT_EQ(::chmod(Old.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
  const FileFaults::TUnprivileged Run =
      FileFaults::RunUnprivileged([&] { return WriteWhole(Old, "new"); });
  ::chmod(Locked.c_str(), 0755);
  if (!Run.Ran) GTEST_SKIP() << Run.SkipReason;
  EXPECT_EQ(Run.Result, CreateError(Old, "Permission denied"));
  EXPECT_EQ(Contents(Old), "old");
  EXPECT_EQ(Entries(Locked), std::vector<std::string>{"grid.csv"});
}

TEST_F(AtomicFile, AWriteThatFailsKeepsTheOldTargetAndNamesIt) {
  ASSERT_EQ(WriteWhole(Target, "old"), "");
  const std::string Result =
      RunWithFileSizeLimit(1000, [&] { return WriteWhole(Target, std::string(5000, 'n')); });
  EXPECT_EQ(Result, CreateError(Target, "File too large"));
  EXPECT_EQ(Contents(Target), "old");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

}  // namespace
