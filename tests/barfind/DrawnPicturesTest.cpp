// The bar and its range on pictures drawn here, through each palette, at each
// side, with and without a frame, in two fonts and sizes, saved losslessly and
// as JPEG at quality 75.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BarPictures.h"
#include "PngFile.h"
#include "barfind/ColorBar.h"
#include "graphics/JPEGImage.h"

namespace {

using namespace BarPictures;

enum class TFileKind { Png, Jpeg75 };

// The picture saved losslessly (Quality 0) or as JPEG at Quality, and read back.
TRaster SavedAndRead(const QImage& Picture, int Quality) {
  const TRaster Raster = RasterOf(Picture);
  if (Quality == 0) return PngFile::Read(PngFile::Write(Raster));
  TJPEGImage Jpeg;
  Jpeg.LoadFromBytes(JpegFile(Raster, Quality));
  TRaster Copy = TRaster::Allocate(TPixelFormat::Rgb32, Jpeg.Width(), Jpeg.Height());
  for (int Y = 0; Y < Jpeg.Height(); ++Y) std::memcpy(Copy.Line(Y), Jpeg.Raster().Line(Y), static_cast<std::size_t>(Jpeg.Width()) * 4);
  return Copy;
}

TRaster SavedAndRead(const QImage& Picture, TFileKind Kind) { return SavedAndRead(Picture, Kind == TFileKind::Png ? 0 : 75); }

std::string FileKindName(const ::testing::TestParamInfo<TFileKind>& Info) {
  return Info.param == TFileKind::Png ? "Png" : "Jpeg75";
}

void ExpectNear(const TPixelBox& Found, const TPixelBox& Drawn) {
  EXPECT_LE(std::abs(Found.X - Drawn.X), 2);
  EXPECT_LE(std::abs(Found.Y - Drawn.Y), 2);
  EXPECT_LE(std::abs(Found.X + Found.Width - Drawn.X - Drawn.Width), 2);
  EXPECT_LE(std::abs(Found.Y + Found.Height - Drawn.Y - Drawn.Height), 2);
}

struct TCase {
  TLayout Layout;
  double Hot;
  double Cold;
  TPrintedUnit Unit;
};

TLayout Make(TPalette Palette, TSide Side, bool Framed, TLabels Labels, const char* Font, int Size, const char* Hot,
             const char* Cold) {
  TLayout Layout;
  Layout.Palette = Palette;
  Layout.Side = Side;
  Layout.Framed = Framed;
  Layout.Labels = Labels;
  Layout.Font = QString::fromUtf8(Font);
  Layout.PixelSize = Size;
  Layout.Hot = QString::fromUtf8(Hot);
  Layout.Cold = QString::fromUtf8(Cold);
  return Layout;
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> List{
      {Make(TPalette::Iron, TSide::Right, true, TLabels::Boxed, "DejaVu Sans", 12, "37.0°C", "24.0°C"), 37.0, 24.0,
       TPrintedUnit::Celsius},
      {Make(TPalette::Rainbow, TSide::Right, false, TLabels::Plain, "DejaVu Sans Mono", 15, "98°F", "-4°F"), 98, -4,
       TPrintedUnit::Fahrenheit},
      {Make(TPalette::Grey, TSide::Left, true, TLabels::Plain, "DejaVu Sans", 15, "-2.5", "-40.0"), -2.5, -40.0,
       TPrintedUnit::None},
      {Make(TPalette::Iron, TSide::Left, false, TLabels::Boxed, "DejaVu Sans Mono", 13, "150", "20"), 150, 20,
       TPrintedUnit::None},
      {Make(TPalette::Rainbow, TSide::Bottom, true, TLabels::Boxed, "DejaVu Sans", 12, "-12.5", "-30.0"), -12.5, -30.0,
       TPrintedUnit::None},
      {Make(TPalette::Grey, TSide::Bottom, false, TLabels::Plain, "DejaVu Sans Mono", 15, "45.5°C", "8.0°C"), 45.5, 8.0,
       TPrintedUnit::Celsius},
      {Make(TPalette::Iron, TSide::Bottom, true, TLabels::Plain, "DejaVu Sans", 15, "212°F", "32°F"), 212, 32,
       TPrintedUnit::Fahrenheit},
      {Make(TPalette::Rainbow, TSide::Left, true, TLabels::Boxed, "DejaVu Sans", 12, "0.5", "-7.5"), 0.5, -7.5,
       TPrintedUnit::None},
  };
  return List;
}

class DrawnPicture : public ::testing::TestWithParam<std::tuple<std::size_t, TFileKind>> {};

TEST_P(DrawnPicture, GivesTheBarsBoxAndItsPrintedRange) {
  const TCase& Case = Cases()[std::get<0>(GetParam())];
  const TDrawn Drawn = Draw(Case.Layout);
  const TRaster Picture = SavedAndRead(Drawn.Picture, std::get<1>(GetParam()));
  // A failing picture is kept beside the test program for a look.
  struct TKeepOnFailure {
    const QImage& Picture;
    ~TKeepOnFailure() {
      if (::testing::Test::HasFailure()) {
        Picture.save(QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_') + ".png");
      }
    }
  } Keep{Drawn.Picture};

  const std::optional<TBar> Bar = FindColorBar(Picture);
  ASSERT_TRUE(Bar.has_value());
  const bool Vertical = Case.Layout.Side != TSide::Bottom;
  EXPECT_EQ(Bar->Axis, Vertical ? TBarAxis::Vertical : TBarAxis::Horizontal);
  // Before its numbers are read, a bar found is hottest at the usual end.
  EXPECT_STREQ(Bar->HotSide(), Vertical ? "top" : "right");
  EXPECT_TRUE(Bar->Colors.empty());
  ExpectNear(Bar->Box, Drawn.Bar);
  if (std::get<1>(GetParam()) == TFileKind::Png) {
    // Saved losslessly, the bar keeps every row it was drawn with, found or
    // given with its frame.
    EXPECT_EQ(Bar->Box, Drawn.Bar);
    const int Frame = Case.Layout.Framed ? 1 : 0;
    const TPixelBox Given{Drawn.Bar.X - Frame, Drawn.Bar.Y - Frame, Drawn.Bar.Width + 2 * Frame, Drawn.Bar.Height + 2 * Frame};
    const TBarCheck Check = CheckColorBar(Picture, Given);
    EXPECT_EQ(Check.Failed, "");
    EXPECT_EQ(Check.Strip, Drawn.Bar);
  }

  const TBarRange Range = ReadBarRange(Picture, Bar->Box, Bar->Axis);
  EXPECT_EQ(Range.Hot().Value, Case.Hot);
  EXPECT_EQ(Range.Cold().Value, Case.Cold);
  EXPECT_EQ(Range.HotEnd == THotEnd::Start, Vertical);
  EXPECT_EQ(Range.Unit, Case.Unit);
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<std::size_t, TFileKind>>& Info) {
  return Describe(Cases()[std::get<0>(Info.param)].Layout) + (std::get<1>(Info.param) == TFileKind::Png ? "Png" : "Jpeg75");
}

INSTANTIATE_TEST_SUITE_P(Layouts, DrawnPicture,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 8),
                                            ::testing::Values(TFileKind::Png, TFileKind::Jpeg75)),
                         NameOf);

