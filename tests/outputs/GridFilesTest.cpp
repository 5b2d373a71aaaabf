// The grid files read back: CSV parsed here, NPY by its header and raw bytes,
// TIFF through libtiff; NPY and TIFF equal the values bit for bit, NaN and
// -0.0 included.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "OutputTesting.h"
#include "graphics/Errors.h"
#include "outputs/GridFiles.h"
#include "outputs/GridKinds.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using OutputTesting::Contents;
using OutputTesting::CreateError;
using OutputTesting::Entries;

// NaN stands for a cell with no reading. It is unequal even to itself, so the tests compare bits
// or text, not floats.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A grid stored row by row: cell (X, Y) is Values[Y * Width + X]. Values may be shorter than Width
// * Height only inside Grids, which fills up the rest.
struct TGrid {
  int Width;
  int Height;
  std::vector<float> Values;
};

// 1 x 1, a row, a column and odd sizes, with the values a file may bend: NaN,
// -0.0, a denormal, the largest float, and ordinary temperatures; and runs of
// equal values, NaN among them, across a row's end.
std::vector<TGrid> Grids() {
  // Lists that are too short are filled below. In the 5 x 3 grid a run of 1.5 crosses the end of
  // the first row and a run of NaN the end of the second, so a writer that repeats the text of an
  // equal neighbour must still break the line.
  std::vector<TGrid> Result = {
      {1, 1, {36.6f}}, {1, 1, {NaN}}, {5, 1, {}}, {1, 7, {}}, {37, 23, {}},
      {5, 3, {1.5f, 1.5f, NaN, NaN, 1.5f, 1.5f, -0.0f, 0.0f, -0.0f, NaN, NaN, 2.25f, 2.25f, 2.25f, 1.5f}}};
  const float Special[] = {NaN, -0.0f, 1e-40f, 3.4e38f, -273.15f, 24.0f, 36.625f, -0.004f};
  // A fixed start gives the same values on every run. The state carries on from grid to grid, and
  // its unsigned arithmetic wraps by definition.
  std::uint32_t State = 7;
  for (TGrid& Grid : Result) {
    // Starting at the present size leaves the values listed above as they are.
    for (int I = static_cast<int>(Grid.Values.size()); I < Grid.Width * Grid.Height; ++I) {
      State = State * 1664525u + 1013904223u;
      // Cells 0, 5, 10 and so on take a special value. The others lie from 20 to 40: State >> 8 is
      // below 2^24, so it converts to float exactly and the quotient stays below 1. The low eight
      // bits are dropped because they repeat after few steps in a generator of this kind.
      Grid.Values.push_back(I % 5 == 0 ? Special[(State >> 8) % 8]
                                       : 20.0f + static_cast<float>(State >> 8) / 16777216.0f * 20.0f);
    }
  }
  return Result;
}

// Bits are compared because == would call two NaNs different and would take -0.0 for 0.0.
std::vector<std::uint32_t> BitsOf(const std::vector<float>& Values) {
  std::vector<std::uint32_t> Bits;
  for (float Value : Values) Bits.push_back(std::bit_cast<std::uint32_t>(Value));
  return Bits;
}

// The CSV field for a value by the rule, from the standard library alone.
std::string ExpectedField(float Value) {
  // No reading is an empty field; to_chars would write "nan" here.
  if (std::isnan(Value)) return "";
  char Text[64];
  // The longest finite float has 39 digits before the point, so with a sign and two decimals it
  // takes 43 characters and fits in Text.
  const auto Result = std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed, 2);
  std::string Field(Text, Result.ptr);
  // A small negative such as -0.004f comes out as "-0.00" and loses its sign here.
  return Field == "-0.00" ? "0.00" : Field;
}

