// How the program ends: its exit status and what it says, for every kind of
// bad input, and that one bad picture does not stop the batch.
#include <fstream>
#include <sstream>
#include <utility>

#include "CliFixture.h"

namespace {

using ::testing::HasSubstr;

// One row of the tables given to Check. Arguments and Err both go through Expand, so an expected
// message can name the temporary paths as "{png}" or "{dir}/junk.bmp" just as the command line
// does.
struct TCase {
  const char* Name;
  std::vector<std::string> Arguments;  // "{bar}", "{png}", ... stand for the fixture's
  int ExitCode;
  std::string Err;  // what stderr holds, "" for nothing at all
};

// Adds table-driven checks to the common scene: a test lists its cases, Check expands and runs
// each one, then compares the exit status and stderr. The placeholders are needed because the
// paths and the bar's box are known only once the fixture has been built.
class CliErrors : public TCliTest {
protected:
  // The base class has already made Folder when this runs. The usage test passes this folder as
  // "{dir}/empty", so it has to exist and hold nothing.
  CliErrors() { std::filesystem::create_directory(Folder.Path() / "empty"); }

  // "{range}" stands for --top 37 --bottom 24: the scene prints no range
  // beside its bar.
  std::vector<std::string> Expand(const std::vector<std::string>& Arguments) const {
    std::vector<std::string> Result;
    // Argument is a copy on purpose: Replace edits it in place, and the caller's table stays as
    // written.
    for (std::string Argument : Arguments) {
      // This one is matched as a whole argument and not by Replace, because it turns into four
      // separate arguments; put into one string they would reach the program as a single word.
      if (Argument == "{range}") {
        Result.insert(Result.end(), {"--top", "37", "--bottom", "24"});
        continue;
      }
      const auto Replace = [&Argument](const std::string& Key, const std::string& Value) {
        // Replaces every occurrence, as the "missing" case needs with "{dir}" twice in its
        // message. The search starts again from the front each time, so it ends only if the value
        // put in does not contain the key itself.
        for (std::size_t At; (At = Argument.find(Key)) != std::string::npos;) Argument.replace(At, Key.size(), Value);
      };
      Replace("{bar}", BarBox);
      Replace("{png}", Png);
      Replace("{bmp}", Bmp);
      Replace("{jpg}", Jpeg);
      Replace("{map}", ColorMap);
      Replace("{dir}", Folder.Path().string());
      Result.push_back(Argument);
    }
    return Result;
  }

  // Runs each case as its own process. Expectations and not assertions are used, so one failing
  // case does not hide the ones after it, and the trace names the case.
  void Check(const std::vector<TCase>& Cases) const {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      const std::vector<std::string> Arguments = Expand(Case.Arguments);
      const TCommandResult Result = Run(Arguments);
      EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Err;
      // One string in always gives at least one string out, even for an empty Err, so front() has
      // something to return.
      const std::string Err = Expand({Case.Err}).front();
      // An empty text has to be compared exactly: HasSubstr("") matches any output, so it would
      // let an unexpected message through.
      if (Err.empty()) {
        EXPECT_EQ(Result.Err, "");
      } else {
        EXPECT_THAT(Result.Err, HasSubstr(Err));
      }
    }
  }
};

