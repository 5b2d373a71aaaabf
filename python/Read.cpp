// tg.read: one picture's reading through the core's pipeline, as
// thermal-grid reads it, and the statistics of its regions; the plan and
// the reading's dict that tg.read_video shares.
#include "python/Read.h"

#include <pybind11/stl.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "python/Face.h"
#include "readings/Stats.h"
#include "scale/ColorScale.h"

namespace {

// The colour tables of every bar read so far, shared by all calls on all
// threads, as a batch of thermal-grid shares them: the pictures of one
// camera share their bar, and each colour is matched once.
const std::shared_ptr<TColorTables>& Tables() {
  static const auto Shared = std::make_shared<TColorTables>();
  return Shared;
}

// The calls of read between their start and their end, on any thread. The
// default threads of a picture are the machine's shared among them: eight
// threads of the caller's each reading a picture on all of the machine's
// would start several threads a picture, more than there are to run them,
// each matching its band's colours again, and read far slower (2.7 times,
// measured) than with one each.
class TCallsReading {
public:
  TCallsReading() noexcept { FCount.fetch_add(1, std::memory_order_relaxed); }
  ~TCallsReading() { FCount.fetch_sub(1, std::memory_order_relaxed); }
  TCallsReading(const TCallsReading&) = delete;
  TCallsReading& operator=(const TCallsReading&) = delete;
  // This call's share of the machine's threads, at least one.
  static int ThreadsEach() noexcept {
    const int Machine = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, Machine / std::max(1, FCount.load(std::memory_order_relaxed)));
  }

private:
  static inline std::atomic<int> FCount{0};
};

// A picture's failure with the plan's words for the core's errors.
template <class TRead>
TPictureReading Reading(const TPlan& Plan, const std::optional<std::string>& File, TRead Read) {
  try {
    py::gil_scoped_release Unlocked;
    return Read();
  } catch (const std::exception& Error) {
    throw PlanFailure(Error, Plan, File);
  }
}

TBarSource BarSourceOf(const std::string& Name) {
  if (Name == "found") return TBarSource::Found;
  if (Name == "box") return TBarSource::Box;
  if (Name == "cut") return TBarSource::Cut;
  if (Name == "colors") return TBarSource::Colors;
  throw py::value_error("bar source: " + Name);
}

const char* BarSourceName(TBarSource Source) {
  switch (Source) {
    case TBarSource::Found: return "found";
    case TBarSource::Box: return "given";
    case TBarSource::Cut: return "given";
    case TBarSource::Colors: return "colormap";
  }
  return "given";
}

TSource RangeSourceOf(const std::string& Name) {
  if (Name == "read") return TSource::Read;
  if (Name == "given") return TSource::Given;
  if (Name == "default") return TSource::Default;
  throw py::value_error("range source: " + Name);
}

TPrintedUnit UnitOf(const std::string& Letter) {
  if (Letter == "C") return TPrintedUnit::Celsius;
  if (Letter == "F") return TPrintedUnit::Fahrenheit;
  return TPrintedUnit::None;
}

std::vector<TColor> ColorsOf(const TColorArray& Colors) {
  const auto View = Colors.unchecked<2>();
  std::vector<TColor> Out;
  for (py::ssize_t Row = 0; Row < View.shape(0); ++Row) Out.push_back(RGB(View(Row, 0), View(Row, 1), View(Row, 2)));
  return Out;
}

py::array_t<std::uint8_t> ColorArray(const std::vector<TColor>& Colors) {
  py::array_t<std::uint8_t> Out({static_cast<py::ssize_t>(Colors.size()), py::ssize_t{3}});
  auto View = Out.mutable_unchecked<2>();
  for (std::size_t Row = 0; Row < Colors.size(); ++Row) {
    const auto Index = static_cast<py::ssize_t>(Row);
    View(Index, 0) = static_cast<std::uint8_t>(RedOf(Colors[Row]));
    View(Index, 1) = static_cast<std::uint8_t>(GreenOf(Colors[Row]));
    View(Index, 2) = static_cast<std::uint8_t>(BlueOf(Colors[Row]));
  }
  return Out;
}