// Over many fonts, sizes and numbers (the lone "8" and the "-5" Tesseract
// misses among them) a range is read exactly or not at all.
class DrawnInManyWays : public ::testing::TestWithParam<TFileKind> {};

TEST_P(DrawnInManyWays, RangeIsExactOrTheClearMessage) {
  struct TPair {
    const char* Hot;
    const char* Cold;
    double HotValue;
    double ColdValue;
  };
  const TPair Pairs[] = {{"8", "-5", 8, -5}, {"-0.2", "-40.0", -0.2, -40.0}, {"100", "45.0", 100, 45.0},
                         {"22.9°C", "-12.8°C", 22.9, -12.8}};
  int Read = 0;
  int Pictures = 0;
  for (const char* Font : {"DejaVu Sans", "DejaVu Sans Mono"}) {
    for (const int Size : {9, 11, 13, 16}) {
      for (const TPair& Pair : Pairs) {
        const TLayout Layout = Make(TPalette::Iron, TSide::Right, true, TLabels::Boxed, Font, Size, Pair.Hot, Pair.Cold);
        const TRaster Picture = SavedAndRead(Draw(Layout).Picture, GetParam());
        const std::optional<TBar> Bar = FindColorBar(Picture);
        ASSERT_TRUE(Bar.has_value()) << Describe(Layout);
        ++Pictures;
        try {
          const TBarRange Range = ReadBarRange(Picture, Bar->Box, Bar->Axis);
          EXPECT_EQ(Range.Hot().Value, Pair.HotValue) << Describe(Layout) << " " << Pair.Hot;
          EXPECT_EQ(Range.Cold().Value, Pair.ColdValue) << Describe(Layout) << " " << Pair.Cold;
          ++Read;
        } catch (const ENoPrintedRange&) {
        }
      }
    }
  }
  RecordProperty("read", Read);
  RecordProperty("pictures", Pictures);
}

