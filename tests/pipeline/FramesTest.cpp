// The frame reader on videos the tests encode losslessly: each frame read
// as ReadPicture reads the same frame, the frames left out with why as
// data, and the frame that stops the read named with its cause.
#include "pipeline/Frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/ThermalVideo.h"

namespace {

TVideoRecipe Lossless() {
  TVideoRecipe Recipe;
  Recipe.Encoder = "ffv1";
  Recipe.Container = "matroska";
  Recipe.FrameRate = 10;
  return Recipe;
}

template <class TValue>
bool SameBits(const TValue* A, const TValue* B, std::size_t Count) {
  return std::memcmp(A, B, Count * sizeof(TValue)) == 0;
}

bool SameStats(const TRegionStats& A, const TRegionStats& B) {
  const auto Same = [](double X, double Y) { return X == Y || (std::isnan(X) && std::isnan(Y)); };
  return A.Count == B.Count && A.NoReading == B.NoReading && A.Far == B.Far && Same(A.Min, B.Min) &&
         Same(A.Max, B.Max) && Same(A.Mean, B.Mean) && Same(A.Median, B.Median) &&
         Same(A.StandardDeviation, B.StandardDeviation);
}

std::vector<TFrame> ReadAll(TFrameReader& Reader) {
  std::vector<TFrame> Frames;
  for (TFrame Frame; Reader.Next(Frame); Frame = TFrame()) Frames.push_back(std::move(Frame));
  return Frames;
}

// The bar found and its range read, every plane, a point and a region: on
// three threads each frame gives, to the bit, what ReadPicture gives for
// the same frame decoded alone, though the frames share the bar cut on the
// first one and re-read the range only where it changed.
TEST(Frames, EachFrameReadsAsItsPictureDoes) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "scene.mkv").string();
  ThermalVideo::WriteVideo(File, Lossless(), {}, 6, [](int Index, ThermalVideo::TFrameLayout& At) {
    if (Index >= 3) At.Top = 36, At.Bottom = 22;
  });
  TPlan Plan;
  Plan.Bar = TBarSource::Found;
  Plan.Range = TSource::Read;
  Plan.Points = {{60, 120}};
  Plan.Regions = {{}, TPlanRegion{TPixelBox{20, 20, 100, 80}}};
  Plan.Planes = PlaneTemperature | PlaneDistance | PlaneRow | PlaneFlags;
  TFramePlan Frames;
  Frames.Threads = 3;
  TFrameReader Reader(File, Plan, Frames);
  const std::vector<TFrame> Read = ReadAll(Reader);
  EXPECT_EQ(Reader.BarSearches(), 1);
  EXPECT_EQ(Reader.RangeReads(), 2);
  EXPECT_FALSE(Reader.End().CutShort);

  TVideoReader Video(File);
  ASSERT_EQ(Read.size(), 6u);
  for (const TFrame& Frame : Read) {
    ASSERT_TRUE(Frame.Read);
    TVideoFrame Decoded;  // a raster of its own for each, as it is moved into the picture
    ASSERT_TRUE(Video.Next(Decoded));
    SCOPED_TRACE(Decoded.Number);
    const TFrameReading& One = *Frame.Read;
    EXPECT_EQ(One.Number, Decoded.Number);
    EXPECT_EQ(One.Time, Decoded.Time);
    const int Width = Decoded.Picture.Width(), Height = Decoded.Picture.Height();
    const TPictureReading Expected = ReadPicture(
        Plan, TLoadedPicture{std::move(Decoded.Picture), {0, Height}, {0, Width}}, TReadingContext{});
    const TPictureReading& Got = One.Reading;
    EXPECT_EQ(Got.Bar.Box, Expected.Bar.Box);
    EXPECT_EQ(Got.Bar.Colors, Expected.Bar.Colors);
    EXPECT_EQ(Got.Bar.HotEnd, Expected.Bar.HotEnd);
    EXPECT_EQ(Got.Bar.HotEndSource, TSource::Read);
    EXPECT_EQ(Got.Top, Expected.Top);
    EXPECT_EQ(Got.Bottom, Expected.Bottom);
    EXPECT_EQ(Got.Top, One.Number >= 3 ? 36 : 37);
    ASSERT_TRUE(Got.Printed && Got.PrintedUnit);
    EXPECT_EQ(Got.Printed->Hot().Text, Expected.Printed->Hot().Text);
    EXPECT_EQ(Got.PrintedUnit->Unit, TPrintedUnit::Celsius);
    EXPECT_EQ(Got.PrintedUnit->Text, Expected.PrintedUnit->Text);
    EXPECT_EQ(Got.Anchors, Expected.Anchors);
    ASSERT_EQ(Got.Points.size(), 1u);
    EXPECT_EQ(Got.Points[0].Reading.Row, Expected.Points[0].Reading.Row);
    EXPECT_EQ(Got.Points[0].Reading.Temperature, Expected.Points[0].Reading.Temperature);
    ASSERT_EQ(Got.Regions.size(), 2u);
    for (std::size_t Region = 0; Region < 2; ++Region) {
      EXPECT_EQ(Got.Regions[Region].Box, Expected.Regions[Region].Box);
      EXPECT_TRUE(SameStats(Got.Regions[Region].Stats, Expected.Regions[Region].Stats)) << Region;
    }
    const std::size_t Size = static_cast<std::size_t>(Width) * Height;
    ASSERT_TRUE(Got.Grid.Temperature);
    EXPECT_TRUE(SameBits(Got.Grid.Temperature->data(), Expected.Grid.Temperature->data(), Size));
    EXPECT_TRUE(SameBits(Got.Grid.Distance.data(), Expected.Grid.Distance.data(), Size));
    EXPECT_TRUE(SameBits(Got.Grid.Row.data(), Expected.Grid.Row.data(), Size));
    EXPECT_TRUE(SameBits(Got.Grid.Flags.data(), Expected.Grid.Flags.data(), Size));
    EXPECT_TRUE(Got.Warnings.empty());
    EXPECT_FALSE(One.Picture);
  }
}

