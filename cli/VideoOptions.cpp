/*
 * Turns the command line's video options into a frame selection and a plot path. The two parsers
 * each serve twice: a validator calls one to refuse bad text, then the option's callback parses
 * the same text again and takes the value. CheckVideoOptions belongs after the parsing, since it
 * compares the two ends of the time range, which no single option's validator sees together.
 */
#include "cli/VideoOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "cli/Options.h"

namespace {

// CLI11 takes a non-empty string from a validator as the error to show, so "" means accepted.
// Accepts is a plain function pointer, so only lambdas without captures can be passed.
CLI::Validator Wanting(bool (*Accepts)(const std::string&), const std::string& What) {
  return CLI::Validator(
      [Accepts, What](std::string& Value) -> std::string {
        return Accepts(Value) ? "" : "expected " + What + ", got '" + Value + "'";
      },
      "", "value");
}

}  // namespace

std::optional<TFrameSelection> ParseEvery(const std::string& Text) {
  TFrameSelection Selection;
  // A trailing s selects the time step: "0.5s" sets EverySeconds to 0.5 and leaves EveryFrames at
  // its default.
  if (!Text.empty() && Text.back() == 's') {
    const std::optional<double> Step = ParseNumber(Text.substr(0, Text.size() - 1));
    if (!Step || *Step <= 0) return std::nullopt;
    Selection.EverySeconds = *Step;
    return Selection;
  }
  int Count = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Count);
  // Stop has to reach End, or "5x" would pass as 5. "0" and a count too large for an int are
  // refused too.
  if (Text.empty() || Error != std::errc() || Stop != End || Count < 1) return std::nullopt;
  Selection.EveryFrames = Count;
  return Selection;
}

std::optional<double> ParseSeconds(const std::string& Given) {
  std::string Text = Given;
  if (!Text.empty() && Text.back() == 's') Text.pop_back();
  double Minutes = 0;
  if (const std::size_t Colon = Text.find(':'); Colon != std::string::npos) {
    int Whole = 0;
    const char* End = Text.data() + Colon;
    const auto [Stop, Error] = std::from_chars(Text.data(), End, Whole);
    if (Colon == 0 || Error != std::errc() || Stop != End || Whole < 0) return std::nullopt;
    Minutes = Whole;
    Text = Text.substr(Colon + 1);
    if (Text.empty() || Text.find(':') != std::string::npos) return std::nullopt;
  }
  const std::optional<double> Seconds = ParseNumber(Text);
  // The limit of 60 holds only after a non-zero minute part: "1:75" is refused, while "75" and
  // "0:75" both give 75. "1:02.5" gives 1 * 60 + 2.5 = 62.5.
  if (!Seconds || *Seconds < 0 || (Minutes > 0 && *Seconds >= 60)) return std::nullopt;
  return Minutes * 60 + *Seconds;
}

void AddVideoOptions(CLI::App& App, TVideoOptions& Options) {
  CLI::Option_group* Video = App.add_option_group(
      "Videos", "Inputs that are videos by their content (MP4, MOV, MKV, AVI, ...): each frame is read as a picture");
  Video->add_option_function<std::string>(
           "--every",
           [&Options](const std::string& Text) {
             // The dereference relies on CLI11 running the check before this callback. Only the
             // two step fields are copied, so a start or end already stored in Selection survives.
             const TFrameSelection Every = *ParseEvery(Text);
             Options.Selection.EveryFrames = Every.EveryFrames;
             Options.Selection.EverySeconds = Every.EverySeconds;
           },
           "Read every Nth frame, or the first frame at or after every step of T seconds from\n"
           "  --start (default: every frame). e.g. --every 5, --every 0.5s")
      ->type_name("N|Ts")
      ->check(Wanting([](const std::string& Text) { return ParseEvery(Text).has_value(); },
                      "a frame count like 5 or a time step like 0.5s"));
  Video->add_option_function<std::string>(
           "--start", [&Options](const std::string& Text) { Options.Selection.Start = *ParseSeconds(Text); },
           "Read from this time on, in seconds or minutes:seconds. e.g. --start 12.5, --start 1:30")
      ->type_name("T")
      ->check(Wanting([](const std::string& Text) { return ParseSeconds(Text).has_value(); },
                      "a time like 12.5 or 1:30"));
  Video->add_option_function<std::string>(
           "--end", [&Options](const std::string& Text) { Options.Selection.End = *ParseSeconds(Text); },
           "Read up to this time. e.g. --end 90, --end 2:00")
      ->type_name("T")
      ->check(Wanting([](const std::string& Text) { return ParseSeconds(Text).has_value(); },
                      "a time like 90 or 2:00"));
  Video->add_option("--plot", Options.PlotPath,
                    "Write a PNG line chart of each region's mean, minimum and maximum over the video's\n"
                    "  time (the whole frame without --region). e.g. --plot series.png")
      ->type_name("PATH.png");
}

std::string CheckVideoOptions(const TVideoOptions& Options) {
  const TFrameSelection& Selection = Options.Selection;
  // The negated comparison refuses equal times and also a NaN on either side.
  if (!(Selection.End > Selection.Start)) {
    return "--end must be after --start (they are " + NumberText(Selection.End) + " and " +
           NumberText(Selection.Start) + " s)";
  }
  return "";
}