py::dict StatsDict(const TRegionStats& Stats) {
  py::dict Out;
  Out["count"] = Stats.Count;
  Out["no_reading"] = Stats.NoReading;
  Out["far"] = Stats.Far;
  Out["min"] = Stats.Min;
  Out["max"] = Stats.Max;
  Out["mean"] = Stats.Mean;
  Out["median"] = Stats.Median;
  Out["standard_deviation"] = Stats.StandardDeviation;
  return Out;
}

py::dict BarDict(const TBarUsed& Bar) {
  py::dict Out;
  const bool OnPicture = !Bar.FromColorMap();
  Out["source"] = BarSourceName(Bar.Source);
  Out["box"] = OnPicture ? py::object(BoxTuple(Bar.Box)) : py::object(py::none());
  Out["horizontal"] = Bar.Horizontal();
  Out["hot_end"] = OnPicture ? py::object(py::str(Bar.HotSide())) : py::object(py::none());
  Out["hot_end_source"] = OnPicture ? py::object(py::str(SourceName(Bar.HotEndSource))) : py::object(py::none());
  Out["rows"] = Bar.Colors.size();
  Out["rows_cut"] = Bar.RowsCut;
  Out["trimmed_hot"] = Bar.TrimmedHot;
  Out["trimmed_cold"] = Bar.TrimmedCold;
  Out["trim_reason"] = Bar.TrimReason;
  Out["colors"] = ColorArray(Bar.Colors);
  return Out;
}

py::dict RangeDict(const TPictureReading& Reading) {
  py::dict Out;
  Out["top"] = Reading.Top;
  Out["bottom"] = Reading.Bottom;
  Out["source"] = SourceName(Reading.RangeSource);
  Out["top_printed"] = Reading.Printed ? py::object(PrintedValueDict(Reading.Printed->Hot())) : py::object(py::none());
  Out["bottom_printed"] = Reading.Printed ? py::object(PrintedValueDict(Reading.Printed->Cold())) : py::object(py::none());
  Out["printed_unit"] = py::none();
  if (Reading.PrintedUnit) {
    const TUnitUsed& Unit = *Reading.PrintedUnit;
    py::dict Used;
    Used["unit"] = UnitText(Unit.Unit);
    Used["source"] = Unit.Source == TUnitUsed::TSource::Given ? "given" : "read";
    const bool Read = Unit.Source == TUnitUsed::TSource::Read;
    Used["where"] = Read ? py::object(py::str(Unit.BesideTheBar ? "bar" : "picture")) : py::object(py::none());
    Used["text"] = Read ? py::object(py::str(Unit.Text)) : py::object(py::none());
    Used["box"] = Read ? py::object(BoxTuple(Unit.TextBox)) : py::object(py::none());
    Out["printed_unit"] = Used;
  }
  py::list Anchors;
  for (const TAnchor& Anchor : Reading.Anchors) Anchors.append(py::make_tuple(Anchor.Row, Anchor.Temperature));
  Out["anchors"] = Anchors;
  return Out;
}

// A plane of the reading as an array over its memory, which the array keeps
// alive through its share of the reading.
template <class TValue>
py::object PlaneArray(const std::shared_ptr<TPictureReading>& Reading, TValue* Data, bool Present) {
  if (!Present) return py::none();
  return ArrayOwning(std::make_unique<std::shared_ptr<TPictureReading>>(Reading), Data,
                     {Reading->Grid.Height, Reading->Grid.Width});
}

}  // namespace

py::dict ReadingDict(TPictureReading&& Read) {
  const auto Reading = std::make_shared<TPictureReading>(std::move(Read));
  TGridPlanes& Grid = Reading->Grid;
  py::dict Out;
  Out["width"] = Reading->Width;
  Out["height"] = Reading->Height;
  Out["bar"] = BarDict(Reading->Bar);
  Out["range"] = RangeDict(*Reading);
  Out["warnings"] = Reading->Warnings;
  Out["whole"] = Reading->Regions.empty() ? py::object(py::none()) : py::object(StatsDict(Reading->Regions[0].Stats));
  Out["celsius"] = PlaneArray(Reading, Grid.Temperature ? Grid.Temperature->data() : nullptr, Grid.Temperature.has_value());
  Out["distance"] = PlaneArray(Reading, Grid.Distance.data(), !Grid.Distance.empty());
  Out["row"] = PlaneArray(Reading, Grid.Row.data(), !Grid.Row.empty());
  Out["flags"] = PlaneArray(Reading, Grid.Flags.data(), !Grid.Flags.empty());
  return Out;
}

