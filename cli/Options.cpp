/*
 * Declares the reading options on a CLI11 parser, turns their texts into a TOptions and settles
 * what only the combination of options can tell. AddReadingOptions comes first and ties the parser
 * to the TOptions by reference, so that object must outlive the parse. During the parse each
 * validator runs before its option's callback, and both use the same Parse function, which is why
 * callbacks dereference results untested. CheckOptions comes last: RangeSource, Top, Bottom and
 * Jobs are not final until it has returned "".
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <thread>

#include "outputs/GridKinds.h"
#include "readings/Picture.h"
#include "video/VideoSniff.h"

namespace {

// The --grid-format words, one per grid kind.
std::vector<std::string> GridKindNames() {
  std::vector<std::string> Names;
  // The words come from the table of kinds, so a kind added there is accepted by --grid-format
  // with no change here.
  for (const TGridKind& Kind : GridKinds()) Names.emplace_back(Kind.Name);
  return Names;
}

std::vector<std::string> Split(const std::string& Text, char Separator) {
  // Starting with one empty part gives one part more than there are separators: "" gives one,
  // "1,2," gives three with an empty last. Empty parts are kept so that the callers' counts and
  // ParseInteger refuse them.
  std::vector<std::string> Parts(1);
  for (const char C : Text) {
    if (C == Separator) {
      Parts.emplace_back();
    } else {
      Parts.back() += C;
    }
  }
  return Parts;
}

std::optional<int> ParseInteger(const std::string& Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  // from_chars skips no spaces and takes no '+', and it reports a number too large for int as an
  // error. On "12px" it stops after 12, so Stop differs from End and the text is refused.
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Stop != End) return std::nullopt;
  return Value;
}

// A validator for an option whose value Parse must accept; the message says
// what was wanted, with an example.
template <class TParse>
CLI::Validator Expecting(TParse Parse, const std::string& What) {
  // CLI11 takes an empty result as accepted and anything else as the error to show. The lambda
  // holds copies of Parse and What because the validator is used long after this call has
  // returned.
  return CLI::Validator(
      [Parse, What](std::string& Value) -> std::string {
        // The result is only tested for truth, so Parse may return a bool or an optional. An
        // optional holding 0 counts as accepted, which lets "--bottom 0" through.
        if (Parse(Value)) return "";
        return "expected " + What + ", got '" + Value + "'";
      },
      "", "value");
}

}  // namespace

std::optional<TPixelBox> ParseBox(const std::string& Text) {
  const std::vector<std::string> Parts = Split(Text, ',');
  if (Parts.size() != 4) return std::nullopt;
  std::optional<int> Values[4];
  for (int I = 0; I < 4; ++I) {
    Values[I] = ParseInteger(Parts[static_cast<std::size_t>(I)]);
    if (!Values[I]) return std::nullopt;
  }
  const TPixelBox Box{*Values[0], *Values[1], *Values[2], *Values[3]};
  // The smallest box accepted is 0,0,1,1. There is no upper limit here because no picture is known
  // yet: a box past the edge of a picture passes this test.
  if (Box.X < 0 || Box.Y < 0 || Box.Width < 1 || Box.Height < 1) return std::nullopt;
  return Box;
}

std::optional<TPoint> ParsePoint(const std::string& Text) {
  const std::vector<std::string> Parts = Split(Text, ',');
  if (Parts.size() != 2) return std::nullopt;
  const std::optional<int> X = ParseInteger(Parts[0]), Y = ParseInteger(Parts[1]);
  if (!X || !Y || *X < 0 || *Y < 0) return std::nullopt;
  // The text is kept beside the numbers so that messages and the table can show the point as it
  // was typed.
  return TPoint{*X, *Y, Text};
}

std::optional<double> ParseNumber(const std::string& Text) {
  double Value = 0;
  const char* End = Text.data() + Text.size();
  // The fixed format knows no exponent: "1e3" stops at the 'e' and is refused as having text left
  // over. The decimal sign is a point in every locale. "inf" and "nan" do parse, so isfinite has
  // to turn them away.
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value, std::chars_format::fixed);
  if (Text.empty() || Error != std::errc() || Stop != End || !std::isfinite(Value)) return std::nullopt;
  return Value;
}

std::optional<TCalibrationPoint> ParseCalibration(const std::string& Text) {
  // The cut is at the first '='. In "120,40=31.5" the point is 120,40 and the temperature 31.5; a
  // second '=' would land in the number and make ParseNumber refuse it.
  const std::size_t Equals = Text.find('=');
  if (Equals == std::string::npos) return std::nullopt;
  const std::optional<TPoint> Point = ParsePoint(Text.substr(0, Equals));
  const std::optional<double> Temperature = ParseNumber(Text.substr(Equals + 1));
  if (!Point || !Temperature) return std::nullopt;
  // Given takes the whole text, temperature included, because error messages quote it right after
  // "--calibrate".
  return TCalibrationPoint{Point->X, Point->Y, *Temperature, Text};
}

// Plain values are bound straight to their field. Values with a form of their own go through
// add_option_function as text, so that the parser behind the validator also does the conversion
// and the typed text can be kept.
void AddReadingOptions(CLI::App& App, TOptions& Options) {
  App.add_option("PICTURE", Options.Inputs,
                 "Pictures (" + PictureExtensionsText() + ") and videos (by their content: MP4, MOV, MKV, AVI, ...), "
                 "and folders of them (their pictures and their " + VideoExtensionsText() +
                     " videos), read in name order")
      ->type_name("");

  // The group only shapes the help and does not itself demand one of the two. Giving both is
  // refused by the excludes call below, giving neither by CheckOptions.
  CLI::Option_group* Bar = App.add_option_group("The bar", "Where the colour bar comes from (one of the two)");
  CLI::Option* ColorMap = Bar->add_option("--colormap", Options.ColorMap,
                  "A colour-map BMP in the window's form: column 1, hottest row at the top\n"
                  "  e.g. --colormap ColorMap.bmp")
      ->type_name("FILE");
  CLI::Option* Box = Bar->add_option_function<std::string>(
         "--bar",
         [&Options](const std::string& Text) {
           // Afterwards either BarAuto is true or Bar holds a box, never both from one value.
           // CheckOptions relies on Bar staying empty for "auto".
           Options.BarAuto = Text == "auto";
           if (!Options.BarAuto) Options.Bar = ParseBox(Text);
           Options.BarGiven = Text;
         },
         "The bar's box on each picture, frame included: cut it out, each row the per-channel median\n"
         "  across the bar, ends that break its progression trimmed. Vertical: hottest at the top;\n"
         "  wider than high: hottest at the right. e.g. --bar 300,20,12,200\n"
         "  --bar auto finds it on each picture: a strip at least 2 pixels across and 48 long, each\n"
         "  row of one colour, changing smoothly through many colours; the search trims its ends. Its\n"
         "  hot end is the one with the larger printed number when the range is read off the picture,\n"
         "  else the top (vertical) or the right (horizontal). A box's hot end stays where the options\n"
         "  put it, and the printed numbers must agree")
      ->type_name("X,Y,W,H|auto")
      ->check(Expecting([](const std::string& Text) { return Text == "auto" || ParseBox(Text); },
                        "X,Y,W,H (X, Y >= 0; W, H >= 1) like 300,20,12,200"));
  // The exclusion works in both directions. After a successful parse a non-empty ColorMap
  // therefore means that there is no --bar, which the later checks build on.
  ColorMap->excludes(Box);
  Bar->add_flag("--bar-unchecked", Options.BarUnchecked,
                "With --bar X,Y,W,H: read the box as the bar, every row of it, without the tests that\n"
                "  it holds one (at least 48 rows, of one colour across, changing smoothly through many\n"
                "  colours, never coming back) or the trim of its frame.\n"
                "  e.g. --bar 300,20,2,30 --bar-unchecked");
  Bar->add_flag("--bar-reversed", Options.BarReversed,
                "With --bar: the bar runs the other way, hottest at the bottom (or at the left).\n"
                "  e.g. --bar 20,300,200,12 --bar-reversed");

  CLI::Option_group* Range = App.add_option_group("The range", "Temperatures of the bar's ends");
  // Stored as an optional, not as a number with a default: 0 is a valid temperature, and
  // CheckRangeOptions must tell "not given" from any value.
  Range->add_option_function<std::string>(
           "--top", [&Options](const std::string& Text) { Options.TopGiven = ParseNumber(Text); },
           "Temperature of the hottest row, given with --bottom. Without them a --bar range is read\n"
           "  off each picture (see --range) and a --colormap one is the window's 37 .. 24 °C\n"
           "  (98.6 .. 75.2 °F), with a warning. e.g. --top 40.5 --bottom 18")
      ->type_name("T")
      ->check(Expecting(ParseNumber, "a number like 37 or 36.5"));
  Range->add_option_function<std::string>(
           "--bottom", [&Options](const std::string& Text) { Options.BottomGiven = ParseNumber(Text); },
           "Temperature of the coldest row, given with --top. e.g. --top 40.5 --bottom 18")
      ->type_name("T")
      ->check(Expecting(ParseNumber, "a number like 24 or -5.5"));
  // The value is ignored since the validator lets only "auto" through. The flag serves to refuse
  // contradictions: a --bar run without --top and --bottom reads its range off the picture with or
  // without it.
  Range->add_option_function<std::string>(
           "--range", [&Options](const std::string&) { Options.RangeAuto = true; },
           "--range auto reads --top and --bottom off each picture, as --bar does unless they are\n"
           "  given: the numbers printed beside the bar's ends, with their units (°F becomes °C unless\n"
           "  --fahrenheit, °C becomes °F with it). Both must be read and the hot end's must be the\n"
           "  larger; else the picture fails with \"no range printed beside the bar: give --top and\n"
           "  --bottom\". e.g. --bar auto --range auto")
      ->type_name("auto")
      ->check(Expecting([](const std::string& Text) { return Text == "auto"; }, "auto"));
  Range->add_option_function<std::string>(
           "--printed-unit",
           [&Options](const std::string& Text) {
             // The validator admits only "C" and "F", so whatever is not "F" is Celsius.
             // TPrintedUnit::None remains the sign that the option was not given.
             Options.PrintedUnit = Text == "F" ? TPrintedUnit::Fahrenheit : TPrintedUnit::Celsius;
           },
           "The unit of numbers printed beside the bar without one, for a batch from one camera.\n"
           "  Without it they take the unit the picture prints elsewhere (with its spot or maximum\n"
           "  readout), and a picture that prints none fails; with it, a picture that prints another\n"
           "  fails. A video's frame is left out where a picture would fail.\n"
           "  e.g. --bar auto --range auto --printed-unit F")
      ->type_name("C|F")
      ->check(Expecting([](const std::string& Text) { return Text == "C" || Text == "F"; }, "C or F"));
  // Only a flag is stored and no number is converted, so its place among the arguments does not
  // matter: the defaults that depend on it are chosen after the parse.
  Range->add_flag("--fahrenheit", Options.Fahrenheit,
                  "--top, --bottom and --calibrate are in °F, and so is every output.\n"
                  "  e.g. --fahrenheit --top 100 --bottom 70");
  // Without allow_extra_args(false) an option with a vector value would go on taking the arguments
  // after it, so in "--calibrate 120,40=31.5 scan.png" the picture would be read as a second
  // point.
  Range->add_option_function<std::vector<std::string>>(
           "--calibrate",
           [&Options](const std::vector<std::string>& Texts) {
             // The dereference holds because the validator has already run ParseCalibration on the
             // same text. The order typed is kept, as errors name a point by its index here.
             for (const std::string& Text : Texts) Options.Calibration.push_back(*ParseCalibration(Text));
           },
           "A known temperature at a picture point (repeatable): rows map to temperatures piecewise\n"
           "  linearly through the ends and the points' matched rows. e.g. --calibrate 120,40=31.5")
      ->type_name("X,Y=T")
      ->allow_extra_args(false)
      ->check(Expecting(ParseCalibration, "X,Y=T like 120,40=31.5"));

  CLI::Option_group* Match = App.add_option_group("Matching", "How colours become readings");
  Match->add_flag("--interpolate", Options.Match.Interpolate,
                  "Read between the matched row and its better neighbour, by projecting the colour\n"
                  "  onto the segment between their colours. e.g. --interpolate");
  // In the check, value_or(-1) makes text that is no number fail the same test as a negative one.
  // A distance of 0 is accepted.
  Match->add_option_function<std::string>(
           "--max-distance",
           [&Options](const std::string& Text) { Options.Match.MaxDistance = *ParseNumber(Text); },
           "No reading where the colour is farther than D RGB units from every bar row\n"
           "  (empty in CSV, NaN in NPY and TIFF). e.g. --max-distance 20")
      ->type_name("D")
      ->check(Expecting([](const std::string& Text) { return ParseNumber(Text).value_or(-1) >= 0; },
                        "a distance of 0 or more like 20"));

  CLI::Option_group* Out = App.add_option_group("Outputs", "What is read and written");
  Out->add_option_function<std::vector<std::string>>(
         "--at",
         [&Options](const std::vector<std::string>& Texts) {
           for (const std::string& Text : Texts) Options.Points.push_back(*ParsePoint(Text));
         },
         "A point to read (repeatable): temperature, row, distance, flags. e.g. --at 120,40")
      ->type_name("X,Y")
      ->allow_extra_args(false)
      ->check(Expecting(ParsePoint, "X,Y (two integers >= 0) like 120,40"));
  Out->add_option_function<std::vector<std::string>>(
         "--region",
         [&Options](const std::vector<std::string>& Texts) {
           // The box is kept with its text, which OptionMessage quotes when the region is not on
           // the picture.
           for (const std::string& Text : Texts) Options.Regions.push_back({*ParseBox(Text), Text});
         },
         "A region's statistics (repeatable): count, no-reading count, min, max, mean, median,\n"
         "  standard deviation. Without --at and --region: the whole picture. e.g. --region 0,0,100,80")
      ->type_name("X,Y,W,H")
      ->allow_extra_args(false)
      ->check(Expecting(ParseBox, "X,Y,W,H (X, Y >= 0; W, H >= 1) like 0,0,100,80"));
  // Only stored here. Whether PATH is a file or a folder depends on the number of pictures, so its
  // extension is judged later, by PlanOutputs.
  Out->add_option("--grid", Options.GridPath,
                  "Write each picture's whole temperature grid, by extension: .csv (a line per picture row,\n"
                  "  two decimals, empty for no reading), .npy (float32, NaN for none) or .tif/.tiff (32-bit\n"
                  "  float). With several pictures PATH is a folder and each grid is named after its\n"
                  "  picture, in --grid-format. e.g. --grid scan.csv, --grid grids/")
      ->type_name("PATH");
  // GridFormat stays empty when not given, and "csv" is filled in only by PlanOutputs. Setting it
  // here would hide whether the user asked for csv, and a single "--grid scan.npy" would then be
  // refused as contradicting it.
  Out->add_option("--grid-format", Options.GridFormat, "The grids' kind in a --grid folder (default csv). e.g. --grid grids/ --grid-format tif")
      ->type_name(GridKindNamesText())
      ->check(CLI::IsMember(GridKindNames()));
  Out->add_option("--preview", Options.PreviewPath,
                  "Write a PNG of each picture beside a grey rendering of its grid (hot white, cold black,\n"
                  "  no reading magenta) with a legend. With several pictures PATH is a folder of\n"
                  "  <picture>.png. e.g. --preview scan-preview.png")
      ->type_name("PATH");
  Out->add_flag("--json", Options.Json, "One JSON document for the whole run on stdout instead of the table.\n"
                "  e.g. --json > readings.json");
  // The range starts at 1, so 0 cannot be typed and is free to mean "not given" until CheckOptions
  // replaces it.
  Out->add_option("--jobs", Options.Jobs, "Pictures read at once (default: the hardware threads). e.g. --jobs 4")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
}

std::string NumberText(double Value) {
  char Text[32];
  const auto [End, Error] = std::to_chars(Text, Text + sizeof Text, Value);
  // to_chars writes no ending NUL, so the string is built from the two pointers. The shortest form
  // of a double fits well within 32 characters; "?" stands in if it ever did not.
  return Error == std::errc() ? std::string(Text, End) : "?";
}

std::string DefaultRangeText(bool Fahrenheit) {
  // Built from the constants that CheckRangeOptions copies into Top and Bottom, so the text and
  // the range used cannot drift apart.
  return Fahrenheit ? NumberText(DefaultTopFahrenheit) + " .. " + NumberText(DefaultBottomFahrenheit) + " °F"
                    : NumberText(DefaultTopCelsius) + " .. " + NumberText(DefaultBottomCelsius) + " °C";
}

namespace {

// Where the range comes from, and what does not go with that. A half-given
// range is refused rather than completed from a default or the picture: the
// other end would be a number nobody chose.
std::string CheckRangeOptions(TOptions& Options) {
  // An empty ColorMap means a bar on the picture only because CheckOptions has already refused a
  // run that names neither.
  const bool BarOnPicture = Options.ColorMap.empty();
  const bool TopOnly = Options.TopGiven && !Options.BottomGiven;
  const bool BottomOnly = Options.BottomGiven && !Options.TopGiven;
  if (Options.RangeAuto && !BarOnPicture) {
    return "--range auto reads the numbers beside a bar on the picture: it goes with --bar, not --colormap";
  }
  // Comes before the test for a half-given range. With "--range auto --top 40" the user hears of
  // the conflict, instead of being asked for --bottom and then refused again.
  if (Options.RangeAuto && (Options.TopGiven || Options.BottomGiven)) {
    return "--range auto reads --top and --bottom off each picture: give one or the other";
  }
  if (TopOnly || BottomOnly) {
    const std::string Neither = BarOnPicture ? "neither to read the range off each picture"
                                             : "neither for the window's " + DefaultRangeText(Options.Fahrenheit);
    return std::string(TopOnly ? "--top without --bottom" : "--bottom without --top") +
           ": give both ends of the range, or " + Neither;
  }
  // One end without the other has been refused above, so TopGiven being set means that BottomGiven
  // can be dereferenced too.
  if (Options.TopGiven) {
    Options.RangeSource = TSource::Given;
    Options.Top = *Options.TopGiven;
    Options.Bottom = *Options.BottomGiven;
  } else if (BarOnPicture) {
    // Top and Bottom keep their initial 0 here and are no temperatures; code that uses them must
    // look at RangeSource first.
    Options.RangeSource = TSource::Read;
  } else {
    Options.RangeSource = TSource::Default;
    Options.Top = Options.Fahrenheit ? DefaultTopFahrenheit : DefaultTopCelsius;
    Options.Bottom = Options.Fahrenheit ? DefaultBottomFahrenheit : DefaultBottomCelsius;
  }
  // Needs RangeSource settled. It concerns only --bar auto: a box given with --bar-reversed passes
  // even when the range is read.
  if (Options.RangeSource == TSource::Read && Options.BarAuto && Options.BarReversed) {
    return "--bar-reversed does not go with --bar auto when the range is read off the picture: the printed "
           "numbers say which end is hot (give --top and --bottom to read with the hot end you say)";
  }
  // Equal ends are refused too: 37 and 37 would leave every bar row at one temperature. The
  // default pairs already fall from top to bottom, so only a given range is tested.
  if (Options.RangeSource == TSource::Given && !(Options.Top > Options.Bottom)) {
    return "--top must be above --bottom (they are " + NumberText(Options.Top) + " and " +
           NumberText(Options.Bottom) + ")";
  }
  return "";
}

}  // namespace

// The first problem ends the checks, leaving later defaults unfilled, so the options are ready for
// use only when "" is returned.
std::string CheckOptions(TOptions& Options) {
  if (Options.Inputs.empty()) return "no picture given";
  if (Options.ColorMap.empty() && !Options.Bar && !Options.BarAuto) {
    return "say where the bar is: --colormap FILE or --bar X,Y,W,H (or --bar auto to find it)";
  }
  if (!Options.ColorMap.empty() && Options.BarReversed) return "--bar-reversed goes with --bar, not --colormap";
  // Bar is empty both for --bar auto and for --colormap, so this one test refuses the flag with
  // either.
  if (Options.BarUnchecked && !Options.Bar) return "--bar-unchecked goes with --bar X,Y,W,H";
  if (const std::string Problem = CheckRangeOptions(Options); !Problem.empty()) return Problem;
  // Must follow CheckRangeOptions. RangeSource starts out as TSource::Given, so an earlier test
  // would refuse --printed-unit even where the range is read off the picture.
  if (Options.PrintedUnit != TPrintedUnit::None && Options.RangeSource != TSource::Read) {
    return Options.RangeSource == TSource::Given
               ? "--printed-unit is the unit of numbers read off the picture: --top and --bottom are in the run's unit"
               : "--printed-unit is the unit of numbers read beside a bar on the picture: it goes with --bar, not "
                 "--colormap";
  }
  // hardware_concurrency may return 0 when the number is unknown; max turns that into one job.
  if (Options.Jobs == 0) Options.Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return "";
}
