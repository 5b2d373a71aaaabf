/*
 * Writes what was read of the videos in three forms: CSV, JSON and a line chart. The CSV functions
 * work frame by frame and keep nothing between calls, so header and lines agree only if both get
 * the same SeveralVideos and the frames carry their points and regions in the header's order. The
 * JSON and the chart work on finished results and need the frames kept in them. A missing reading
 * becomes an empty CSV field, a JSON null or a gap in the chart.
 */
#include "cli/VideoReport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/Found.h"
#include "outputs/SeriesPlot.h"

namespace {

// NaN, which stands for no reading, becomes an empty field; 36.456 with two decimals becomes
// "36.46".
std::string Fixed(double Value, int Decimals) {
  if (std::isnan(Value)) return "";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

// A CSV field: quoted where it holds the separator.
std::string Field(const std::string& Text) {
  // A quote also forces quoting, and each one inside is doubled: a,"b" becomes "a,""b""".
  if (Text.find_first_of(",\"") == std::string::npos) return Text;
  std::string Quoted = "\"";
  for (const char C : Text) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + "\"";
}

std::vector<std::string> RegionNames(const TOptions& Options) {
  std::vector<std::string> Names;
  for (const TOptions::TRegion& Region : Options.Regions) Names.push_back(Region.Given);
  // With neither regions nor points asked for, the columns are those of one region named "all".
  // With points alone there are no region columns.
  if (Names.empty() && Options.Points.empty()) Names.push_back("all");
  return Names;
}

// The order is shared with Values in Stat(): index 2 is the mean in both. A statistic added to one
// has to be added to the other and to the loop bound in WriteVideoCsvLine.
constexpr const char* StatNames[] = {"min", "max", "mean", "median", "std dev"};

double Stat(const TRegionStats& Stats, int Index) {
  const double Values[] = {Stats.Min, Stats.Max, Stats.Mean, Stats.Median, Stats.StandardDeviation};
  return Values[Index];
}

// JSON has no NaN or infinity, so a value that is not finite is written as null.
nlohmann::ordered_json Number(double Value) {
  if (!std::isfinite(Value)) return nullptr;
  return Value;
}

}  // namespace

void WriteVideoCsvHeader(std::ostream& Out, const TOptions& Options, bool SeveralVideos) {
  const std::string Unit = Options.Unit();
  std::vector<std::string> Header;
  if (SeveralVideos) Header.push_back("video");
  Header.insert(Header.end(), {"frame", "time s"});
  for (const TPoint& Point : Options.Points) Header.push_back("at " + Point.Given + " " + Unit);
  for (const std::string& Region : RegionNames(Options)) {
    for (const char* Stat : StatNames) Header.push_back("region " + Region + " " + Stat + " " + Unit);
  }
  std::string Line;
  // An empty Line marks the first name, which gets no comma before it. This works because the
  // first name is "video" or "frame", never an empty one.
  for (const std::string& Name : Header) Line += (Line.empty() ? "" : ",") + Field(Name);
  Out << Line << '\n';
}

void WriteVideoCsvLine(std::ostream& Out, const TFrameResult& Frame, const std::string& Video, bool SeveralVideos) {
  std::string Line = SeveralVideos ? Field(Video) + "," : "";
  Line += std::to_string(Frame.Number) + "," + Fixed(Frame.Time, 3);
  // Cells are matched to the header by position alone, so a point without a reading still has to
  // put its comma: a NaN between 30 and 31 gives "30.00,,31.00".
  for (const TPointResult& Point : Frame.Points) Line += "," + Fixed(Point.Reading.Temperature, 2);
  for (const TRegionResult& Region : Frame.Regions) {
    for (int Index = 0; Index < 5; ++Index) Line += "," + Fixed(Stat(Region.Stats, Index), 2);
  }
  Out << Line << '\n';
}

void WriteVideoJson(std::ostream& Out, const TOptions& Options, const std::vector<TVideoResult>& Results) {
  nlohmann::ordered_json Document;
  Document["unit"] = Options.Unit();
  nlohmann::ordered_json Videos = nlohmann::ordered_json::array();
  for (const TVideoResult& Result : Results) {
    nlohmann::ordered_json Video;
    Video["file"] = Result.File;
    Video["ok"] = Result.Ok;
    if (!Result.Ok) Video["error"] = Result.Error;
    Video["warnings"] = Result.Warnings;
    // A failed video keeps its place in the array but carries only its file, ok, error and
    // warnings; a consumer has to look at ok before the other keys.
    if (!Result.Ok) {
      Videos.push_back(Video);
      continue;
    }
    const TVideoInfo& Info = Result.Info;
    // Each inner pair starts with a string, which makes nlohmann build an object from the braces
    // rather than an array.
    Video["stream"] = {{"container", Info.Container}, {"codec", Info.Codec},     {"width", Info.Width},
                       {"height", Info.Height},       {"frame_rate", Info.FrameRate}, {"duration", Number(Info.Duration)}};
    Video["end"] = {{"cut_short", Result.End.CutShort}, {"text", Result.End.Text}};
    Video["frames_read"] = Result.FramesRead;
    Video["bar_searches"] = Result.BarSearches;
    Video["range_reads"] = Result.RangeReads;
    nlohmann::ordered_json LeftOut = nlohmann::ordered_json::array();
    for (const TLeftOutResult& Frame : Result.LeftOut) {
      LeftOut.push_back({{"frame", Frame.Number}, {"time", Frame.Time}, {"why", Frame.Why}, {"reason", Frame.Reason}});
    }
    Video["left_out"] = LeftOut;
    if (!Result.GridPath.empty()) Video["grid"] = Result.GridPath;
    if (!Result.PlotPath.empty()) Video["plot"] = Result.PlotPath;
    if (!Result.PreviewPath.empty()) {
      // A preview path requires two entries in PreviewFrames, the first frame's number and then
      // the hottest one's; the indexing does not check this.
      Video["preview"] = {{"file", Result.PreviewPath}, {"first", Result.PreviewFrames[0]}, {"hottest", Result.PreviewFrames[1]}};
    }
    // Filled only if the run had KeepFrames set; otherwise "frames" is an empty array although
    // "frames_read" counts them.
    nlohmann::ordered_json Frames = nlohmann::ordered_json::array();
    for (const TFrameResult& Frame : Result.Frames) {
      nlohmann::ordered_json One{{"frame", Frame.Number}, {"time", Frame.Time}, {"top", Frame.Top}, {"bottom", Frame.Bottom}};
      nlohmann::ordered_json Points = nlohmann::ordered_json::array();
      for (const TPointResult& Point : Frame.Points) {
        Points.push_back({{"at", Point.Point.Given},
                          {"temperature", Number(Point.Reading.Temperature)},
                          {"row", Point.Reading.Row},
                          {"distance", Point.Reading.Distance},
                          {"ambiguous", Point.Reading.Ambiguous}});
      }
      One["points"] = Points;
      nlohmann::ordered_json Regions = nlohmann::ordered_json::array();
      for (const TRegionResult& Region : Frame.Regions) {
        const TRegionStats& S = Region.Stats;
        Regions.push_back({{"region", Region.Given},
                           {"pixels", S.Count},
                           {"no_reading", S.NoReading},
                           {"min", Number(S.Min)},
                           {"max", Number(S.Max)},
                           {"mean", Number(S.Mean)},
                           {"median", Number(S.Median)},
                           {"std_dev", Number(S.StandardDeviation)}});
      }
      One["regions"] = Regions;
      Frames.push_back(One);
    }
    Video["frames"] = Frames;
    Videos.push_back(Video);
  }
  Document["videos"] = Videos;
  Out << Document.dump(2) << '\n';
}

// Builds one shared time axis and, for each region, three series with one value per moment on it.
// Result must have been read with KeepFrames, or only the left-out frames would be on the axis.
void WriteVideoPlot(const TVideoResult& Result, const std::string& Path, const char* Unit) {
  // The frames read and those left out, in time order: a left-out frame is
  // a gap in every line.
  struct TAt {
    double Time;
    const TFrameResult* Frame;
  };
  std::vector<TAt> Moments;
  // The moments point into Result.Frames, which stays unchanged for the whole call. A null pointer
  // marks a left-out frame.
  for (const TFrameResult& Frame : Result.Frames) Moments.push_back({Frame.Time, &Frame});
  for (const TLeftOutResult& Frame : Result.LeftOut) Moments.push_back({Frame.Time, nullptr});
  std::stable_sort(Moments.begin(), Moments.end(), [](const TAt& A, const TAt& B) { return A.Time < B.Time; });
  std::vector<double> Times;
  for (const TAt& Moment : Moments) Times.push_back(Moment.Time);
  // The first frame's regions stand for those of the whole video: every later frame is indexed
  // with the same region numbers and must have as many.
  const std::size_t Regions = Result.Frames.empty() ? 0 : Result.Frames.front().Regions.size();
  // Per region a hue: the mean in full, the minimum and maximum lighter.
  constexpr std::uint32_t Hues[][3] = {{0xD02020, 0x2050D0, 0xE08000}, {0x208020, 0x6060A0, 0x90C890},
                                       {0x8020A0, 0x30A0A0, 0xC890D8}, {0xC07000, 0x505050, 0xE8B060}};
  const char* const Names[] = {"MEAN", "MIN", "MAX"};
  std::vector<TPlotSeries> Series;
  for (std::size_t Region = 0; Region < Regions; ++Region) {
    // Each region's box once, as a caption before its three lines.
    const std::string Given = Result.Frames.front().Regions[Region].Given;
    // The caption is a series without values. It is dropped for a lone "all", where there is
    // nothing to tell apart.
    if (Regions > 1 || Given != "all") Series.push_back({Given, 0, {}});
    for (int Stat = 0; Stat < 3; ++Stat) {
      TPlotSeries One;
      One.Label = Names[Stat];
      // Stat runs over mean, minimum, maximum, the order of Names and of each row of Hues. The
      // fifth region, index 4, takes the first row's colours again.
      One.Rgb = Hues[Region % 4][Stat];
      for (const TAt& Moment : Moments) {
        if (Moment.Frame == nullptr) {
          // The NaN keeps Values as long as Times. With moments at 0, 1 and 2 s and the middle
          // frame left out, the means could be 30, NaN, 31.
          One.Values.push_back(std::numeric_limits<double>::quiet_NaN());
          continue;
        }
        const TRegionStats& S = Moment.Frame->Regions[Region].Stats;
        One.Values.push_back(Stat == 0 ? S.Mean : Stat == 1 ? S.Min : S.Max);
      }
      Series.push_back(std::move(One));
    }
  }
  WriteSeriesPlot(Path, Times, Series, Unit);
}