TEST_F(CliErrors, UsageErrorsExitWithTwoAndSayWhatWasWrong) {
  // Apart from the first and last cases, each line names a good picture, so the options are what
  // is wrong with it. The Fahrenheit case expects the window's default range converted: 37 * 9 / 5
  // + 32 = 98.6 and 24 * 9 / 5 + 32 = 75.2.
  Check({
      {"nothing", {}, 2, "thermal-grid: no picture given\nRun with --help for more information.\n"},
      {"no bar", {"{png}"}, 2, "say where the bar is: --colormap FILE or --bar X,Y,W,H"},
      {"unknown option", {"--bogus", "{png}"}, 2, "The following argument was not expected: --bogus"},
      {"box of three", {"--bar", "1,2,3", "{png}"}, 2, "--bar: expected X,Y,W,H (X, Y >= 0; W, H >= 1) like 300,20,12,200, got '1,2,3'"},
      {"box of five", {"--bar", "1,2,3,4,5", "{png}"}, 2, "got '1,2,3,4,5'"},
      {"empty box", {"--bar", "1,2,0,4", "{png}"}, 2, "got '1,2,0,4'"},
      {"point of three", {"--bar", "{bar}", "--at", "1,2,3", "{png}"}, 2, "--at: expected X,Y (two integers >= 0) like 120,40, got '1,2,3'"},
      {"negative point", {"--bar", "{bar}", "--at", "-1,2", "{png}"}, 2, "got '-1,2'"},
      {"point with a fraction", {"--bar", "{bar}", "--at", "1.5,2", "{png}"}, 2, "got '1.5,2'"},
      {"region of two", {"--bar", "{bar}", "--region", "1,2", "{png}"}, 2, "--region: expected X,Y,W,H"},
      {"calibration without =", {"--bar", "{bar}", "--calibrate", "1,2", "{png}"}, 2, "--calibrate: expected X,Y=T like 120,40=31.5, got '1,2'"},
      {"calibration of words", {"--bar", "{bar}", "--calibrate", "1,2=hot", "{png}"}, 2, "got '1,2=hot'"},
      {"top not a number", {"--bar", "{bar}", "--top", "abc", "{png}"}, 2, "--top: expected a number like 37 or 36.5, got 'abc'"},
      {"bottom infinite", {"--bar", "{bar}", "--bottom", "inf", "{png}"}, 2, "--bottom: expected a number"},
      {"top below bottom", {"--bar", "{bar}", "--top", "20", "--bottom", "30.5", "{png}"}, 2, "--top must be above --bottom (they are 20 and 30.5)"},
      // Half a range is not completed from the picture or a default.
      {"top alone", {"--bar", "{bar}", "--top", "20", "{png}"}, 2,
       "--top without --bottom: give both ends of the range, or neither to read the range off each picture"},
      {"bottom alone", {"--bar", "auto", "--bottom", "20", "{png}"}, 2, "--bottom without --top"},
      {"bottom alone with a colour map", {"--colormap", "{map}", "--bottom", "20", "{png}"}, 2,
       "--bottom without --top: give both ends of the range, or neither for the window's 37 .. 24 °C"},
      {"top alone in fahrenheit", {"--colormap", "{map}", "--top", "100", "--fahrenheit", "{png}"}, 2,
       "or neither for the window's 98.6 .. 75.2 °F"},
      {"top below bottom with a colour map", {"--colormap", "{map}", "--top", "20", "--bottom", "30", "{png}"}, 2,
       "(they are 20 and 30)"},
      {"negative distance", {"--bar", "{bar}", "--max-distance", "-1", "{png}"}, 2, "--max-distance: expected a distance of 0 or more like 20, got '-1'"},
      {"no jobs", {"--bar", "{bar}", "--jobs", "0", "{png}"}, 2, "--jobs"},
      {"both bars", {"--bar", "{bar}", "--colormap", "{map}", "{png}"}, 2, "--colormap excludes --bar"},
      {"reversed colour map", {"--colormap", "{map}", "--bar-reversed", "{png}"}, 2, "--bar-reversed goes with --bar, not --colormap"},
      {"a folder without pictures", {"--bar", "{bar}", "{dir}/empty"}, 2, "{dir}/empty: no pictures (.bmp .jpg .jpeg .png .tif .tiff) or videos (.mp4 .mov .m4v .mkv .webm .avi) in this folder"},
  });
}

TEST_F(CliErrors, HelpExitsWithZeroEvenAfterABadOption) {
  // The first list spells out its type because the loop deduces the element type from it; the
  // second, in bare braces, then takes the same type. It puts the unknown option before -h, so the
  // help has to win over an error that comes earlier on the line.
  for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"--help"}, {"--bogus", "-h"}}) {
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Err, "");
    EXPECT_THAT(Result.Out, HasSubstr("Usage: thermal-grid"));
  }
}

// Each option's entry in the help (its line, which starts with its names a
// few columns in, and the more deeply indented lines under it).
std::vector<std::pair<std::string, std::string>> HelpEntries(const std::string& Help) {
  std::vector<std::pair<std::string, std::string>> Entries;
  std::istringstream Lines(Help);
  // The column where the current entry's names start, or npos while no entry is open. Only lines
  // indented deeper than this belong to the entry.
  std::size_t Indent = 0;
  for (std::string Line; std::getline(Lines, Line);) {
    // A blank line has no such character and closes the entry, so indented text after it is not
    // added to the option above.
    const std::size_t Start = Line.find_first_not_of(' ');
    if (Start == std::string::npos) {
      Indent = std::string::npos;
    } else if (Line[Start] == '-' && Start > 0 && Start < 8) {
      // The names run to the first space, as in "-h,--help". Without a space, find gives npos and
      // substr stops at the end of the line, so the whole rest is taken.
      Entries.emplace_back(Line.substr(Start, Line.find(' ', Start) - Start), Line);
      Indent = Start;
    } else if (Indent != std::string::npos && Start > Indent && !Entries.empty()) {
      Entries.back().second += "\n" + Line;
    } else {
      // A line no deeper than the names, such as a heading, ends the entry, and what is indented
      // under it is left out until the next option.
      Indent = std::string::npos;
    }
  }
  return Entries;
}

