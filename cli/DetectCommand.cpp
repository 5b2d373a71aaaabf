/*
 * Runs the automatic bar and range search on each picture and reports what it found, without
 * reading any temperatures. The run function expands the inputs, plans the preview names and then
 * takes the pictures one after another. Each picture yields one record that holds its findings and
 * its error side by side, and the text writer, the JSON writer and the exit status all draw on
 * that record. A failure therefore costs only its own picture, and the run goes on to the next.
 */
#include "cli/DetectCommand.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <optional>

#include "cli/Batch.h"
#include "cli/Found.h"
#include "cli/OptionMessages.h"
#include "cli/NameText.h"
#include "cli/OutputNames.h"
#include "outputs/MarkedPicture.h"
#include "pipeline/Detect.h"
#include "readings/Picture.h"

namespace {

// Read as 0xRRGGBB, these are the green, red and blue that the --preview help names, so a change
// here needs one there too.
constexpr std::uint32_t BarMark = 0x30FF30;
constexpr std::uint32_t HotMark = 0xFF5040;
constexpr std::uint32_t ColdMark = 0x40C0FF;

// What was found on one picture, or where the search stopped.
struct TPictureDetection : TDetection {
  std::string File;
  std::string Error;  // "" when both bar and range were found
  // Both sizes stay 0 when the picture could not be loaded; Json then leaves them out.
  int Width = 0;
  int Height = 0;
  // Empty until the preview has been written, so the reports name only a file that was finished.
  std::string Preview;
};

// Draws whatever was found: with a bar but no range only the box is outlined, and with neither the
// picture is written without marks. The path is recorded last, so a write that throws leaves
// Preview empty.
void WritePreview(const TRaster& Picture, TPictureDetection& Found, const std::string& Path) {
  std::vector<TPictureMark> Marks;
  if (Found.Bar) Marks.push_back({Found.Bar->Box, BarMark, ""});
  if (Found.Range) {
    Marks.push_back({Found.Range->Hot().TextBox, HotMark, Found.Range->Hot().Text});
    Marks.push_back({Found.Range->Cold().TextBox, ColdMark, Found.Range->Cold().Text});
  }
  WriteMarkedPng(Path, Picture, Marks);
  Found.Preview = Path;
}

// The edge of one picture's work: every failure ends up in Error, and what
// was found before it is kept (and drawn).
TPictureDetection Detect(const std::string& File, const std::string& PreviewPath) {
  TPictureDetection Found;
  Found.File = File;
  try {
    const TLoadedPicture Picture = LoadPicture(File);
    Found.Width = Picture.Raster.Width();
    Found.Height = Picture.Raster.Height();
    // Fills the TDetection part of Found in place instead of returning it, so what was found
    // before an exception survives the catch below.
    DetectBarAndRange(Picture.Raster, Found);
    // A missing range comes back as a stored error and not as an exception, so the preview below
    // is still drawn. Should that preview fail, its message replaces this one.
    if (Found.NoRange) Found.Error = OptionMessage(*Found.NoRange, TOptions());
    if (!PreviewPath.empty()) WritePreview(Picture.Raster, Found, PreviewPath);
  } catch (const std::exception& Error) {
    Found.Error = OptionMessage(Error, TOptions());
  }
  return Found;
}

void WriteText(std::ostream& Out, const TPictureDetection& Found) {
  Out << TerminalText(Found.File) << '\n';
  // The entry ends here without a bar; the reason stands on stderr, where RunDetectCommand writes
  // Found.Error.
  if (!Found.Bar) {
    Out << "  bar      none found\n\n";
    return;
  }
  const TBar& Bar = *Found.Bar;
  Out << "  bar      " << BoxText(Bar.Box) << ", " << (Bar.Horizontal() ? "horizontal" : "vertical")
      << ", hot end at the " << Bar.HotSide() << (Found.Range ? "" : " (no range read)") << '\n';
  Out << "  rows     " << Bar.Colors.size() << " (" << Bar.RowsCut << " cut, " << Bar.TrimmedHot
      << " trimmed at the hot end, " << Bar.TrimmedCold << " at the cold end)\n";
  if (Found.Range) {
    const TBarRange& R = *Found.Range;
    const std::string Unit = R.Unit == TPrintedUnit::None ? " (no unit printed)" : " " + UnitText(R.Unit);
    Out << "  range    " << R.Hot().Value << " to " << R.Cold().Value << Unit << '\n';
    Out << "  hot      " << PrintedText(R.Hot()) << '\n';
    Out << "  cold     " << PrintedText(R.Cold()) << '\n';
  } else {
    Out << "  range    not read\n";
  }
  // Every line tried as each end's number, nearest first.
  for (const std::optional<TEndSearch>& Search : {Found.StartSearch, Found.EndSearch}) {
    if (!Search) continue;
    std::string Title = std::string(BarEndName(Search->End)) + " end";
    // Pads the title to a fixed column so that the attempts line up: "top end" has 7 characters
    // and gets 4 blanks. Later attempts of the same end get 11 blanks in its place.
    Title.resize(11, ' ');
    if (Search->Attempts.empty()) Out << "  " << Title << "nothing printed\n";
    for (std::size_t Index = 0; Index < Search->Attempts.size(); ++Index) {
      Out << "  " << (Index == 0 ? Title : std::string(Title.size(), ' '))
          << TerminalText(AttemptText(Search->Attempts[Index])) << '\n';
    }
  }
  if (!Found.Preview.empty()) Out << "  preview  " << TerminalText(Found.Preview) << '\n';
  Out << '\n';
}

// Keeps the keys the same from picture to picture, with null for a missing bar, range or preview;
// only "error", the size and the byte forms PutName adds come and go.
nlohmann::ordered_json Json(const TPictureDetection& Found) {
  nlohmann::ordered_json Picture;
  PutName(Picture, "file", Found.File);
  Picture["ok"] = Found.Error.empty();
  if (!Found.Error.empty()) Picture["error"] = Found.Error;
  if (Found.Width > 0) {
    Picture["width"] = Found.Width;
    Picture["height"] = Found.Height;
  }
  if (Found.Bar) {
    const TBar& Bar = *Found.Bar;
    const TPixelBox& B = Bar.Box;
    Picture["bar"] = {{"box", {B.X, B.Y, B.Width, B.Height}},
                      {"horizontal", Bar.Horizontal()},
                      {"hot_end", Bar.HotSide()},
                      {"rows", Bar.Colors.size()},
                      {"rows_cut", Bar.RowsCut},
                      {"trimmed", {{"hot", Bar.TrimmedHot}, {"cold", Bar.TrimmedCold}}}};
  } else {
    Picture["bar"] = nullptr;
  }
  // Both branches must have one type, so the null is spelled out as a JSON value.
  Picture["range"] = Found.Range ? PrintedRangeJson(*Found.Range) : nlohmann::ordered_json(nullptr);
  // Made an array from the start, because a default JSON value is null and would be printed so
  // when neither end was searched.
  nlohmann::ordered_json Ends = nlohmann::ordered_json::array();
  for (const std::optional<TEndSearch>& Search : {Found.StartSearch, Found.EndSearch}) {
    if (Search) Ends.push_back(AttemptsJson(*Search));
  }
  Picture["range_attempts"] = Ends;
  // Puts the key in place first; PutName then overwrites it, adding "preview_bytes" when the path
  // is not UTF-8.
  Picture["preview"] = nullptr;
  if (!Found.Preview.empty()) PutName(Picture, "preview", Found.Preview);
  return Picture;
}

}  // namespace