// Splits at line ends, then at commas, with no quoting. Empty fields are kept: "1.50,\n" gives one
// row of "1.50" and "". Empty text gives no rows, and a last line without its line end is a
// failure and is left out.
std::vector<std::vector<std::string>> ParseCsv(const std::string& Text) {
  std::vector<std::vector<std::string>> Rows;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    const std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) {
      ADD_FAILURE() << "the last line has no line end";
      break;
    }
    std::vector<std::string> Fields;
    std::size_t FieldStart = Start;
    for (;;) {
      const std::size_t Comma = Text.find(',', FieldStart);
      // The search for a comma runs on past the line, so one found after End belongs to a later
      // row and this field is the row's last.
      if (Comma == std::string::npos || Comma > End) {
        Fields.push_back(Text.substr(FieldStart, End - FieldStart));
        break;
      }
      Fields.push_back(Text.substr(FieldStart, Comma - FieldStart));
      FieldStart = Comma + 1;
    }
    Rows.push_back(Fields);
    Start = End + 1;
  }
  return Rows;
}

class GridFiles : public testing::Test {
protected:
  std::string PathOf(const std::string& Name) const { return (Folder.Path() / Name).string(); }

  TTempFolder Folder;
};

TEST_F(GridFiles, CsvHasOneLinePerRowAndAFieldPerValue) {
  for (const TGrid& Grid : Grids()) {
    SCOPED_TRACE(std::to_string(Grid.Width) + " x " + std::to_string(Grid.Height));
    // Each grid overwrites the same file. The 5 x 3 grid comes after the 37 x 23 one, so rows left
    // over from the larger file would show in the count.
    const std::string Path = PathOf("grid.csv");
    WriteGridCsv(Path, Grid.Values, Grid.Width, Grid.Height);
    const auto Rows = ParseCsv(Contents(Path));
    ASSERT_EQ(Rows.size(), static_cast<std::size_t>(Grid.Height));
    for (int Y = 0; Y < Grid.Height; ++Y) {
      // Fatal, since the loop below indexes the row by Width.
      ASSERT_EQ(Rows[Y].size(), static_cast<std::size_t>(Grid.Width));
      for (int X = 0; X < Grid.Width; ++X) {
        EXPECT_EQ(Rows[Y][X], ExpectedField(Grid.Values[Y * Grid.Width + X])) << X << "," << Y;
      }
    }
  }
}

// The rule: the float's exact value rounded to the nearest hundredth, an exact
// half to the even one; what rounds to zero is "0.00" whatever its sign.
// 1.015f, -0.015f and 0.005f lie just below their halves, so they round down.
TEST_F(GridFiles, CsvRoundsTheFloatsExactValueHalvesToEven) {
  // 0.125f and 0.375f are exact halves and go to the even hundredth, 0.12 and 0.38. 2.675f is
  // really a little below its half and gives 2.67, while 99.995f is a little above and carries
  // over to 100.00.
  const struct {
    float Value;
    const char* Text;
  } Cases[] = {
      {0.125f, "0.12"},      {0.375f, "0.38"},       {-0.125f, "-0.12"},   {-29.625f, "-29.62"},
      {-29.875f, "-29.88"},  {2.675f, "2.67"},       {1.005f, "1.00"},     {1.015f, "1.01"},
      {-0.015f, "-0.01"},    {-0.004f, "0.00"},      {-0.005f, "0.00"},    {-0.0f, "0.00"},
      {0.0f, "0.00"},        {1e-40f, "0.00"},       {-1e-40f, "0.00"},    {0.005f, "0.00"},
      {37.0f, "37.00"},      {-273.15f, "-273.15"},  {99.995f, "100.00"},  {-99.995f, "-100.00"},
      {123456.789f, "123456.79"}, {16777216.0f, "16777216.00"},
      {1e15f, "999999986991104.00"}, {3.4e38f, "339999995214436424907732413799364296704.00"},
      {std::numeric_limits<float>::infinity(), "inf"}, {-std::numeric_limits<float>::infinity(), "-inf"},
      {NaN, ""},
  };
  std::vector<float> Values;
  std::string Expected;
  for (const auto& Case : Cases) {
    Values.push_back(Case.Value);
    // The comma depends on Expected being empty only before the first case, so the first text must
    // not be empty. NaN stands last and leaves the line ending in a comma.
    Expected += std::string(Expected.empty() ? "" : ",") + Case.Text;
  }
  const std::string Path = PathOf("cases.csv");
  // All cases go out as a single row, which also tests the commas between fields of very different
  // lengths.
  WriteGridCsv(Path, Values, static_cast<int>(Values.size()), 1);
  EXPECT_EQ(Contents(Path), Expected + "\n");
}