TPictureFailure PlanFailure(const std::exception& Error, const TPlan& Plan, const std::optional<std::string>& File) {
  const std::string Said = PlanMessage(Error, Plan);
  return {Said == Error.what() ? FaceMessage(Error, File) : Said, File};
}

TPlan PlanOf(const std::string& Bar, const std::optional<TBoxArgument>& BarBox,
             const std::optional<TColorArray>& BarColors, std::optional<bool> Reversed, const std::string& Range,
             double Top, double Bottom, const std::string& PrintedUnit, bool Fahrenheit,
             const std::vector<TCalibrationArgument>& Calibrate, bool Interpolate, double MaxDistance,
             unsigned Planes) {
  TPlan Plan;
  Plan.Bar = BarSourceOf(Bar);
  if (BarBox) Plan.BarBox = {std::get<0>(*BarBox), std::get<1>(*BarBox), std::get<2>(*BarBox), std::get<3>(*BarBox)};
  if (BarColors) Plan.BarColors = ColorsOf(*BarColors);
  Plan.Reversed = Reversed;
  Plan.Range = RangeSourceOf(Range);
  Plan.Top = Top;
  Plan.Bottom = Bottom;
  Plan.PrintedUnit = UnitOf(PrintedUnit);
  Plan.Fahrenheit = Fahrenheit;
  for (const auto& [X, Y, Temperature, Given] : Calibrate) Plan.Calibration.push_back({X, Y, Temperature, Given});
  Plan.Match.Interpolate = Interpolate;
  Plan.Match.MaxDistance = MaxDistance;
  // The whole picture's statistics come from the grid's own pass.
  Plan.Regions.push_back({});
  Plan.Planes = Planes;
  return Plan;
}

