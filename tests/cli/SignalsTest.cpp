// A run stopped while it writes a large grid leaves nothing half written:
// SIGINT and SIGTERM remove the temporary and exit with 128 + the signal,
// and after SIGKILL the next run that writes the same grid removes the
// leftover and says so.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "CliFixture.h"
#include "../outputs/OutputTesting.h"

namespace {

using ::testing::HasSubstr;

class CliSignals : public TCliTest {
protected:
  // A picture whose grid takes a while to write: 6 M pixels make a CSV of
  // 36 MB, written between the temporary's creation and its rename.
  CliSignals() {
    Big = Folder.Write("big.bmp", BmpWriter::WriteBmp24(3000, 2000, std::vector<TColor>(3000 * 2000, Scene.Palette[40])));
    std::filesystem::create_directory(Out);
  }

  struct TStopped {
    bool Caught = false;  // the signal came while the temporary was there
    int Status = 0;       // as waitpid gives it
    std::string Err;
  };

  // Runs the program writing Out/grid.csv and sends Signal as soon as the
  // temporary appears in Out. Caught is false when the run had already
  // ended by then: the machine was too slow to stop it in time, which is no
  // fault of the program.
  TStopped RunAndStop(int Signal) const {
    TStopped Stopped;
    const int Watch = ::inotify_init1(IN_CLOEXEC);
    if (Watch < 0 || ::inotify_add_watch(Watch, Out.c_str(), IN_CREATE) < 0) throw std::runtime_error("no inotify");
    const std::string ErrFile = Path("err.txt");
    const std::vector<std::string> Arguments = {THERMAL_GRID_PROGRAM, "--colormap", ColorMap, "--top", "37", "--bottom", "24", "--grid", Grid, Big};
    const pid_t Child = ::fork();
    if (Child == 0) {
      std::vector<char*> Argv;
      for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
      Argv.push_back(nullptr);
      const int Err = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int Null = ::open("/dev/null", O_WRONLY);
      ::dup2(Null, STDOUT_FILENO);
      ::dup2(Err, STDERR_FILENO);
      ::execv(Argv[0], Argv.data());
      ::_exit(127);
    }
    // Until a temporary of the grid appears (".grid.csv." and more) or the
    // run ends without one.
    const std::string Start = "." + std::filesystem::path(Grid).filename().string() + ".";
    alignas(inotify_event) char Events[4096];
    bool Seen = false, Ended = false;
    while (!Seen && !Ended) {
      pollfd Ready{Watch, POLLIN, 0};
      if (::poll(&Ready, 1, 100) <= 0) {
        Ended = ::waitpid(Child, &Stopped.Status, WNOHANG) == Child;
        continue;
      }
      const ssize_t Got = ::read(Watch, Events, sizeof Events);
      for (ssize_t At = 0; At < Got;) {
        const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
        if (Event->len > 0 && std::string(Event->name).rfind(Start, 0) == 0) Seen = true;
        At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
      }
    }
    ::close(Watch);
    if (!Ended) {
      ::kill(Child, Signal);
      ::waitpid(Child, &Stopped.Status, 0);
    }
    Stopped.Caught = !Ended && !(WIFEXITED(Stopped.Status) && WEXITSTATUS(Stopped.Status) == 0);
    Stopped.Err = OutputTesting::Contents(ErrFile);
    return Stopped;
  }

  // Tries a few times, as RunAndStop can come too late on a loaded machine.
  TStopped Stop(int Signal) const {
    TStopped Stopped;
    for (int Attempt = 0; Attempt < 3 && !Stopped.Caught; ++Attempt) {
      std::filesystem::remove(Grid);
      Stopped = RunAndStop(Signal);
    }
    return Stopped;
  }