// The writer's own rounding against the standard library's over a million
// values: temperatures at every scale, exact halves, and arbitrary bit
// patterns.
TEST_F(GridFiles, CsvAgreesWithTheStandardFormattingEverywhere) {
  std::mt19937 Random(11);
  // The standard does not fix how this distribution uses the generator, so the values may differ
  // between libraries. The test does not depend on them: each expected field is computed from the
  // value itself.
  std::uniform_real_distribution<float> Temperature(-300.0f, 1000.0f);
  std::vector<float> Values;
  for (int I = 0; I < 1 << 20; ++I) {
    switch (I % 4) {
      case 0: Values.push_back(Temperature(Random)); break;
      // Whole eighths from -125000 to 125000, which a float holds exactly. Every odd eighth, such
      // as 0.125 or 0.625, is an exact half of a hundredth.
      case 1: Values.push_back(static_cast<float>(static_cast<int>(Random() % 2000001) - 1000000) / 8.0f); break;
      // From -0.3 to 1.0, where rounding often gives zero and the sign has to go.
      case 2: Values.push_back(Temperature(Random) * 1e-3f); break;
      default: {
        // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes,
        // hence the narrowing first.
        const float Any = std::bit_cast<float>(static_cast<std::uint32_t>(Random()));
        // NaN patterns become 0; infinities stay and must be written as "inf" and "-inf".
        Values.push_back(std::isnan(Any) ? 0.0f : Any);
      }
    }
  }
  // 2^20 values in rows of 1024 make 1024 full rows. The size has to stay a multiple of Width, or
  // the values would not fill the grid.
  const int Width = 1024, Height = static_cast<int>(Values.size()) / Width;
  const std::string Path = PathOf("many.csv");
  WriteGridCsv(Path, Values, Width, Height);
  const auto Rows = ParseCsv(Contents(Path));
  ASSERT_EQ(Rows.size(), static_cast<std::size_t>(Height));
  int Differences = 0;
  for (int Y = 0; Y < Height; ++Y) {
    ASSERT_EQ(Rows[Y].size(), static_cast<std::size_t>(Width));
    for (int X = 0; X < Width; ++X) {
      const float Value = Values[Y * Width + X];
      // Differences grows only when the fields differ. The first five are reported one by one, the
      // rest only counted, so a broken rule does not flood the log.
      if (Rows[Y][X] != ExpectedField(Value) && ++Differences <= 5) {
        ADD_FAILURE() << std::hexfloat << Value << ": " << Rows[Y][X] << " vs " << ExpectedField(Value);
      }
    }
  }
  EXPECT_EQ(Differences, 0);
}

