// ./run.sh builds both programs: with no arguments it starts the window as
// it always has, and `./run.sh grid ARGS...` runs thermal-grid with ARGS in
// the caller's folder, with the build's chatter kept off its stdout. The
// script runs in a copy of the project whose setup and cmake only say what
// they were asked and make stand-ins for the targets built.
#include <fstream>

#include "CliFixture.h"
#include "../outputs/OutputTesting.h"

namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;

void WriteScript(const fs::path& Path, const std::string& Text) {
  std::ofstream(Path) << "#!/bin/sh\n" << Text;
  fs::permissions(Path, fs::perms::owner_all);
}

class RunScript : public ::testing::Test {
protected:
  RunScript() {
    fs::create_directories(Project / "scripts");
    fs::create_directories(Project / "assets");
    fs::create_directories(Tools);
    fs::create_directories(Caller);
    fs::copy_file(fs::path(THERMAL_ASSETS_DIR) / ".." / "run.sh", Project / "run.sh");
    fs::copy_file(fs::path(THERMAL_ASSETS_DIR) / "ColorMap.bmp", Project / "assets" / "ColorMap.bmp");
    WriteScript(Project / "scripts" / "setup.sh", "echo setting up\n");
    // Each program built answers with its folder and its arguments.
    WriteScript(Tools / "cmake",
                "echo \"cmake $*\" >> \"" + Log.string() + "\"\n"
                "echo building\n"
                "case \" $* \" in *' --build '*)\n"
                "  for t in \"$@\"; do\n"
                "    case $t in\n"
                "      thermal-reader) d=build/ui;;\n"
                "      thermal-grid) d=build/cli;;\n"
                "      *) continue;;\n"
                "    esac\n"
                "    mkdir -p $d\n"
                "    printf '#!/bin/sh\\necho \"%s in $PWD:\" \"$@\"\\n' $t > $d/$t\n"
                "    chmod +x $d/$t\n"
                "  done;;\n"
                "esac\n");
  }

  TCommandResult Run(const std::vector<std::string>& Arguments) const {
    std::vector<std::string> Command = {"-C", Caller.string(), "PATH=" + Tools.string() + ":/usr/bin:/bin", "bash",
                                        (Project / "run.sh").string()};
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    return RunCommand("/usr/bin/env", Command);
  }

  const TTempFolder Folder;
  const fs::path Project = Folder.Path() / "project";
  const fs::path Tools = Folder.Path() / "tools";
  const fs::path Caller = Folder.Path() / "caller";
  const fs::path Log = Folder.Path() / "cmake.log";
};

TEST_F(RunScript, GridRunsThermalGridWithItsArgumentsInTheCallersFolder) {
  const TCommandResult Result = Run({"grid", "--at", "1,2", "a picture.png"});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Out, "thermal-grid in " + fs::canonical(Caller).string() + ": --at 1,2 a picture.png\n");
  EXPECT_THAT(Result.Err, HasSubstr("setting up\n"));
  EXPECT_THAT(Result.Err, HasSubstr("building\n"));
}

TEST_F(RunScript, WithoutArgumentsItBuildsBothProgramsAndStartsTheWindowBesideItsColourMap) {
  const TCommandResult Result = Run({});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  const fs::path Started = fs::canonical(Project / "build" / "run");
  EXPECT_THAT(Result.Out, HasSubstr("thermal-reader in " + Started.string() + ":\n"));
  EXPECT_EQ(OutputTesting::Contents(Started / "d:\\ColorMap.bmp"),
            OutputTesting::Contents(Project / "assets" / "ColorMap.bmp"));
  EXPECT_TRUE(fs::exists(Project / "build" / "cli" / "thermal-grid"));
  EXPECT_THAT(OutputTesting::Contents(Log), HasSubstr("cmake -S . -B build\n"));
}

}  // namespace