TEST_F(CliErrors, TheHelpGivesAnExampleForEveryOption) {
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"--help"}, {"colormap", "--help"}, {"detect", "--help"}}) {
    SCOPED_TRACE(Arguments.front());
    const TCommandResult Result = Run(Arguments);
    ASSERT_EQ(Result.ExitCode, 0);
    const auto Entries = HelpEntries(Result.Out);
    // A floor on the count, 16 for the main help and 3 for a subcommand's: if HelpEntries
    // recognised nothing, the loop below would pass without checking anything.
    EXPECT_GE(Entries.size(), Arguments.size() == 1 ? 16u : 3u) << Result.Out;
    for (const auto& [Names, Entry] : Entries) {
      if (Names == "-h,--help") continue;
      EXPECT_THAT(Entry, HasSubstr("e.g. ")) << Names;
    }
  }
}

TEST_F(CliErrors, APictureThatFailsIsNamedWithItsReadersMessageAndTheBatchGoesOn) {
  // The same bytes are saved under four extensions, and each name is expected to give a different
  // reader's message. The 0x47 0x49 in the JPEG message are the 'G' and 'I' that start them.
  const std::vector<std::uint8_t> Junk = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Folder.Write("junk.bmp", Junk);
  Folder.Write("junk.jpg", Junk);
  Folder.Write("junk.png", Junk);
  Folder.Write("junk.gif", Junk);
  // A valid bitmap two pixels wide and one high, so the colour map case fails on its row count and
  // not on its format.
  std::vector<std::uint8_t> OneRow = BmpWriter::WriteBmp24(2, 1, {clWhite, clWhite});
  Folder.Write("onerow.bmp", OneRow);
  const std::string Bar = "--bar";
  // The cases off the picture sit just past the 320 x 240 edge: columns end at 319, so 320,0 is
  // outside; rows end at 239, so 10,240 is; and a region at 300 that is 21 wide reaches 321 while
  // its height still fits. The calibration to 20 is out of order because the bar's bottom already
  // stands at 24.
  Check({
      {"missing", {Bar, "{bar}", "{range}", "{dir}/missing.png", "{png}"}, 1,
       "thermal-grid: {dir}/missing.png: Cannot open file \"{dir}/missing.png\". No such file or directory: "
       "there is no such file; check the name and the folder\n"},
      {"bitmap", {Bar, "{bar}", "{range}", "{dir}/junk.bmp", "{png}"}, 1, "thermal-grid: {dir}/junk.bmp: Bitmap image is not valid: "
       "the file is not a BMP picture, or its headers are damaged\n"},
      {"jpeg", {Bar, "{bar}", "{range}", "{dir}/junk.jpg", "{png}"}, 1, "thermal-grid: {dir}/junk.jpg: JPEG error #53 (Not a JPEG file: "
       "starts with 0x47 0x49): the file is not a JPEG picture; check what it is and its extension\n"},
      {"png", {Bar, "{bar}", "{range}", "{dir}/junk.png", "{png}"}, 1, "thermal-grid: {dir}/junk.png: PNG error: Not a PNG file: "
       "the file is not a PNG picture (or was copied as text); check what it is and its extension\n"},
      {"other kind", {Bar, "{bar}", "{range}", "{dir}/junk.gif", "{png}"}, 1, "{dir}/junk.gif: Unknown picture file extension (.gif): "
       "thermal-grid reads .bmp .jpg .jpeg .png .tif .tiff pictures\n"},
      {"bar off the picture", {Bar, "300,10,30,100", "{png}"}, 1,
       "{png}: --bar 300,10,30,100: the box is not inside the picture (320 x 240)\n"},
      {"bar of one row", {Bar, "10,10,1,1", "{png}"}, 1, "{png}: --bar 10,10,1,1: a bar needs at least two rows along its length\n"},
      {"point off the picture", {Bar, "{bar}", "{range}", "--at", "320,0", "{png}"}, 1, "{png}: --at 320,0: the point is not on the picture (320 x 240)\n"},
      {"region off the picture", {Bar, "{bar}", "{range}", "--region", "300,200,21,10", "{png}"}, 1,
       "{png}: --region 300,200,21,10: the region is not inside the picture (320 x 240)\n"},
      {"calibration off the picture", {Bar, "{bar}", "{range}", "--calibrate", "10,240=30", "{png}"}, 1,
       "{png}: --calibrate 10,240=30: the point is not on the picture (320 x 240)\n"},
      {"calibration without a range", {Bar, "{bar}", "--calibrate", "10,10=30", "{png}"}, 1,
       "thermal-grid: {png}: no range printed beside the bar: give --top and --bottom\n"},
      {"calibration out of order", {Bar, "{bar}", "{range}", "--calibrate", "10,10=20", "{png}"}, 1,
       "{png}: --calibrate: temperatures must fall from the top of the bar to its bottom, but the bottom of the "
       "bar (24.00) is not below --calibrate 10,10=20 (bar row 88)\n"},
      {"colour map missing", {"--colormap", "{dir}/nomap.bmp", "{png}"}, 1,
       "thermal-grid: --colormap {dir}/nomap.bmp: Cannot open file \"{dir}/nomap.bmp\". No such file or directory\n"},
      {"colour map of one row", {"--colormap", "{dir}/onerow.bmp", "{png}"}, 1,
       "--colormap {dir}/onerow.bmp: a colour map needs at least two rows, this one has 1; save the bar with one "
       "pixel row per temperature step, hottest at the top\n"},
  });
  // The good picture after the bad one is still read.
  const TCommandResult Result = Run(Expand({Bar, "{bar}", "{range}", "--at", "5,5", "{dir}/junk.bmp", "{png}"}));
  // One failed picture makes the whole run end with 1, even though the other was read. Readings go
  // to stdout and the failure to stderr, so the bad name must not turn up in the output.
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_THAT(Result.Out, HasSubstr(Png + "  5,5"));
  EXPECT_THAT(Result.Out, ::testing::Not(HasSubstr("junk.bmp")));
}

