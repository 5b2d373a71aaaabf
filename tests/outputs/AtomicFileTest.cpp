// The write-aside-then-rename file: a target is replaced whole or kept as it
// was, the error names the target, and no temporary is ever left behind.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
  // The constructor stands inside the try as well, so a failure to begin, to write or to commit
  // comes back as text alike. An exception of another type passes through to the caller.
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
  // Declared before Target, whose initializer calls Folder.Path(): members are initialized in the
  // order of their declaration.
  TTempFolder Folder;
  fs::path Target = Folder.Path() / "grid.csv";
};

TEST_F(AtomicFile, ReplacesTheTargetWholeWithNoTemporaryLeft) {
  ::umask(022);
  // The first write finds no target and the second finds one to replace, so both cases are run.
  EXPECT_EQ(WriteWhole(Target, "old"), "");
  EXPECT_EQ(WriteWhole(Target, "new and longer"), "");
  EXPECT_EQ(Contents(Target), "new and longer");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
  struct stat Status {};
  ASSERT_EQ(::stat(Target.c_str(), &Status), 0);
  // 07777 drops the file type bits from st_mode. What is left is 0666 less the umask of 022, which
  // is 0644: the target gets the mode of a plainly created file, not the 0600 that mkstemp gives.
  EXPECT_EQ(Status.st_mode & 07777, 0644u);
}