int ThreadsOf(int Threads) {
  return Threads > 0 ? Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

py::dict Read(const std::optional<std::string>& File, const std::optional<py::array>& Pixels, const std::string& Bar,
              const std::optional<TBoxArgument>& BarBox, const std::optional<TColorArray>& BarColors,
              std::optional<bool> Reversed, const std::string& Range, double Top, double Bottom,
              const std::string& PrintedUnit, bool Fahrenheit, const std::vector<TCalibrationArgument>& Calibrate,
              bool Interpolate, double MaxDistance, unsigned Planes, int Threads) {
  const TPlan Plan = PlanOf(Bar, BarBox, BarColors, Reversed, Range, Top, Bottom, PrintedUnit, Fahrenheit, Calibrate,
                            Interpolate, MaxDistance, Planes);
  TReadingContext Context;
  const TCallsReading Counted;
  Context.Threads = Threads > 0 ? Threads : TCallsReading::ThreadsEach();
  Context.Tables = Tables();
  if (File) return ReadingDict(Reading(Plan, File, [&] { return ReadPicture(Plan, *File, Context); }));
  // (H, W, 3) bytes whose pixels and channels lie packed, read where they
  // are; the package makes any other array so.
  const py::array& Array = *Pixels;
  if (Array.ndim() != 3 || Array.shape(2) != 3 || Array.itemsize() != 1 || Array.strides(2) != 1 ||
      Array.strides(1) != 3 || Array.strides(0) < 3 * Array.shape(1)) {
    throw py::value_error("pixels: (H, W, 3) uint8 with packed pixels");
  }
  TRgbPixels In;
  In.Width = static_cast<int>(Array.shape(1));
  In.Height = static_cast<int>(Array.shape(0));
  In.Rgb = static_cast<const std::uint8_t*>(Array.data());
  In.Stride = Array.strides(0);
  return ReadingDict(Reading(Plan, std::nullopt, [&] { return ReadPicture(Plan, In, Context); }));
}

// The statistics thermal-grid gives a region, from the reading's planes: the
// pixels counted by the value they read and folded as thermal-grid folds its
// own counts, so that every statistic is the same to the bit; far from the
// flags.
py::dict Region(const py::array_t<float, py::array::c_style>& Celsius,
                const std::optional<py::array_t<std::uint8_t, py::array::c_style>>& Flags, int X, int Y, int Width,
                int Height) {
  // The package checks the box against the reading; this side still reads
  // no pixel outside the planes whatever it is given.
  if (Celsius.ndim() != 2 || (Flags && (Flags->ndim() != 2 || Flags->shape(0) != Celsius.shape(0) ||
                                        Flags->shape(1) != Celsius.shape(1)))) {
    throw py::value_error("region: celsius and flags must be planes of one size");
  }
  if (X < 0 || Y < 0 || Width < 1 || Height < 1 || X > Celsius.shape(1) - Width || Y > Celsius.shape(0) - Height) {
    throw py::value_error("region: the box is not inside the planes");
  }
  const float* Values = Celsius.data();
  const std::uint8_t* FlagValues = Flags ? Flags->data() : nullptr;
  const auto Stride = static_cast<std::size_t>(Celsius.shape(1));
  TRegionStats Stats;
  {
    py::gil_scoped_release Unlocked;
    std::unordered_map<std::uint32_t, std::uint64_t> Counts;
    std::int64_t Far = 0;
    for (int Row = Y; Row < Y + Height; ++Row) {
      const std::size_t Start = static_cast<std::size_t>(Row) * Stride + static_cast<std::size_t>(X);
      // Neighbouring pixels mostly read one value: count runs of it.
      std::uint32_t Last = 0;
      std::uint64_t Run = 0;
      for (std::size_t At = Start; At < Start + static_cast<std::size_t>(Width); ++At) {
        const auto Key = std::bit_cast<std::uint32_t>(Values[At]);
        if (Run != 0 && Key != Last) {
          Counts[Last] += Run;
          Run = 0;
        }
        Last = Key;
        ++Run;
        if (FlagValues) Far += (FlagValues[At] & FlagFar) != 0;
      }
      if (Run != 0) Counts[Last] += Run;
    }
    std::vector<TValueCount> Folded;
    Folded.reserve(Counts.size());
    for (const auto& [Key, Count] : Counts) Folded.push_back({std::bit_cast<float>(Key), Count, false});
    Stats = RegionStats(Folded);
    Stats.Far = Far;
  }
  return StatsDict(Stats);
}

// The colour map in the window's form, as thermal-grid's --colormap loads
// it: its rows and, for a file that ends early, the warning thermal-grid
// gives.
std::tuple<py::array_t<std::uint8_t>, std::optional<std::string>> ColorMap(const std::string& File) {
  TColorScale Scale;
  std::optional<std::string> Warning;
  try {
    py::gil_scoped_release Unlocked;
    Scale.LoadColorScale(File);
  } catch (const std::exception& Error) {
    throw TPictureFailure{Error.what(), File};
  }
  if (Scale.ScaleColors.size() < 2) {
    throw TPictureFailure{"a colour map needs at least two rows, this one has " +
                              std::to_string(Scale.ScaleColors.size()) +
                              "; save the bar with one pixel row per temperature step, hottest at the top",
                          File};
  }
  const TRowSpan Whole = Scale.ColorMap->WholeRows();
  const TLoadedPicture Map{Scale.ColorMap->TakeRaster(), Whole};
  if (Map.CutShort()) {
    Warning = "the file ends early: it holds " + DescribeWholeRows(Map) + " whole; the others read as black";
  }
  return {ColorArray(Scale.ScaleColors), Warning};
}

}  // namespace

void AddRead(py::module_& Module) {
  Module.def("read", &Read, py::arg("path"), py::arg("pixels"), py::arg("bar"), py::arg("bar_box"),
             py::arg("bar_colors"), py::arg("reversed"), py::arg("range"), py::arg("top"), py::arg("bottom"),
             py::arg("printed_unit"), py::arg("fahrenheit"), py::arg("calibrate"), py::arg("interpolate"),
             py::arg("max_distance"), py::arg("planes"), py::arg("threads"),
             "One picture's reading as a dict; the package's read() checks and names the arguments.");
  Module.def("region", &Region, py::arg("celsius"), py::arg("flags"), py::arg("x"), py::arg("y"), py::arg("width"),
             py::arg("height"), "The statistics of a box of a reading's planes, as a dict.");
  Module.def("colormap", &ColorMap, py::arg("path"), "A colour map's rows, (N, 3) uint8, and a warning or None.");
  Module.attr("PLANES") = py::dict(py::arg("celsius") = unsigned{PlaneTemperature},
                                   py::arg("distance") = unsigned{PlaneDistance}, py::arg("row") = unsigned{PlaneRow},
                                   py::arg("flags") = unsigned{PlaneFlags});
}
