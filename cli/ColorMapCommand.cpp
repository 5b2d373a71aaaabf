/*
 * Offers the colormap subcommand and carries it out: a picture is loaded, the given box is cut
 * into the bar's colours, and these are resampled and written as a BMP. Registration binds each
 * option to a field of the caller's struct, so that struct must outlive the parse that fills it.
 * The run relies on the box having passed the validator set at registration. Failures while
 * reading or writing come up as exceptions, which the run function turns into one message and
 * status 1.
 */
#include "cli/ColorMapCommand.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "cli/Found.h"
#include "cli/NameText.h"
#include "cli/OptionMessages.h"
#include "cli/Options.h"
#include "cli/OutputNames.h"
#include "outputs/ColorMapFile.h"
#include "readings/Bar.h"
#include "readings/Picture.h"

namespace {

// The one edge of the command: what goes wrong is said once, with the
// picture's name.
std::string Write(const TColorMapOptions& Options) {
  const TLoadedPicture Picture = LoadPicture(Options.Picture);
  if (Picture.CutShort()) {
    std::cerr << "thermal-grid: "
              << TerminalText(Options.Picture + ": warning: the file ends early: it holds " +
                              DescribeWholeRows(Picture) + " whole; the others read as black")
              << '\n';
  }
  // The bar of a reading's --bar: the same tests and the same trim.
  const TPixelBox Box = *ParseBox(Options.BarGiven);
  // Which end is hot depends on the way the bar lies, so the axis is taken from the box before the
  // reversal is applied.
  const THotEnd HotEnd = HotEndOf(AxisOf(Box), Options.BarReversed);
  const TBar Cut = Options.BarUnchecked
                       ? CutBar(Picture.Raster, Box, HotEnd)
                       : CutCheckedBar(Picture.Raster, Box, CheckGivenBar(Picture.Raster, Box), HotEnd);
  // Reached only when loading and cutting threw nothing, so a refused box leaves the output
  // unwritten.
  WriteColorMapBmp(Options.Output, ResampleBar(Cut.Colors, Options.Rows));
  return Options.Output + ": " + std::to_string(Options.Rows) + " rows from the bar " + Options.BarGiven + " of " +
         Options.Picture + " (" + std::to_string(Cut.RowsCut) + " rows cut, " + std::to_string(Cut.TrimmedHot) +
         " trimmed at the hot end, " + std::to_string(Cut.TrimmedCold) + " at the cold end" +
         (Cut.TrimReason.empty() ? "" : ": " + Cut.TrimReason) + ")";
}

}  // namespace

CLI::App* AddColorMapCommand(CLI::App& App, TColorMapOptions& Options) {
  CLI::App* Command = App.add_subcommand(
      "colormap",
      "Write a colour-map BMP for the window, cut from a picture's bar.\n"
      "  e.g. thermal-grid colormap scan.png --bar 300,20,12,200 -o ColorMap.bmp --rows 96");
  Command->add_option("PICTURE", Options.Picture, "The picture (" + PictureExtensionsText() + ")")->required();
  Command->add_option("--bar", Options.BarGiven, "The bar's box, frame included. e.g. --bar 300,20,12,200")
      ->type_name("X,Y,W,H")
      ->required()
      ->check(CLI::Validator(
          [](std::string& Text) -> std::string {
            // CLI11 takes an empty string as acceptance. This is the same ParseBox whose result
            // Write dereferences without a test, so the two must go on accepting the same texts.
            return ParseBox(Text) ? "" : "expected X,Y,W,H (X, Y >= 0; W, H >= 1) like 300,20,12,200, got '" + Text + "'";
          },
          "", "box"));
  Command->add_flag("--bar-unchecked", Options.BarUnchecked,
                    "Cut the box as the bar, every row of it, without the tests that it holds one or the\n"
                    "  trim of its frame. e.g. --bar 300,20,2,30 --bar-unchecked");
  Command->add_flag("--bar-reversed", Options.BarReversed,
                    "The bar runs the other way: hottest at the bottom (or at the left).\n"
                    "  e.g. --bar 20,300,200,12 --bar-reversed");
  Command->add_option("-o,--output", Options.Output, "The colour map to write. e.g. -o ColorMap.bmp")
      ->type_name("MAP.bmp")
      ->required();
  // The lower bound agrees with LoadColorMap in cli/Main.cpp, which refuses a map of fewer than
  // two rows.
  Command->add_option("--rows", Options.Rows,
                      "Rows of the map (default 96, which fits the window's panel with its estimate line).\n"
                      "  e.g. --rows 64")
      ->type_name("N")
      ->check(CLI::Range(2, 100000));
  return Command;
}

int RunColorMapCommand(const TColorMapOptions& Options) {
  // Comes before anything on disk is touched, since writing the map over its own picture would
  // destroy the input.
  if (const std::string Problem = CheckOutputSparesInputs("-o", Options.Output, {Options.Picture}, "the picture");
      !Problem.empty()) {
    std::cerr << "thermal-grid: " << TerminalText(Problem) << "\nRun with --help for more information.\n";
    return 2;
  }
  for (const std::string& Warning : RemoveLeftovers({Options.Output})) {
    std::cerr << "thermal-grid: warning: " << TerminalText(Warning) << '\n';
  }
  try {
    std::cout << TerminalText(Write(Options)) << '\n';
  } catch (const std::exception& Error) {
    // This command has no reading options, so the message is worded against a default TOptions.
    std::cerr << "thermal-grid: " << TerminalText(Options.Picture + ": " + OptionMessage(Error, TOptions())) << '\n';
    return 1;
  }
  return 0;
}