INSTANTIATE_TEST_SUITE_P(Files, DrawnInManyWays, ::testing::Values(TFileKind::Png, TFileKind::Jpeg75),
                         FileKindName);

class DrawnWithout : public ::testing::TestWithParam<TFileKind> {};

TEST_P(DrawnWithout, BarFindsNone) {
  for (const TPalette Palette : {TPalette::Iron, TPalette::Rainbow, TPalette::Grey}) {
    TLayout Layout;
    Layout.Palette = Palette;
    Layout.WithBar = false;
    EXPECT_FALSE(FindColorBar(SavedAndRead(Draw(Layout).Picture, GetParam())).has_value());
  }
}

TEST_P(DrawnWithout, LabelsGivesTheClearMessage) {
  for (const TSide Side : {TSide::Right, TSide::Left, TSide::Bottom}) {
    TLayout Layout;
    Layout.Side = Side;
    Layout.Labels = TLabels::None;
    const TDrawn Drawn = Draw(Layout);
    const TRaster Picture = SavedAndRead(Drawn.Picture, GetParam());
    const std::optional<TBar> Bar = FindColorBar(Picture);
    ASSERT_TRUE(Bar.has_value());
    try {
      ReadBarRange(Picture, Bar->Box, Bar->Axis);
      ADD_FAILURE() << "a range was read where none is printed";
    } catch (const ENoPrintedRange& Error) {
      EXPECT_EQ(Error.Message(), "no range printed beside the bar");
    }
  }
}