// Each reason a frame is left out, with the data a face words it from; the
// frames around it are read.
TEST(Frames, FramesLeftOutSayWhyWithTheirData) {
  using TWhy = TFrameLeftOut::TWhy;
  const ThermalScene::TScene Scene = ThermalVideo::MakeFrame({});
  const int Edge = ThermalScene::FrameWidth;
  const TPixelBox Strip{Scene.BarX + Edge, Scene.BarY + Edge, Scene.BarBoxWidth - 2 * Edge,
                        Scene.BarBoxHeight - 2 * Edge};
  const struct {
    const char* Name;
    std::function<void(int, ThermalVideo::TFrameLayout&)> Vary;
    TWhy Why;
    std::string Message;
  } Cases[] = {
      {"no bar on the first frame", [](int Index, ThermalVideo::TFrameLayout& At) { At.WithBar = Index != 0; },
       TWhy::NoBar, "no colour bar found on the frame"},
      {"the bar gone", [](int Index, ThermalVideo::TFrameLayout& At) { At.WithBar = Index != 1; }, TWhy::BarGone,
       "the bar is no longer at " + BoxText(Strip) + " and no colour bar was found on the frame"},
      // A bar placed is cut as it was while it stays: the first frame's.
      {"the bar found going on past its end",
       [](int Index, ThermalVideo::TFrameLayout& At) { At.NoisyEnd = Index == 0 ? 4 : 0; }, TWhy::EndUnplaced,
       BoxText({Strip.X, Strip.Y, Strip.Width, Strip.Height - 4}) + ": the bar goes on past its bottom end"},
      // Figures 7 pixels high, too small for the recogniser.
      {"no range read", [](int Index, ThermalVideo::TFrameLayout& At) { At.LabelScale = Index == 1 ? 1 : 2; },
       TWhy::NoRange, SNoPrintedRange},
      // A picture's read refuses it (EPrintedUnit), and no unit is guessed;
      // the numbers change too, as a unit away from them is not watched.
      {"no unit printed",
       [](int Index, ThermalVideo::TFrameLayout& At) {
         if (Index == 1) At.Unit = "", At.Top = 36;
       },
       TWhy::NoUnit, "the numbers beside the bar carry no unit and the picture prints none"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TTempFolder Folder;
    const std::string File = (Folder.Path() / "scene.mkv").string();
    ThermalVideo::WriteVideo(File, Lossless(), {}, 3, Case.Vary);
    TPlan Plan;
    Plan.Regions = {{}};
    TFrameReader Reader(File, Plan, {});
    const std::vector<TFrame> Read = ReadAll(Reader);
    ASSERT_EQ(Read.size(), 3u);
    int LeftOut = 0;
    for (const TFrame& Frame : Read) {
      EXPECT_NE(Frame.Read.has_value(), Frame.LeftOut.has_value());
      if (!Frame.LeftOut) continue;
      ++LeftOut;
      const TFrameLeftOut& Out = *Frame.LeftOut;
      EXPECT_EQ(Out.Why, Case.Why);
      EXPECT_EQ(Out.Number, Case.Why == TWhy::NoBar || Case.Why == TWhy::EndUnplaced ? 0 : 1);
      EXPECT_DOUBLE_EQ(Out.Time, Out.Number * 0.1);
      EXPECT_EQ(Out.Message().substr(0, Case.Message.size()), Case.Message);
      if (Case.Why == TWhy::BarGone) {
        EXPECT_EQ(Out.Box, Strip);
      }
      if (Case.Why == TWhy::EndUnplaced) {
        EXPECT_EQ(Out.Side, "bottom");
      }
      EXPECT_EQ(Out.Range != nullptr, Case.Why == TWhy::NoRange);
      EXPECT_EQ(Out.Unit != nullptr, Case.Why == TWhy::NoUnit);
      if (Out.Unit) {
        EXPECT_EQ(Out.Unit->Kind, EPrintedUnit::TKind::NonePrinted);
      }
    }
    EXPECT_EQ(LeftOut, 1);
  }
}

// Numbers printed without a unit take the one the frame prints elsewhere,
// settled afresh with each read of them: where they change and the frame
// prints no unit any more, the frame is left out, not read in the unit
// settled before; the next frame has its numbers read again.
TEST(Frames, AFramesUnitIsSettledWithEachReadOfItsNumbers) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "scene.mkv").string();
  ThermalVideo::WriteVideo(File, Lossless(), {}, 5, [](int Index, ThermalVideo::TFrameLayout& At) {
    At.Unit = "";
    At.Readout = Index < 2 ? "31 °F" : Index == 4 ? "31 °C" : "";
    if (Index >= 2) At.Top = 36, At.Bottom = 22;
  });
  TPlan Plan;
  Plan.Regions = {{}};
  TFrameReader Reader(File, Plan, {});
  const std::vector<TFrame> Read = ReadAll(Reader);
  ASSERT_EQ(Read.size(), 5u);
  const struct {
    bool Read;
    double Top;
    double Bottom;
    TPrintedUnit Unit;
  } Expected[] = {
      {true, (37 - 32) * 5.0 / 9, (24 - 32) * 5.0 / 9, TPrintedUnit::Fahrenheit},
      {true, (37 - 32) * 5.0 / 9, (24 - 32) * 5.0 / 9, TPrintedUnit::Fahrenheit},
      {false, 0, 0, TPrintedUnit::None},
      {false, 0, 0, TPrintedUnit::None},
      {true, 36, 22, TPrintedUnit::Celsius},
  };
  for (std::size_t Index = 0; Index < Read.size(); ++Index) {
    SCOPED_TRACE(Index);
    const TFrame& Frame = Read[Index];
    ASSERT_EQ(Frame.Read.has_value(), Expected[Index].Read);
    if (!Frame.Read) {
      EXPECT_EQ(Frame.LeftOut->Why, TFrameLeftOut::TWhy::NoUnit);
      continue;
    }
    const TPictureReading& Got = Frame.Read->Reading;
    EXPECT_DOUBLE_EQ(Got.Top, Expected[Index].Top);
    EXPECT_DOUBLE_EQ(Got.Bottom, Expected[Index].Bottom);
    ASSERT_TRUE(Got.PrintedUnit);
    EXPECT_EQ(Got.PrintedUnit->Unit, Expected[Index].Unit);
    EXPECT_FALSE(Got.PrintedUnit->BesideTheBar);
  }
  // Frame 1's numbers as frame 0's, kept; frame 3's read again after frame
  // 2 was left out, and frame 4's.
  EXPECT_EQ(Reader.RangeReads(), 4);
}