TEST_F(CliErrors, AFolderEntryThatCannotBeLookedAtFailsAsAPictureAndTheBatchGoesOn) {
  const std::filesystem::path Pictures = Folder.Path() / "pictures";
  std::filesystem::create_directory(Pictures);
  // A relative link target is resolved from the folder that holds the link, so this one leads back
  // to itself. The target need not exist when the link is made, which is what lets the pair below
  // refer to each other.
  std::filesystem::create_symlink("self.bmp", Pictures / "self.bmp");  // a link to itself
  std::filesystem::create_symlink("b.bmp", Pictures / "a.bmp");        // a link round two names
  std::filesystem::create_symlink("a.bmp", Pictures / "b.bmp");
  std::filesystem::copy_file(Bmp, Pictures / "scene.bmp");
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"--colormap", ColorMap, "--at", "5,5", Pictures.string()},
        {"detect", Pictures.string()}}) {
    SCOPED_TRACE(Arguments.front());
    const TCommandResult Result = Run(Arguments);
    // For detect the status alone proves little: the scene prints no range beside its bar, which
    // fails that command too. The message for each link, and the scene's name in the output, are
    // what show that the batch went on.
    EXPECT_EQ(Result.ExitCode, 1) << Result.Err;
    for (const char* Name : {"self.bmp", "a.bmp", "b.bmp"}) {
      const std::string Link = (Pictures / Name).string();
      EXPECT_THAT(Result.Err, HasSubstr("thermal-grid: " + Link + ": Cannot open file \"" + Link +
                                        "\". Too many levels of symbolic links"));
    }
    EXPECT_THAT(Result.Out, HasSubstr((Pictures / "scene.bmp").string()));
  }
}