// A 640 x 480 picture whose scene runs smoothly through the whole palette
// from top to bottom, as a warm wall under a cold sky, and whose framed bar
// stands 8 pixels from the right side: a strip of the scene beside it is as
// long as the picture and ranges as far as the bar, and the bar's light hot
// end runs on through a light frame into the scene above it. The bar is
// taken; without the bar, nothing.
TEST_P(DrawnWithout, BarASmoothSceneGivesNoStripOfIt) {
  for (const TPalette Palette : {TPalette::Iron, TPalette::Rainbow, TPalette::Grey}) {
    SCOPED_TRACE(static_cast<int>(Palette));
    TLayout Layout;
    Layout.Palette = Palette;
    Layout.Width = 640;
    Layout.Height = 480;
    Layout.Margin = 8;
    Layout.Labels = TLabels::None;
    Layout.SmoothScene = true;
    const TDrawn Drawn = Draw(Layout);
    const std::optional<TBar> Bar = FindColorBar(SavedAndRead(Drawn.Picture, GetParam()));
    ASSERT_TRUE(Bar.has_value());
    ExpectNear(Bar->Box, Drawn.Bar);
    Layout.WithBar = false;
    EXPECT_FALSE(FindColorBar(SavedAndRead(Draw(Layout).Picture, GetParam())).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DrawnWithout, ::testing::Values(TFileKind::Png, TFileKind::Jpeg75),
                         FileKindName);

// Layouts the reader once read wrong, each for a reason of its own: the
// minus of "-12.8°C" printed past the picture's left edge (read 12.8), the
// "41.7" and "11.4" centred over a bar at the picture's left, cut by the
// search beside the bar to their last digits (read 7 and 4), a dotted zero
// (read as 8 or 6), a minus that a monospaced font centres in a digit's
// room, far from the digits (lost). Each is read right or refused.
TEST(DrawnOnceMisread, IsReadRightOrRefused) {
  const struct {
    TLayout Layout;
    int JpegQuality;  // 0: lossless
    double Hot;
    double Cold;
  } Cases[] = {
      {Make(TPalette::Iron, TSide::Bottom, false, TLabels::Plain, "DejaVu Sans Mono", 17, "22.9°C", "-12.8°C"), 0, 22.9, -12.8},
      {Make(TPalette::Rainbow, TSide::Bottom, false, TLabels::Boxed, "DejaVu Sans Mono", 17, "22.9°C", "-12.8°C"), 0, 22.9, -12.8},
      {Make(TPalette::Rainbow, TSide::Left, true, TLabels::Plain, "DejaVu Sans", 14, "41.7", "11.4"), 0, 41.7, 11.4},
      {Make(TPalette::Grey, TSide::Right, false, TLabels::Boxed, "DejaVu Sans Mono", 9, "60", "6"), 0, 60, 6},
      {Make(TPalette::Iron, TSide::Bottom, false, TLabels::Boxed, "DejaVu Sans Mono", 9, "60", "6"), 0, 60, 6},
      {Make(TPalette::Rainbow, TSide::Left, true, TLabels::Plain, "DejaVu Sans Mono", 14, "13", "-11"), 60, 13, -11},
      {Make(TPalette::Rainbow, TSide::Left, false, TLabels::Plain, "DejaVu Sans Mono", 17, "13", "-11"), 60, 13, -11},
  };
  for (const auto& Case : Cases) {
    const TRaster Picture = SavedAndRead(Draw(Case.Layout).Picture, Case.JpegQuality);
    const std::optional<TBar> Bar = FindColorBar(Picture);
    ASSERT_TRUE(Bar.has_value()) << Describe(Case.Layout);
    try {
      const TBarRange Range = ReadBarRange(Picture, Bar->Box, Bar->Axis);
      EXPECT_EQ(Range.Hot().Value, Case.Hot) << Describe(Case.Layout);
      EXPECT_EQ(Range.Cold().Value, Case.Cold) << Describe(Case.Layout);
    } catch (const ENoPrintedRange&) {
    }
  }
}

// A refusal says which end failed and what was seen there, and keeps both
// ends' attempts for the report.
class DrawnRefused : public ::testing::TestWithParam<TFileKind> {};

TEST_P(DrawnRefused, NamesTheEndThatFailedAndTheTextSeenThere) {
  const struct {
    const char* Hot;
    const char* Cold;
    TBarEnd Failed;
    TPairFault Fault;
    const char* Detail;  // the message's bracket, with {box} for the seen text's box
  } Cases[] = {
      {"37.0", "", TBarEnd::Bottom, TPairFault::None, "nothing printed at the bottom end"},
      {"37.0", "FF", TBarEnd::Bottom, TPairFault::None, "the bottom end's text \"FF\" at {box}: not a number"},
      {"24.0", "24.0", TBarEnd::Bottom, TPairFault::Equal, "both ends read \"24.0\""},
      {"5", "13", TBarEnd::Bottom, TPairFault::SignInDoubt,
       "the top end reads \"5\" and the bottom end \"13\": a minus sign lost at one end would explain the larger "
       "number at the bottom end"},
  };
  for (const auto& Case : Cases) {
    TLayout Layout;
    Layout.Labels = TLabels::Plain;
    Layout.Hot = QString::fromUtf8(Case.Hot);
    Layout.Cold = QString::fromUtf8(Case.Cold);
    const TRaster Picture = SavedAndRead(Draw(Layout).Picture, GetParam());
    const std::optional<TBar> Bar = FindColorBar(Picture);
    ASSERT_TRUE(Bar.has_value());
    try {
      ReadBarRange(Picture, Bar->Box, Bar->Axis);
      ADD_FAILURE() << Case.Hot << "/" << Case.Cold << " read";
    } catch (const ENoPrintedRange& Error) {
      EXPECT_EQ(Error.Failed(), Case.Failed) << Case.Cold;
      EXPECT_EQ(Error.Fault(), Case.Fault) << Case.Cold;
      EXPECT_EQ(Error.StartSearch().End, TBarEnd::Top);
      EXPECT_EQ(Error.EndSearch().End, TBarEnd::Bottom);
      ASSERT_FALSE(Error.StartSearch().Attempts.empty());
      std::string Detail = Case.Detail;
      if (const std::size_t At = Detail.find("{box}"); At != std::string::npos) {
        ASSERT_NE(Error.Seen(), nullptr);
        const TPixelBox& B = Error.Seen()->TextBox;
        // Below the bar, where the cold end's label is printed.
        EXPECT_GE(B.Y, Bar->Box.Y + Bar->Box.Height);
        Detail.replace(At, 5, std::to_string(B.X) + "," + std::to_string(B.Y) + "," + std::to_string(B.Width) + "," +
                                  std::to_string(B.Height));
      }
      EXPECT_EQ(Error.Message(), std::string(SNoPrintedRange) + " (" + Detail + ")");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DrawnRefused, ::testing::Values(TFileKind::Png, TFileKind::Jpeg75),
                         FileKindName);

}  // namespace