// A plan that does not fit a frame stops the read there: the error names
// the frame and carries the core's own error, typed, for a face to word.
TEST(Frames, AFrameThatStopsTheReadNamesItAndItsCause) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "scene.mkv").string();
  ThermalVideo::WriteVideo(File, Lossless(), {}, 3);
  const struct {
    const char* Name;
    std::function<void(TPlan&)> Change;
    std::function<bool(const std::exception&)> IsCause;
  } Cases[] = {
      {"a point off the frame", [](TPlan& Plan) { Plan.Points = {{10, 10}, {320, 10}}; },
       [](const std::exception& Cause) {
         const auto* Off = dynamic_cast<const EPointOffPicture*>(&Cause);
         return Off && Off->Index == 1 && Off->Width == 320 && Off->Height == 240;
       }},
      {"a box that holds no bar", [](TPlan& Plan) { Plan.Bar = TBarSource::Box, Plan.BarBox = {20, 20, 40, 40}; },
       [](const std::exception& Cause) { return dynamic_cast<const ENotABar*>(&Cause) != nullptr; }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPlan Plan;
    Case.Change(Plan);
    TFrameReader Reader(File, Plan, {});
    TFrame Frame;
    try {
      Reader.Next(Frame);
      FAIL() << "read";
    } catch (const EFrameFailed& Failed) {
      EXPECT_EQ(Failed.Number, 0);
      EXPECT_EQ(Failed.Time, 0);
      EXPECT_TRUE(Failed.Worded(Case.IsCause));
      EXPECT_EQ(std::string(Failed.what()).rfind("frame 0 (0.000 s): ", 0), 0u) << Failed.what();
    }
    EXPECT_FALSE(Reader.Next(Frame));
  }
}

}  // namespace