// Formatted on several threads in blocks of rows, the file is the one
// thread's byte for byte, and every field the standard's: a bar's few values
// again and again (each block's texts of them kept), with no reading, both
// zeros, lines of one value, and values the kept texts cannot hold.
TEST_F(GridFiles, CsvOnSeveralThreadsIsTheOneThreadsFileByteForByte) {
  std::mt19937 Random(3);
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  const int Width = 211, Height = 4000;  // over 600 rows a block: several blocks and rounds
  std::vector<float> Values;
  for (int I = 0; I < Width * Height; ++I) {
    // One of 96 steps for the default case below: 0 gives 37.0 and 95 gives 24.0. Five cells in
    // eight use it, so the same few values keep coming back.
    const int Row = static_cast<int>(Random() % 96);
    switch (Random() % 8) {
      case 0: Values.push_back(Nan); break;
      // Both zeros must come out as "0.00", although their bits differ.
      case 1: Values.push_back(I % 2 == 0 ? -0.0f : 0.0f); break;
      // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
      // ones, so these are neither negative, infinite nor NaN, but spread over a huge range and
      // seldom repeat.
      case 2: Values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(Random()) & 0x7F7FFFFFu)); break;
      default: Values.push_back(static_cast<float>(37.0 - 13.0 * Row / 95));
    }
  }
  // Row 5 becomes one value from end to end.
  std::fill_n(Values.begin() + 5 * Width, Width, 24.0f);
  const std::string One = PathOf("one.csv");
  // The last argument is the number of threads. This file is checked field by field against the
  // standard library first, so that it can serve as the measure for the others.
  WriteGridCsv(One, Values, Width, Height, 1);
  const std::string Text = Contents(One);
  const auto Rows = ParseCsv(Text);
  ASSERT_EQ(Rows.size(), static_cast<std::size_t>(Height));
  for (int Y = 0; Y < Height; ++Y) {
    ASSERT_EQ(Rows[Y].size(), static_cast<std::size_t>(Width));
    for (int X = 0; X < Width; ++X) ASSERT_EQ(Rows[Y][X], ExpectedField(Values[Y * Width + X])) << X << "," << Y;
  }
  for (const int Threads : {2, 3, 8}) {
    const std::string Many = PathOf("many-" + std::to_string(Threads) + ".csv");
    WriteGridCsv(Many, Values, Width, Height, Threads);
    // Compared inside EXPECT_TRUE so that a failure does not print both whole files.
    EXPECT_TRUE(Contents(Many) == Text) << Threads << " threads";
  }
  // The same file must come out when the format is chosen by extension and the thread count is
  // passed through WriteGrid.
  WriteGrid(PathOf("via.csv"), Values, Width, Height, 4);
  EXPECT_TRUE(Contents(PathOf("via.csv")) == Text);
}

