/*
 * Loads metafiles that writers build in memory and checks what TMetafile makes of them: kind,
 * natural size, playback mapping and the decoded commands. Three samples hold one picture as a
 * placeable WMF, a plain WMF and an EMF, so the same parameterized tests run on each, with
 * coordinates scaled by that sample's units per pixel. Load is for files that must succeed, since
 * an exception escapes it and fails the test; Outcome turns the load into a string that can be
 * compared with the expected messages. Small hand-built files then cover sizing, skipped records,
 * failed reloads and refused files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "graphics/Metafile.h"
#include "support/LoadOutcome.h"
#include "support/MetafileCases.h"
#include "support/MetafileWriter.h"

using namespace MetafileWriter;

namespace {

TMetafile Load(const std::vector<std::uint8_t>& File) {
  TMetafile Metafile;
  Metafile.LoadFromBytes(File);
  return Metafile;
}

template <class T>
std::vector<T> CommandsOf(const TMetafile& Metafile) {
  // Goes through the commands in file order and copies out those that hold a T, so the indexes
  // used by the tests count only commands of that type. The pointer from get_if points into the
  // local Command, which is why the value is copied before the next round.
  std::vector<T> Found;
  for (std::size_t Index = 0; Index < Metafile.CommandCount(); ++Index) {
    const TMetaCommand Command = Metafile.Command(Index);
    if (const T* Wanted = std::get_if<T>(&Command)) Found.push_back(*Wanted);
  }
  return Found;
}

const std::string Loaded = "";
using Expected::ReadError;
const std::string& Invalid = Expected::InvalidMetafile;

// The load's outcome; on success every kept command must decode too.
std::string Outcome(std::span<const std::uint8_t> File) {
  TMetafile Metafile;
  const std::string Result = LoadOutcome(Metafile, File);
  // The decoded values are dropped on purpose: a command that cannot be decoded would throw out of
  // Outcome and fail the calling test. After a failed load the fresh object has kept nothing, so
  // the loop does not run.
  for (std::size_t Index = 0; Index < Metafile.CommandCount(); ++Index) Metafile.Command(Index);
  return Result;
}

// --- The three samples: the same picture in three encodings. ---

struct TSample {
  const char* Name;
  // A function rather than the bytes, so a file is written only when a test asks for it.
  std::function<std::vector<std::uint8_t>()> Write;
  TMetafileKind Kind;
  // Tests multiply pixel coordinates by this. At 15 units per pixel, x = 10 is expected as 150; 15
  // is what 1440 units per inch give at 96 dots per inch.
  int Unit;  // logical units per pixel
  // Where the expected message changes for a cut file. A placeable WMF has 22 bytes in front of
  // the usual 18, so prefixes of 0 to 39 bytes are too short for its headers and 40 is the first
  // that is not.
  std::size_t HeaderBytes;
};

const TSample Samples[] = {
    {"PlaceableWmf", [] { return SampleWmf(true); }, TMetafileKind::Wmf, 15, 22 + 18},
    {"PlainWmf", [] { return SampleWmf(false); }, TMetafileKind::Wmf, 1, 18},
    {"Emf", [] { return SampleEmf(); }, TMetafileKind::Emf, 10, 88},
};

// GoogleTest finds this overload by the argument's type and prints the sample's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const TSample& Sample, std::ostream* Out) { *Out << Sample.Name; }

class MetafileSample : public testing::TestWithParam<TSample> {};

TEST_P(MetafileSample, HasTheNaturalSizeInPixels) {
  const TMetafile Metafile = Load(GetParam().Write());
  EXPECT_EQ(Metafile.Kind(), GetParam().Kind);
  EXPECT_EQ(Metafile.Width(), SampleWidth);
  EXPECT_EQ(Metafile.Height(), SampleHeight);
  // The tolerance is there because the playback frame is fractional, while Width and Height are
  // whole pixels.
  EXPECT_NEAR(Metafile.Playback().FrameWidth, SampleWidth, 0.1);
  EXPECT_NEAR(Metafile.Playback().FrameHeight, SampleHeight, 0.1);
}

TEST_P(MetafileSample, DecodesTheDrawingInLogicalUnits) {
  const TMetafile Metafile = Load(GetParam().Write());
  const int U = GetParam().Unit;

  const auto Shapes = CommandsOf<TMetaShape>(Metafile);
  // An assertion that stops the test, because the lines below index into the vector; a wrong count
  // must not lead to a read past its end.
  ASSERT_EQ(Shapes.size(), 2u);
  EXPECT_EQ(Shapes[0].Kind, TMetaShapeKind::Rectangle);
  EXPECT_EQ(Shapes[0].Box, (TMetaRect{10 * U, 10 * U, 60 * U, 50 * U}));
  EXPECT_EQ(Shapes[1].Kind, TMetaShapeKind::Ellipse);
  EXPECT_EQ(Shapes[1].Box, (TMetaRect{80 * U, 10 * U, 140 * U, 50 * U}));

  const auto Polys = CommandsOf<TMetaPoly>(Metafile);
  ASSERT_EQ(Polys.size(), 1u);
  EXPECT_EQ(Polys[0].Kind, TMetaPolyKind::Polyline);
  EXPECT_EQ(Polys[0].Points,
            (std::vector<TMetaPoint>{{10 * U, 70 * U}, {100 * U, 90 * U}, {190 * U, 70 * U}}));

  const auto Texts = CommandsOf<TMetaText>(Metafile);
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0].Text, u"Hi");
  EXPECT_EQ(Texts[0].Reference, (TMetaPoint{150 * U, 55 * U}));
}

TEST_P(MetafileSample, DecodesTheObjects) {
  const TMetafile Metafile = Load(GetParam().Write());
  const int U = GetParam().Unit;
  std::vector<TMetaPen> Pens;
  std::vector<TMetaBrush> Brushes;
  std::vector<TMetaFont> Fonts;
  for (const TMetaCreateObject& Create : CommandsOf<TMetaCreateObject>(Metafile)) {
    // Object is a variant, so at most one of these three tests matches for each create command,
    // and each list stays in creation order.
    if (const auto* Pen = std::get_if<TMetaPen>(&Create.Object)) Pens.push_back(*Pen);
    if (const auto* Brush = std::get_if<TMetaBrush>(&Create.Object)) Brushes.push_back(*Brush);
    if (const auto* Font = std::get_if<TMetaFont>(&Create.Object)) Fonts.push_back(*Font);
  }
  ASSERT_EQ(Brushes.size(), 2u);
  EXPECT_EQ(Brushes[0].Color, SampleRed);
  EXPECT_EQ(Brushes[1].Color, SampleBlue);
  // Only the last pen is checked, so a file may create others before it. The width scales with the
  // unit like a coordinate: 3 pixels are 45 units in the placeable sample.
  ASSERT_FALSE(Pens.empty());
  EXPECT_EQ(Pens.back().Color, SampleGreen);
  EXPECT_EQ(Pens.back().Width, 3 * U);
  ASSERT_EQ(Fonts.size(), 1u);
  EXPECT_EQ(Fonts[0].Face, u"DejaVu Sans");
  // A negative height asks for the height of the characters rather than of the cell, so the sign
  // has to survive decoding: -24 pixels are -360 at 15 units per pixel.
  EXPECT_EQ(Fonts[0].Height, -24 * U);
  EXPECT_EQ(Fonts[0].Weight, 700);
}

// Every prefix ends in one of the two messages: inside the header the file
// ended too early, after it a record runs past the end or the end record is
// missing. Only the whole file loads.
TEST_P(MetafileSample, EveryPrefixEndsInAMessage) {
  const std::vector<std::uint8_t> File = GetParam().Write();
  for (std::size_t Length = 0; Length < File.size(); ++Length) {
    const std::string Expected = Length < GetParam().HeaderBytes ? ReadError : Invalid;
    ASSERT_EQ(Outcome(std::span(File).first(Length)), Expected) << "prefix of " << Length;
  }
  EXPECT_EQ(Outcome(File), Loaded);
}

// Any byte changed to any of a few telling values gives a picture or one of
// the two messages, and every kept command decodes.
TEST_P(MetafileSample, ChangedBytesNeverGoWrong) {
  const std::vector<std::uint8_t> Original = GetParam().Write();
  for (std::size_t At = 0; At < Original.size(); ++At) {
    // 0x7F and 0x80 lie on either side of a byte's sign bit. In the top byte of a little-endian
    // count, size or coordinate they make it very large or negative, while 0x00 and 0x01 make it
    // small.
    for (const std::uint8_t Value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<std::uint8_t> File = Original;
      File[At] = Value;
      const std::string Result = Outcome(File);
      ASSERT_TRUE(Result == Loaded || Result == ReadError || Result == Invalid)
          << "byte " << At << " = " << int{Value} << ": " << Result;
    }
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Samples, MetafileSample, testing::ValuesIn(Samples),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- The natural size. ---

TMetafile PlaceableWmf(std::int16_t Left, std::int16_t Top, std::int16_t Right, std::int16_t Bottom,
                       std::uint16_t Inch) {
  // The placeable part is optional and has to be given a value before its fields are set through
  // the arrow. The only record is the end record, so the size and window can come from the header
  // alone.
  TWmfRecipe Recipe;
  Recipe.Placeable = TPlaceableRecipe{};
  Recipe.Placeable->Left = Left;
  Recipe.Placeable->Top = Top;
  Recipe.Placeable->Right = Right;
  Recipe.Placeable->Bottom = Bottom;
  Recipe.Placeable->Inch = Inch;
  return Load(WriteWmf(Recipe, TWmfRecords().Eof()));
}

TMetafile FramedEmf(std::array<std::int32_t, 4> Frame, std::array<std::int32_t, 4> Bounds) {
  // Frame and Bounds are left, top, right, bottom: the frame in hundredths of a millimeter, the
  // bounds in device pixels with the last ones included.
  TEmfRecipe Recipe;
  std::copy(Frame.begin(), Frame.end(), Recipe.Frame);
  std::copy(Bounds.begin(), Bounds.end(), Recipe.Bounds);
  return Load(WriteEmf(Recipe, TEmfRecords().Eof()));
}

TEST(MetafileSize, PlaceableBoundsAtTheirUnitsPerInch) {
  // 480 units per inch over 96 pixels per inch is 5, so 960 / 5 = 192 and 240 / 5 = 48. The window
  // keeps the file's units and the viewport has the pixels.
  const TMetafile Metafile = PlaceableWmf(-100, 50, 860, 290, 480);  // 960 x 240 units, 5 per pixel
  EXPECT_EQ(Metafile.Width(), 192);
  EXPECT_EQ(Metafile.Height(), 48);
  EXPECT_EQ(Metafile.Playback().WindowOrg, (TMetaPoint{-100, 50}));
  EXPECT_EQ(Metafile.Playback().WindowExt, (TMetaPoint{960, 240}));
  EXPECT_EQ(Metafile.Playback().ViewportExt, (TMetaPoint{192, 48}));

  const TMetafile Reversed = PlaceableWmf(960, 480, 0, 0, 96);  // right of left: still 960 x 480
  EXPECT_EQ(Reversed.Width(), 960);
  EXPECT_EQ(Reversed.Height(), 480);
  // The size drops the sign but the window extent keeps it, as playback needs it to mirror the
  // picture: 0 - 960 = -960.
  EXPECT_EQ(Reversed.Playback().WindowExt, (TMetaPoint{-960, -480}));
}

TEST(MetafileSize, WithoutPlaceableHeaderTheWindowExtentInPixels) {
  // Without units per inch one unit counts as one pixel, and -300 gives a width of 300. The 9 x 9
  // extent comes after a drawing record and must change neither the size nor the starting window.
  TWmfRecords Records;
  Records.SetWindowOrg(5, 6)
      .SetWindowExt(-300, 400)
      .Rectangle(0, 0, 10, 10)
      .SetWindowExt(9, 9)
      .Eof();
  const TMetafile Metafile = Load(WriteWmf(TWmfRecipe{}, Records));
  EXPECT_EQ(Metafile.Width(), 300);
  EXPECT_EQ(Metafile.Height(), 400);
  EXPECT_EQ(Metafile.Playback().WindowOrg, (TMetaPoint{5, 6}));
  EXPECT_EQ(Metafile.Playback().WindowExt, (TMetaPoint{-300, 400}));

  const TMetafile NoExtent =
      Load(WriteWmf(TWmfRecipe{}, TWmfRecords().Rectangle(0, 0, 9, 9).Eof()));
  EXPECT_EQ(NoExtent.Width(), 512);
  EXPECT_EQ(NoExtent.Height(), 512);
}

TEST(MetafileSize, TheEmfFrameAt96DotsPerInchElseTheBounds) {
  // 2640 - 100 = 2540 hundredths of a millimeter is one inch, hence 96 pixels; 1270 is half of
  // that, hence 48. The bounds of 10 x 10 pixels are not used while the frame has an area.
  const TMetafile Framed = FramedEmf({100, 0, 2640, 1270}, {0, 0, 9, 9});  // 1 x 0.5 inch
  EXPECT_EQ(Framed.Width(), 96);
  EXPECT_EQ(Framed.Height(), 48);
  EXPECT_NEAR(Framed.Playback().FrameLeft, 100 * 96 / 2540.0, 1e-9);

  // Because the last pixel counts, the width is 109 - 10 + 1 = 100 and the height 69 - 20 + 1 =
  // 50.
  const TMetafile Unframed = FramedEmf({0, 0, 0, 0}, {10, 20, 109, 69});  // inclusive bounds
  EXPECT_EQ(Unframed.Width(), 100);
  EXPECT_EQ(Unframed.Height(), 50);
  EXPECT_EQ(Unframed.Playback().FrameLeft, 10);
  EXPECT_EQ(Unframed.Playback().FrameTop, 20);

  // Right and bottom lie before left and top in both rectangles. With no usable size the load
  // still succeeds, but the picture is empty.
  const TMetafile Nothing = FramedEmf({5, 5, 0, 0}, {5, 5, 0, 0});
  EXPECT_TRUE(Nothing.Empty());
}

TEST(MetafileSize, TheReferenceDeviceMapsTheFrameOntoItsPixels) {
  TEmfRecipe Recipe;
  Recipe.Device[0] = 1920;
  Recipe.Device[1] = 1200;
  // 1920 pixels over 320 mm make 6 per mm. The zero height below must not be divided by, so that
  // axis falls back on its own to 96 / 25.4, about 3.78.
  Recipe.Millimeters[0] = 320;
  Recipe.Millimeters[1] = 0;  // unknown: 96 dpi
  const TMetafile Metafile = Load(WriteEmf(Recipe, TEmfRecords().Eof()));
  EXPECT_DOUBLE_EQ(Metafile.Playback().DevicePerMmX, 6.0);
  EXPECT_DOUBLE_EQ(Metafile.Playback().DevicePerMmY, 96 / 25.4);
  // 5292 hundredths of a millimeter are 52.92 mm, or 317.52 device pixels at 6 per mm, yet about
  // 200 pixels at 96 dots per inch. Playback uses the first and the natural size the second.
  EXPECT_NEAR(Metafile.Playback().FrameWidth, 5292 * 6.0 / 100, 1e-9);
  EXPECT_EQ(Metafile.Width(), SampleWidth);  // the natural size stays at 96 dpi
}

TEST(MetafileSize, ALargerStatedSizeShrinksToTheCapKeepingItsShape) {
  const TMetafile Wide = PlaceableWmf(0, 0, 32000, 16000, 96);
  EXPECT_EQ(Wide.Width(), MaxMetafileSide);
  EXPECT_EQ(Wide.Height(), MaxMetafileSide / 2);
  EXPECT_EQ(Wide.Playback().ViewportExt, (TMetaPoint{MaxMetafileSide, MaxMetafileSide / 2}));

  // The sides are 1 to 2,000,000, so scaling the height to the cap would leave far less than one
  // pixel of width. The height times 96 also no longer fits in 32 bits.
  const TMetafile Tall = FramedEmf({0, 0, 1000, 2'000'000'000}, {0, 0, 9, 9});
  EXPECT_EQ(Tall.Height(), MaxMetafileSide);
  EXPECT_EQ(Tall.Width(), 1);  // never shrunk to nothing
}

// --- What is kept and what is skipped. ---

TEST(MetafileRecords, RecordsNotDrawnAreSkippedNotRefused) {
  TWmfRecords Wmf;
  Wmf.Raw(0x0626, {1, 2, 3})                           // META_ESCAPE
      .Raw(0x0940, std::vector<std::uint16_t>(20, 7))  // META_DIBBITBLT
      .Raw(0x0999, {})                                 // no such record
      .Rectangle(0, 0, 5, 5)
      .ExtTextOut(0, 0, 0x0010, {}, "ab")  // ETO_GLYPH_INDEX: glyph numbers, not text
      .Eof();
  const TMetafile FromWmf = Load(WriteWmf(TWmfRecipe{}, Wmf));
  ASSERT_EQ(FromWmf.CommandCount(), 1u);
  EXPECT_TRUE(std::holds_alternative<TMetaShape>(FromWmf.Command(0)));

  TEmfRecords Emf;
  // The first four bytes are the little-endian length of the comment, 4, followed by its text.
  Emf.Raw(70, {4, 0, 0, 0, 'n', 'o', 't', 'e'})          // EMR_COMMENT
      .Values(35, {0x7F800000, 0, 0, 0x3F800000, 0, 0})  // a world transform with an infinity
      .Ellipse(0, 0, 5, 5)
      .Eof();
  const TMetafile FromEmf = Load(WriteEmf(TEmfRecipe{}, Emf));
  ASSERT_EQ(FromEmf.CommandCount(), 1u);
  EXPECT_TRUE(std::holds_alternative<TMetaShape>(FromEmf.Command(0)));
}

TEST(MetafileRecords, BytesAfterTheEndRecordAreIgnored) {
  std::vector<std::uint8_t> Wmf = SampleWmf(true);
  Wmf.insert(Wmf.end(), {1, 2, 3});
  EXPECT_EQ(Load(Wmf).Width(), SampleWidth);

  std::vector<std::uint8_t> Emf = SampleEmf();
  Emf.insert(Emf.end(), 12, 0xEE);
  EXPECT_EQ(Load(Emf).Width(), SampleWidth);
}

TEST(MetafileRecords, DecodesTheVariantsOfEachFormat) {
  TWmfRecords Wmf;
  // The points of all polygons lie in one list and Counts splits it. Index 4 is past the first
  // polygon's 3 points, so it is the second point of the second polygon, (2, 1).
  Wmf.PolyPolygon({{{0, 0}, {4, 0}, {4, 4}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}})
      .RoundRect(1, 2, 30, 40, 6, 8)
      .ExtTextOut(7, 9, 0x0002, {1, 2, 3, 4}, "\x80!")  // ETO_OPAQUE with its rectangle
      .Eof();
  const TMetafile FromWmf = Load(WriteWmf(TWmfRecipe{}, Wmf));
  const auto PolyPolys = CommandsOf<TMetaPolyPoly>(FromWmf);
  ASSERT_EQ(PolyPolys.size(), 1u);
  EXPECT_EQ(PolyPolys[0].Counts, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(PolyPolys[0].Points.size(), 7u);
  EXPECT_EQ(PolyPolys[0].Points[4], (TMetaPoint{2, 1}));
  const auto Shapes = CommandsOf<TMetaShape>(FromWmf);
  ASSERT_EQ(Shapes.size(), 1u);
  EXPECT_EQ(Shapes[0].Box, (TMetaRect{1, 2, 30, 40}));
  EXPECT_EQ(Shapes[0].Corner, (TMetaPoint{6, 8}));
  const auto Texts = CommandsOf<TMetaText>(FromWmf);
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0].Text, u"\u20AC!");  // Windows-1252
  EXPECT_TRUE(Texts[0].HasRect);
  EXPECT_EQ(Texts[0].Rect, (TMetaRect{1, 2, 3, 4}));
  EXPECT_EQ(Texts[0].Reference, (TMetaPoint{7, 9}));

  TEmfRecords Emf;
  // The points are stored in 16 bits, and -6 shows that the sign is kept when they are widened.
  Emf.Poly16(88, {{1, 2}, {3, 4}, {5, -6}})  // PolyBezierTo16
      .PolyPoly(7, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}})
      .Eof();
  const TMetafile FromEmf = Load(WriteEmf(TEmfRecipe{}, Emf));
  const auto Polys = CommandsOf<TMetaPoly>(FromEmf);
  ASSERT_EQ(Polys.size(), 1u);
  EXPECT_EQ(Polys[0].Kind, TMetaPolyKind::PolyBezierTo);
  EXPECT_EQ(Polys[0].Points, (std::vector<TMetaPoint>{{1, 2}, {3, 4}, {5, -6}}));
  const auto Lines = CommandsOf<TMetaPolyPoly>(FromEmf);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_FALSE(Lines[0].Closed);
  EXPECT_EQ(Lines[0].Counts, (std::vector<std::uint32_t>{2, 3}));
}

TEST(MetafileLoad, AFailedLoadKeepsThePreviousPicture) {
  TMetafile Metafile;
  Metafile.LoadFromBytes(SampleEmf());
  const std::size_t Commands = Metafile.CommandCount();
  // A WMF over an EMF, so Kind would show a partial overwrite. The cut goes through the end
  // record, so the failure comes only after the headers and drawing records have been read.
  std::vector<std::uint8_t> Broken = SampleWmf(true);
  Broken.resize(Broken.size() - 2);
  EXPECT_THROW(Metafile.LoadFromBytes(Broken), EInvalidGraphic);
  EXPECT_EQ(Metafile.Kind(), TMetafileKind::Emf);
  EXPECT_EQ(Metafile.Width(), SampleWidth);
  EXPECT_EQ(Metafile.CommandCount(), Commands);
}

// --- Rejected files, each with its message. ---

class MetafileRejected : public testing::TestWithParam<TFileCase> {};

TEST_P(MetafileRejected, FailsWithItsMessage) {
  // The whole message is compared, so a file that is refused for another reason than the case
  // intends fails here, as does one that loads.
  EXPECT_EQ(Outcome(GetParam().Bytes), GetParam().Failure);
}

INSTANTIATE_TEST_SUITE_P(Files, MetafileRejected, testing::ValuesIn(MetafileCases::Refused()),
                         FileCaseName);

}  // namespace