CLI::App* AddDetectCommand(CLI::App& App, TDetectOptions& Options) {
  CLI::App* Command = App.add_subcommand(
      "detect",
      "Show what --bar auto and --range auto find on each picture: the bar's box, orientation and\n"
      "  hot end, its rows and trim, the range read and the boxes of the numbers it came from,\n"
      "  and every text tried at each end with what became of it (read, not a number, ...).\n"
      "  e.g. thermal-grid detect scan.png --preview scan-found.png");
  Command->add_option("PICTURE", Options.Inputs, "Pictures (.bmp .jpg .jpeg .png) and folders of them")
      ->type_name("")
      ->required();
  Command->add_option("--preview", Options.PreviewPath,
                      "Write a PNG of each picture with the bar (green) and the hot (red) and cold (blue)\n"
                      "  numbers outlined, enlarged twice below 800 columns. With several pictures PATH is\n"
                      "  a folder of <picture>.png. e.g. --preview scan-found.png")
      ->type_name("PATH");
  Command->add_flag("--json", Options.Json,
                    "One JSON document for the whole run on stdout instead of the text.\n"
                    "  e.g. --json > found.json");
  Command->footer(
      "Examples:\n"
      "  thermal-grid detect scan.jpg --preview scan-found.png\n"
      "  thermal-grid detect --json --preview found/ pictures/\n\n"
      "Exit status: 0 when every picture gave its bar and range, 1 when any did not, 2 for a usage error.");
  return Command;
}

int RunDetectCommand(const TDetectOptions& Options) {
  std::vector<std::string> Notes;
  // Takes the default for folders, so videos in them are passed over.
  const std::vector<std::string> Files = ExpandInputs(Options.Inputs, Notes);
  for (const std::string& Note : Notes) std::cerr << "thermal-grid: " << TerminalText(Note) << '\n';
  if (Files.empty()) {
    std::cerr << "thermal-grid: no picture to look at\nRun with --help for more information.\n";
    return 2;
  }
  // PlanOutputs works from reading options. A default set carrying just the preview path lets this
  // command share its naming rules and its checks.
  TOptions Planned;
  Planned.PreviewPath = Options.PreviewPath;
  std::vector<TOutputNames> Outputs;
  if (const std::string Problem = PlanOutputs(Planned, Files, Outputs); !Problem.empty()) {
    std::cerr << "thermal-grid: " << TerminalText(Problem) << "\nRun with --help for more information.\n";
    return 2;
  }
  // Waits until the plan has been accepted, so a usage error leaves the disk untouched.
  for (const std::string& Warning : RemoveLeftovers(OutputTargets(Outputs))) {
    std::cerr << "thermal-grid: warning: " << TerminalText(Warning) << '\n';
  }
  int Failed = 0;
  nlohmann::ordered_json Pictures = nlohmann::ordered_json::array();
  for (std::size_t Index = 0; Index < Files.size(); ++Index) {
    // Outputs runs parallel to Files, so one index serves both.
    const TPictureDetection Found = Detect(Files[Index], Outputs[Index].Preview);
    if (!Found.Error.empty()) {
      std::cerr << "thermal-grid: " << TerminalText(Found.File + ": " + Found.Error) << '\n';
      ++Failed;
    }
    // Text goes out picture by picture, while JSON entries are gathered so that stdout carries a
    // single document after the loop. Errors go to stderr in both modes.
    if (Options.Json) {
      Pictures.push_back(Json(Found));
    } else {
      WriteText(std::cout, Found);
    }
  }
  if (Options.Json) std::cout << JsonText({{"pictures", Pictures}, {"failed", Failed}}) << '\n';
  std::cout.flush();
  return Failed == 0 ? 0 : 1;
}