TEST_F(AtomicFile, ARelativeTargetIsWrittenInTheCurrentFolder) {
  const fs::path Before = fs::current_path();
  fs::current_path(Folder.Path());
  const std::string Message = WriteWhole("here.npy", "bytes");
  // The current folder belongs to the whole process, so it is put back before the checks, and the
  // file is then looked up by its full path.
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
  // An empty folder, so that the checks below can tell if anything was written into it as well as
  // beside it.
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
    // All 13 bytes of the literal are handed over, but the throw comes before Commit. The
    // destructor that runs as the stack unwinds is therefore what has to drop the temporary.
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
  // The old file is made writable to everyone, so that a refusal can come only from its folder.
  // 0555 on that folder forbids new entries and renames in it, and 0711 on the outer one lets
  // another user pass through to reach it.
  ASSERT_EQ(::chmod(Old.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
  // The write runs without privileges because root is not held back by permission bits; where that
  // can't be arranged, Ran is false and the test is skipped. The folder's mode is restored before
  // the skip, so that its contents can be removed in either case.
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
  // 5000 bytes against a limit of 1000: the write can't complete, and the system's text for EFBIG
  // is expected in the message. The old target was written before the limit applied.
  const std::string Result =
      RunWithFileSizeLimit(1000, [&] { return WriteWhole(Target, std::string(5000, 'n')); });
  EXPECT_EQ(Result, CreateError(Target, "File too large"));
  EXPECT_EQ(Contents(Target), "old");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

// The pid of a process that has ended: none has it now.
long EndedPid() {
  // The child exits at once and waitpid reaps it. Without the wait it would remain as a zombie,
  // which still occupies its pid and would pass for a live process.
  const pid_t Child = ::fork();
  if (Child == 0) ::_exit(0);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return Child;
}

TEST_F(AtomicFile, AWriterHoldsALockOnItsTemporaryNamedWithItsPid) {
  TAtomicFile File(Target);
  File.Write("x", 1);
  // No target exists yet, so the single entry in the folder has to be the temporary.
  const std::vector<std::string> Names = Entries(Folder.Path());
  ASSERT_EQ(Names.size(), 1u);
  const std::string Start = ".grid.csv.partial-" + std::to_string(::getpid()) + "-";
  EXPECT_EQ(Names.front().substr(0, Start.size()), Start);
  // Six characters follow the last dash; the test of stale names below relies on the same length.
  EXPECT_EQ(Names.front().size(), Start.size() + 6);
  // flock belongs to the open file description, not to the process. This second open has a
  // description of its own, so its request conflicts with the writer's lock even though both are
  // in one process.
  const int Other = ::open((Folder.Path() / Names.front()).c_str(), O_RDONLY);
  EXPECT_NE(::flock(Other, LOCK_EX | LOCK_NB), 0);
  ::close(Other);
  EXPECT_TRUE(RemoveStaleTemporaries({Target}).empty());
}

TEST_F(AtomicFile, OnlyTemporariesOfTheTargetWhoseWriterIsGoneAreStale) {
  const std::string Dead = std::to_string(EndedPid());
  const std::string Live = std::to_string(::getpid());
  const std::string Stale = ".grid.csv.partial-" + Dead + "-a1B2c3";
  // Each name departs from the stale one in a single respect, apart from the fourth, which has
  // another form altogether. The order matters: Kept[1] is the one locked below.
  const std::vector<std::string> Kept = {
      ".grid.csv.partial-" + Live + "-a1B2c3",    // a live writer
      ".grid.csv.partial-" + Dead + "-LoCked",    // a writer elsewhere holds its lock
      ".other.csv.partial-" + Dead + "-a1B2c3",   // another target's
      ".grid.csv.Qx7Pz2",                         // not of this pattern
      ".grid.csv.partial-" + Dead + "-a1B2c3d4",  // nor this
      ".grid.csv.partial--a1B2c3",
      "grid.csv.partial-" + Dead + "-a1B2c3",
  };
  // These names are written as ordinary targets, so once the commit is done no writer holds a lock
  // on them.
  for (const std::string& Name : Kept) ASSERT_EQ(WriteWhole(Folder.Path() / Name, "part"), "");
  ASSERT_EQ(WriteWhole(Folder.Path() / Stale, "part"), "");
  const int Held = ::open((Folder.Path() / Kept[1]).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
  // The target is given twice, yet its temporary has to be reported once. The lock on Kept[1] is
  // released only after this call, since closing Held sooner would make that file stale too.
  const std::vector<TStaleTemporary> Removed = RemoveStaleTemporaries({Target, Target});
  ::close(Held);
  ASSERT_EQ(Removed.size(), 1u);
  EXPECT_EQ(Removed[0].Temporary, (Folder.Path() / Stale).string());
  EXPECT_EQ(Removed[0].Target, Target.string());
  EXPECT_EQ(std::to_string(Removed[0].Pid), Dead);
  std::vector<std::string> Left = Kept;
  // The names are compared in order, so the expected list is sorted first.
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Entries(Folder.Path()), Left);
}

TEST_F(AtomicFile, AProcessEndingOnASignalRemovesTheTemporariesBeingWritten) {
  ASSERT_EQ(WriteWhole(Target, "old"), "");
  // In a child: the registry stays locked after it, as the process ends.
  const std::string Result = FileFaults::RunInChild([&] {
                               TAtomicFile Grid(Target);
                               TAtomicFile Preview(Folder.Path() / "preview.png");
                               Grid.Write("half", 4);
                               // _exit runs no destructors, so the two temporaries can disappear
                               // only through this call, made while both files are still open and
                               // uncommitted.
                               RemoveUnfinishedFiles();
                               ::_exit(0);
                               // Never reached; it gives the lambda its return type. The child
                               // ends before it has a result to hand back, hence the empty Result.
                               return std::string();
                             }).Result;
  EXPECT_EQ(Result, "");
  EXPECT_EQ(Contents(Target), "old");
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

// Finishes a file of Text on a thread that collects commits.
void Finish(const fs::path& Path, const std::string& Text) {
  TAtomicFile File(Path);
  File.Write(Text.data(), Text.size());
  File.Commit();
}

// A file is one of the texts a writer below gives it: Size copies of one letter.
bool Whole(const std::string& Text, std::size_t Size) {
  // The size rules out a file cut short, and the search rules out a mixture of two rounds: "aaab"
  // with Size 4 has the right length, but the search stops at index 3.
  return Text.size() == Size && Text.find_first_not_of(Text[0]) == std::string::npos;
}

TEST_F(AtomicFile, CollectedFilesWaitUnderTheirTemporariesUntilCommittedTogether) {
  ::umask(022);
  ASSERT_EQ(WriteWhole(Target, "old"), "");
  TFinishedLists Lists(2);
  {
    TCollectedCommits Collected;
    Finish(Target, "new grid");
    // Take hands over what was finished since the previous Take, so the first list gets one file
    // and the second gets two.
    Lists[0] = Collected.Take();
    Finish(Folder.Path() / "preview.png", "preview");
    Finish(Folder.Path() / "other.csv", "other");
    Lists[1] = Collected.Take();
  }
  ASSERT_EQ(Lists[0].size(), 1u);
  ASSERT_EQ(Lists[1].size(), 2u);
  EXPECT_EQ(Contents(Target), "old");
  EXPECT_EQ(Entries(Folder.Path()).size(), 4u);  // the old target and three temporaries
  // A commit outside the collector's life is its own again.
  EXPECT_EQ(WriteWhole(Folder.Path() / "alone.csv", "alone"), "");
  // The collector is gone by now; the lists alone carry the finished files until this call renames
  // them.
  const std::vector<TCommitted> Committed = CommitTogether(Lists);
  ASSERT_EQ(Committed.size(), 2u);
  EXPECT_EQ(Committed[0].Placed, 1u);
  EXPECT_EQ(Committed[1].Placed, 2u);
  EXPECT_FALSE(Committed[0].Error || Committed[1].Error);
  EXPECT_EQ(Contents(Target), "new grid");
  EXPECT_EQ(Contents(Folder.Path() / "other.csv"), "other");
  EXPECT_EQ(Entries(Folder.Path()),
            (std::vector<std::string>{"alone.csv", "grid.csv", "other.csv", "preview.png"}));
  struct stat Status {};
  ASSERT_EQ(::stat((Folder.Path() / "preview.png").c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 07777, 0644u);
}

TEST_F(AtomicFile, AListStopsAtItsFirstFileThatCannotBePutInPlaceAndTheOthersGoOn) {
  // The blocked file goes first in its list, so that the preview after it shows whether the list
  // stops there.
  const fs::path Blocked = Folder.Path() / "blocked.csv";
  TFinishedLists Lists(2);
  {
    TCollectedCommits Collected;
    Finish(Blocked, "grid");
    Finish(Folder.Path() / "blocked.png", "its preview");
    Lists[0] = Collected.Take();
    Finish(Target, "another picture's grid");
    Lists[1] = Collected.Take();
    // A folder takes the first target's place after its file was begun.
    fs::create_directories(Blocked / "inside");
  }
  const std::vector<TCommitted> Committed = CommitTogether(Lists);
  // A file can't be renamed over a folder, so nothing of this list is placed. The preview could
  // have been, but it comes later in the same list.
  EXPECT_EQ(Committed[0].Placed, 0u);
  ASSERT_TRUE(Committed[0].Error);
  try {
    std::rethrow_exception(Committed[0].Error);
  } catch (const EFCreateError& Error) {
    EXPECT_EQ(Error.Message(), CreateError(Blocked, "Is a directory"));
  }
  EXPECT_EQ(Committed[1].Placed, 1u);
  EXPECT_FALSE(Committed[1].Error);
  EXPECT_EQ(Contents(Target), "another picture's grid");
  // blocked.png is absent, and so are the temporaries of both files in the list that stopped.
  EXPECT_EQ(Entries(Folder.Path()), (std::vector<std::string>{"blocked.csv", "grid.csv"}));
}

TEST_F(AtomicFile, FilesCollectedPastAQuarterOfTheDescriptorLimitAreCommittedAtOnce) {
  const std::string Result = FileFaults::RunInChild([&] {
    // The limit holds for the whole process, which is why this runs in a child. A quarter of 64 is
    // 16, so of the 20 files 16 are collected and the other 4 are committed by Finish itself.
    const rlimit Limit{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &Limit);
    TFinishedLists Lists(1);
    TCollectedCommits Collected;
    for (int Index = 0; Index < 20; ++Index) Finish(Folder.Path() / (std::to_string(Index) + ".csv"), "x");
    Lists[0] = Collected.Take();
    // Counted before the lists are committed: 20 entries less the 16 still waiting leaves 4 in
    // place. CommitTogether then empties the list, which gives the 0 in the result, and all 20
    // entries are targets.
    const std::size_t InPlace = Entries(Folder.Path()).size() - Lists[0].size();  // less the temporaries
    CommitTogether(Lists);
    return std::to_string(Lists[0].size()) + " " + std::to_string(InPlace) + " " +
           std::to_string(Entries(Folder.Path()).size());
  }).Result;
  EXPECT_EQ(Result, "0 4 20");
}

TEST_F(AtomicFile, AWriterKilledBeforeItsFilesAreCommittedTogetherLeavesTheTargetsAsTheyWere) {
  ASSERT_EQ(WriteWhole(Target, "old"), "");
  FileFaults::RunInChild([&] {
    TCollectedCommits Collected;
    Finish(Target, "new");
    Finish(Folder.Path() / "preview.png", "new");
    ::_exit(0);  // as a kill would end it: no destructor runs
    return std::string();
  });
  EXPECT_EQ(Contents(Target), "old");
  // The old target and two temporaries. Their writer has ended, which released its locks and its
  // pid, so both count as stale in the next call.
  EXPECT_EQ(Entries(Folder.Path()).size(), 3u);
  EXPECT_EQ(RemoveStaleTemporaries({Target, Folder.Path() / "preview.png"}).size(), 2u);
  EXPECT_EQ(Entries(Folder.Path()), std::vector<std::string>{"grid.csv"});
}

// A writer that commits groups of files, each file Size copies of its
// round's letter, killed at a moment of its own choosing: every target is
// absent or whole, at any point of the groups' sync, renames and folder sync.
TEST_F(AtomicFile, AWriterKilledWhileItCommitsGroupsLeavesEveryTargetWholeOrAbsent) {
  constexpr std::size_t Size = 200000;
  constexpr int Files = 8;
  // The delay before the kill grows from 2 ms to 35 ms in steps of 3 ms, so the twelve runs stop
  // the writer at different points of its work.
  for (int Kill = 0; Kill < 12; ++Kill) {
    const pid_t Child = ::fork();
    if (Child == 0) {
      // The loop has no end, so the child never gets to the checks below; only SIGKILL stops it.
      for (int Round = 0;; ++Round) {
        TFinishedLists Lists(Files);
        TCollectedCommits Collected;
        for (int Index = 0; Index < Files; ++Index) {
          // The letter changes with the round, 'a' for round 0 and again for round 26, so a target
          // mixed from two neighbouring rounds would show two letters.
          Finish(Folder.Path() / (std::to_string(Index) + ".npy"), std::string(Size, static_cast<char>('a' + Round % 26)));
          Lists[static_cast<std::size_t>(Index)] = Collected.Take();
        }
        CommitTogether(Lists);
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + 3000 * Kill));
    ::kill(Child, SIGKILL);
    // Once the child is reaped, nothing changes the folder while it is read, and the pid in its
    // temporaries' names is no longer in use.
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    for (const std::string& Name : Entries(Folder.Path())) {
      if (Name.front() == '.') continue;  // the killed writer's temporary
      // Each file is judged alone: a kill between two renames may leave targets from different
      // rounds side by side.
      EXPECT_TRUE(Whole(Contents(Folder.Path() / Name), Size)) << Name << " after " << Kill;
    }
    RemoveStaleTemporaries({Folder.Path() / "0.npy"});
  }
}

}  // namespace