TEST_F(CliErrors, NoMessageCarriesAControlCharacterOntoTheTerminal) {
  // A real 2 x 2 file whose header is then changed to claim a huge size, so no huge picture has to
  // be written.
  std::vector<std::uint8_t> Huge = BmpWriter::WriteBmp24(2, 2, std::vector<TColor>(4, clWhite));
  for (const int Offset : {18, 22}) {  // width and height: 30000 x 30000, past the pixel cap
    // Both fields are little-endian, low byte first: 0x75 * 256 + 0x30 = 30000. The two higher
    // bytes are already zero because the true size is 2.
    Huge[Offset] = 0x30, Huge[Offset + 1] = 0x75;
  }
  Folder.Write("huge.bmp", Huge);
  // The names and values hold raw control characters, while the expected texts hold a backslash
  // and letters: the program has to print the escape in readable form.
  Check({
      {"a reader's CR LF", {"--bar", "{bar}", "{range}", "{dir}/huge.bmp"}, 1, "thermal-grid: {dir}/huge.bmp: "},
      {"a colour map's name", {"--colormap", "{dir}/\x1b[2Jmap.bmp", "{png}"}, 1, "--colormap {dir}/\\x1b[2Jmap.bmp: "},
      {"an output's name", {"--bar", "{bar}", "{range}", "--grid", "{dir}/no\nfolder/grid.csv", "{png}"}, 1, "{dir}/no\\nfolder/grid.csv"},
      {"an option's value", {"--bar", "{bar}", "--top", "4\r0", "{png}"}, 2, "got '4\\r0'"},
      {"a colour map's output", {"colormap", "{png}", "--bar", "{bar}", "-o", "{dir}/no\nfolder/map.bmp"}, 1, "{dir}/no\\nfolder/map.bmp"},
  });
  // Check looks only for a part of the message, so a raw character elsewhere in it would go
  // unseen. Three of the same command lines are run again to examine all of stderr.
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"--bar", "{bar}", "{range}", "{dir}/huge.bmp"}, {"--colormap", "{dir}/\x1b[2Jmap.bmp", "{png}"},
        {"--bar", "{bar}", "{range}", "--grid", "{dir}/no\nfolder/grid.csv", "{png}"}}) {
    const TCommandResult Result = Run(Expand(Arguments));
    std::istringstream Lines(Result.Err);
    for (std::string Line; std::getline(Lines, Line);) {
      // getline removes the line feeds, so one leaking out of a name could not be found among the
      // characters. It would instead start a line of its own without the program's prefix, which
      // this catches.
      EXPECT_EQ(Line.rfind("thermal-grid: ", 0), 0u) << Line;
      // Catches the rest, such as a carriage return or an escape. The cast matters where char is
      // signed: a byte of a UTF-8 letter would be negative there and count as below 0x20.
      EXPECT_TRUE(std::none_of(Line.begin(), Line.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; }))
          << Line;
    }
  }
}

TEST_F(CliErrors, ACutShortPictureIsReadWithAWarningNamingTheRowsItHeld) {
  std::vector<std::uint8_t> File = BmpWriter::WriteBmp24(Scene.Width, Scene.Height, Scene.Pixels);
  // A row is 320 * 3 = 960 bytes and needs no padding. The file stores the bottom row first, so
  // cutting its tail loses rows 0-99 and keeps 100-239, while the header still claims 240.
  File.resize(File.size() - 100 * 960);  // the top 100 rows of a bottom-up file
  const std::string Cut = Folder.Write("cut.bmp", File);
  // Row 200 is among those the file holds. A cut file is a warning and not a failure, so the
  // status stays 0.
  const TCommandResult Result = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "5,200", Cut});
  EXPECT_EQ(Result.ExitCode, 0);
  EXPECT_EQ(Result.Err, "thermal-grid: " + Cut +
                            ": warning: the file ends early: it holds rows 100-239 of 240 whole; the readings of "
                            "the others are not real\n");
  // Row 50 is in the lost part, so its reading has to be marked as not in the file, and the
  // warning has to be in the JSON as well as on stderr.
  const TCommandResult Json = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "5,50", "--json", Cut});
  EXPECT_THAT(Json.Out, HasSubstr("\"warnings\": [\n        \"the file ends early: it holds rows 100-239"));
  EXPECT_THAT(Json.Out, HasSubstr("\"in_file\": false"));
  // The colormap command gives the same row count but a different ending: it takes colours and not
  // readings, so it says the lost rows read as black.
  const TCommandResult Command = Run({"colormap", Cut, "--bar", BarBox, "-o", Path("cut-map.bmp")});
  EXPECT_EQ(Command.ExitCode, 0);
  EXPECT_EQ(Command.Err, "thermal-grid: " + Cut +
                         ": warning: the file ends early: it holds rows 100-239 of 240 whole; the others read as "
                         "black\n");

  std::vector<std::uint8_t> Map = BmpWriter::WriteBmp24(2, Scene.Rows, std::vector<TColor>(2 * Scene.Rows, clWhite));
  // Two pixels take 6 bytes, padded to 8, as bitmap rows are multiples of four. Dropping 8 * 10
  // bytes loses the top ten rows, which leaves 10-95 of 96.
  Map.resize(Map.size() - 8 * 10);
  const std::string CutMap = Folder.Write("cutmap.bmp", Map);
  const TCommandResult MapResult = Run({"--colormap", CutMap, "--top", "37", "--bottom", "24", Png});
  EXPECT_EQ(MapResult.ExitCode, 0);
  // This warning names the option and not a picture, since the cut file is the colour map; the
  // picture itself is whole.
  EXPECT_EQ(MapResult.Err, "thermal-grid: warning: --colormap " + CutMap +
                               ": the file ends early: it holds rows 10-95 of 96 whole; the others read as black\n");
}

}  // namespace