  std::string Big;
  const std::filesystem::path Out = Folder.Path() / "out";
  const std::string Grid = (Out / "grid.csv").string();
};

TEST_F(CliSignals, SigintAndSigtermRemoveTheTemporaryAndExitWith128PlusTheSignal) {
  for (const auto& [Signal, Name] : {std::pair(SIGINT, "SIGINT"), std::pair(SIGTERM, "SIGTERM")}) {
    SCOPED_TRACE(Name);
    const TStopped Stopped = Stop(Signal);
    if (!Stopped.Caught) GTEST_SKIP() << "every run ended before the signal came";
    ASSERT_TRUE(WIFEXITED(Stopped.Status)) << "ended by signal " << WTERMSIG(Stopped.Status);
    EXPECT_EQ(WEXITSTATUS(Stopped.Status), 128 + Signal);
    EXPECT_EQ(OutputTesting::Entries(Out), std::vector<std::string>{});
    EXPECT_EQ(Stopped.Err, std::string("thermal-grid: stopped by ") + Name +
                               "; the files it was writing were removed, the ones it had finished are whole\n");
  }
}

TEST_F(CliSignals, AfterSigkillTheNextRunWritingTheSameFileRemovesTheLeftoverAndSaysSo) {
  const TStopped Stopped = Stop(SIGKILL);
  if (!Stopped.Caught) GTEST_SKIP() << "every run ended before the signal came";
  const std::vector<std::string> Left = OutputTesting::Entries(Out);
  ASSERT_EQ(Left.size(), 1u);
  ASSERT_THAT(Left.front(), HasSubstr(".grid.csv."));
  // A run that writes elsewhere leaves it alone.
  EXPECT_EQ(Run({"--colormap", ColorMap, "--top", "37", "--bottom", "24", "--grid", (Out / "other.csv").string(), Png}).Err, "");
  const std::string Leftover = (Out / Left.front()).string();
  EXPECT_TRUE(std::filesystem::exists(Leftover));

  const TCommandResult Again = Run({"--colormap", ColorMap, "--top", "37", "--bottom", "24", "--grid", Grid, Png});
  EXPECT_EQ(Again.ExitCode, 0);
  EXPECT_THAT(Again.Err, HasSubstr("thermal-grid: warning: removed " + Leftover + ", the unfinished " + Grid +
                                   " of an earlier run (process "));
  EXPECT_EQ(OutputTesting::Entries(Out), (std::vector<std::string>{"grid.csv", "other.csv"}));
}

// A batch puts its files in place in groups: stopped after the first group,
// it leaves those files whole under their names and nothing else, the files
// it had finished since removed with the ones it was writing.
TEST_F(CliSignals, ABatchStoppedAfterItsFirstFilesLeavesThemWholeAndNoTemporary) {
  constexpr int Width = 200, Height = 150, Pictures = 400;
  const std::filesystem::path Many = Folder.Path() / "many";
  std::filesystem::create_directory(Many);
  const std::vector<std::uint8_t> Picture = BmpWriter::WriteBmp24(Width, Height, std::vector<TColor>(Width * Height, Scene.Palette[40]));
  for (int Index = 0; Index < Pictures; ++Index) {
    std::ofstream(Many / ("p" + std::to_string(100 + Index) + ".bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(Picture.data()), static_cast<std::streamsize>(Picture.size()));
  }
  const int Watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(Watch, 0);
  ASSERT_GE(::inotify_add_watch(Watch, Out.c_str(), IN_MOVED_TO), 0);
  const std::vector<std::string> Arguments = {THERMAL_GRID_PROGRAM, "--colormap", ColorMap, "--top", "37", "--bottom", "24",
                                              "--jobs", "2", "--grid", Out.string(), "--grid-format", "npy", Many.string()};
  const pid_t Child = ::fork();
  if (Child == 0) {
    std::vector<char*> Argv;
    for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);
    const int Null = ::open("/dev/null", O_WRONLY);
    ::dup2(Null, STDOUT_FILENO);
    ::dup2(Null, STDERR_FILENO);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  // The first file renamed into place, or the run's end.
  int Status = 0;
  bool Ended = false;
  for (pollfd Ready{Watch, POLLIN, 0}; !Ended && ::poll(&Ready, 1, 100) <= 0;) {
    Ended = ::waitpid(Child, &Status, WNOHANG) == Child;
  }
  ::close(Watch);
  if (!Ended) {
    ::kill(Child, SIGTERM);
    ::waitpid(Child, &Status, 0);
  }
  const std::vector<std::string> Left = OutputTesting::Entries(Out);
  if (Ended || (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)) GTEST_SKIP() << "the run ended before the signal came";
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 128 + SIGTERM);
  ASSERT_FALSE(Left.empty());
  for (const std::string& Name : Left) {
    EXPECT_NE(Name.front(), '.') << "a temporary left: " << Name;
    EXPECT_EQ(std::filesystem::file_size(Out / Name), 128u + 4u * Width * Height) << Name;
  }
}

}  // namespace