TEST_F(GridFiles, NpyIsVersionOneFloat32InCOrderWithTheDataAligned) {
  for (const TGrid& Grid : Grids()) {
    SCOPED_TRACE(std::to_string(Grid.Width) + " x " + std::to_string(Grid.Height));
    const std::string Path = PathOf("grid.npy");
    WriteGridNpy(Path, Grid.Values, Grid.Width, Grid.Height);
    const std::string Bytes = Contents(Path);
    ASSERT_GE(Bytes.size(), 10u);
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The last two bytes are version 1.0.
    EXPECT_EQ(Bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    // The header length is two bytes, low byte first. The casts matter where char is signed: a
    // byte of 0x80 or more would otherwise turn negative and spoil the sum.
    const std::size_t HeaderLength =
        static_cast<unsigned char>(Bytes[8]) | static_cast<std::size_t>(static_cast<unsigned char>(Bytes[9])) << 8;
    const std::size_t DataStart = 10 + HeaderLength;
    // The 10 bytes before the header count too: a header of 118 bytes puts the data at 128.
    EXPECT_EQ(DataStart % 64, 0u);
    ASSERT_EQ(Bytes.size(), DataStart + Grid.Values.size() * 4);
    const std::string Header = Bytes.substr(10, HeaderLength);
    // The shape names the height first, as the rows are the slower axis in C order.
    const std::string Dictionary = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                                   std::to_string(Grid.Height) + ", " + std::to_string(Grid.Width) + "), }";
    // Spaces fill the header and a line end closes it. For a 1 x 1 grid the dictionary has 59
    // characters, so a header of 118 holds 58 spaces.
    EXPECT_EQ(Header, Dictionary + std::string(HeaderLength - Dictionary.size() - 1, ' ') + "\n");
    std::vector<float> Read(Grid.Values.size());
    // The bytes are taken in the machine's own order, which agrees with '<f4' on a little-endian
    // machine.
    std::memcpy(Read.data(), Bytes.data() + DataStart, Read.size() * 4);
    EXPECT_EQ(BitsOf(Read), BitsOf(Grid.Values));
  }
}

TEST_F(GridFiles, TiffReadsBackAsOneFloatSampleBitForBit) {
  // Silences libtiff's warnings for the whole process; its errors go through another handler and
  // still appear.
  TIFFSetWarningHandler(nullptr);
  for (const TGrid& Grid : Grids()) {
    SCOPED_TRACE(std::to_string(Grid.Width) + " x " + std::to_string(Grid.Height));
    const std::string Path = PathOf("grid.tif");
    // libtiff may change a buffer it is given to write, for instance when it swaps bytes or
    // applies a predictor. The copy shows whether the caller's values suffered from that.
    const std::vector<float> Kept = Grid.Values;
    WriteGridTiff(Path, Grid.Values, Grid.Width, Grid.Height);
    EXPECT_EQ(BitsOf(Grid.Values), BitsOf(Kept)) << "the caller's values changed";
    TIFF* Tiff = TIFFOpen(Path.c_str(), "r");
    ASSERT_NE(Tiff, nullptr);
    // TIFFGetField writes through untyped arguments, so each variable must have exactly the size
    // its tag calls for: 32 bits for the two dimensions, 16 for the others.
    std::uint32_t Width = 0, Height = 0;
    std::uint16_t Samples = 0, Bits = 0, Format = 0, Photometric = 0;
    TIFFGetField(Tiff, TIFFTAG_IMAGEWIDTH, &Width);
    TIFFGetField(Tiff, TIFFTAG_IMAGELENGTH, &Height);
    TIFFGetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, &Samples);
    TIFFGetField(Tiff, TIFFTAG_BITSPERSAMPLE, &Bits);
    TIFFGetField(Tiff, TIFFTAG_SAMPLEFORMAT, &Format);
    TIFFGetField(Tiff, TIFFTAG_PHOTOMETRIC, &Photometric);
    EXPECT_EQ(Width, static_cast<std::uint32_t>(Grid.Width));
    EXPECT_EQ(Height, static_cast<std::uint32_t>(Grid.Height));
    EXPECT_EQ(Samples, 1);
    EXPECT_EQ(Bits, 32);
    EXPECT_EQ(Format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(Photometric, PHOTOMETRIC_MINISBLACK);
    std::vector<float> Read(static_cast<std::size_t>(Grid.Width) * Grid.Height);
    // Rows are read from the top down, because libtiff cannot jump freely among the rows of a
    // compressed strip.
    for (int Y = 0; Y < Grid.Height; ++Y) {
      ASSERT_EQ(TIFFReadScanline(Tiff, Read.data() + Y * Grid.Width, static_cast<std::uint32_t>(Y), 0), 1);
    }
    TIFFClose(Tiff);
    EXPECT_EQ(BitsOf(Read), BitsOf(Grid.Values));
  }
}

TEST_F(GridFiles, TheExtensionChoosesTheFormatWhateverItsCase) {
  const std::vector<float> Values = {1.5f, NaN};
  // For CSV the start is the whole file, the NaN being an empty second field. "II*" marks a
  // little-endian classic TIFF.
  const struct {
    const char* Name;
    const char* Start;
  } Cases[] = {{"a.csv", "1.50,\n"}, {"b.CSV", "1.50,\n"}, {"c.Npy", "\x93NUMPY"},
               {"d.tif", "II*"},     {"e.TIFF", "II*"}};
  for (const auto& Case : Cases) {
    EXPECT_TRUE(IsGridExtension(Case.Name)) << Case.Name;
    WriteGrid(PathOf(Case.Name), Values, 2, 1);
    EXPECT_TRUE(Contents(PathOf(Case.Name)).starts_with(Case.Start)) << Case.Name;
  }
  // Only the last extension counts, so "grid.csv.bak" is no CSV. ".csv" is a bare name with no
  // extension, and the trailing space makes "grid.tif " a different one.
  for (const char* Name : {"grid.png", "grid", "grid.csv.bak", ".csv", "grid.tif "}) {
    EXPECT_FALSE(IsGridExtension(Name)) << Name;
    try {
      WriteGrid(PathOf(Name), Values, 2, 1);
      ADD_FAILURE() << Name << " was written";
    } catch (const EInvalidOperation& Error) {
      EXPECT_EQ(Error.Message(),
                "Cannot tell the grid format of \"" + PathOf(Name) + "\": use .csv, .npy, .tif or .tiff");
    }
  }
  // The five accepted names and nothing else: a refused name leaves no file.
  EXPECT_EQ(Entries(Folder.Path()).size(), 5u);
}

// A file named for a picture in a --grid folder takes its kind's first
// extension, which must choose that kind back, and no two rows may claim a
// name or an extension.
TEST_F(GridFiles, EachKindsNameAndExtensionsLeadBackToIt) {
  std::set<std::string_view> Names, Extensions;
  for (const TGridKind& Kind : GridKinds()) {
    EXPECT_TRUE(Names.insert(Kind.Name).second) << Kind.Name;
    // Addresses are compared, so the lookup must return the very row of GridKinds and not a copy
    // of it.
    EXPECT_EQ(FindGridKind(Kind.Name), &Kind);
    ASSERT_FALSE(Kind.Extensions.empty()) << Kind.Name;
    for (const std::string_view Extension : Kind.Extensions) {
      EXPECT_TRUE(Extensions.insert(Extension).second) << Extension;
      EXPECT_EQ(GridKindOfPath("grid." + std::string(Extension)), &Kind) << Extension;
    }
  }
  // "tiff" is an extension of the kind named "tif", not a name itself.
  EXPECT_EQ(FindGridKind("tiff"), nullptr);
  EXPECT_EQ(GridKindNamesText(), "csv|npy|tif");
  EXPECT_EQ(GridExtensionsText(), ".csv, .npy, .tif or .tiff");
}

TEST_F(GridFiles, ValuesThatDoNotFillTheGridAreRefused) {
  const std::vector<float> Values(6, 1.0f);
  const struct {
    // Six values are too many for 2 x 2 and too few for 4 x 2. -2 times -3 is 6 again, so a check
    // of the product alone would let it pass.
    int Width, Height;
  } Cases[] = {{2, 2}, {4, 2}, {0, 6}, {6, 0}, {-2, -3}};
  for (const auto& Case : Cases) {
    for (const char* Name : {"grid.csv", "grid.npy", "grid.tif"}) {
      EXPECT_THROW(WriteGrid(PathOf(Name), Values, Case.Width, Case.Height), EInvalidOperation) << Name;
    }
  }
  EXPECT_TRUE(Entries(Folder.Path()).empty());
}

// Each writer, its file cut off by a full disk part way: the error names the
// target, the old file stays, no temporary is left.
TEST_F(GridFiles, AFullDiskKeepsTheOldGridInEachFormat) {
  // 90,000 values are 360,000 bytes as raw floats and 540,000 as CSV, well past the limit of
  // 100,000 below.
  const std::vector<float> Values(300 * 300, 21.25f);
  for (const char* Name : {"grid.csv", "grid.npy", "grid.tif"}) {
    SCOPED_TRACE(Name);
    const std::string Path = PathOf(Name);
    // Written before the limit applies, so there is an old file to lose.
    WriteGrid(Path, std::vector<float>{7.0f}, 1, 1);
    const std::string Old = Contents(Path);
    // The body must not throw in the child, so it returns the error's message as text. "written"
    // would mean that no error came and fails the comparison below.
    const std::string Result = OutputTesting::RunWithFileSizeLimit(100000, [&] {
      try {
        WriteGrid(Path, Values, 300, 300);
      } catch (const EFCreateError& Error) {
        return Error.Message();
      }
      return std::string("written");
    });
    EXPECT_EQ(Result, CreateError(Path, "File too large"));
    EXPECT_EQ(Contents(Path), Old);
  }
  EXPECT_EQ(Entries(Folder.Path()), (std::vector<std::string>{"grid.csv", "grid.npy", "grid.tif"}));
}

}  // namespace
