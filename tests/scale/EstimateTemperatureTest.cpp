/*
 * Holds EstimateTemperature to exact results: worked examples, both ends of many scales, the error
 * for a single row, and a comparison with the same steps done in long double. LongDoubleEstimate
 * supplies the expected value and TMismatches counts the differences. The comparisons run only
 * where long double has a 64-bit significand; elsewhere they are skipped and the worked examples
 * remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "graphics/Errors.h"
#include "scale/ColorScale.h"

namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

TColorScale MakeScale(std::size_t Rows, std::int32_t Min = 24, std::int32_t Max = 37) {
  TColorScale Scale;
  Scale.MinTemperature = Min;
  Scale.MaxTemperature = Max;
  Scale.ScaleColors.assign(Rows, clBlack);
  return Scale;
}

// The same steps in the platform's long double, where that is the 64-bit-significand format.
double LongDoubleEstimate(const TColorScale& Scale, std::int32_t Row) {
  // Subtracting as unsigned wraps modulo 2^32 where a signed subtraction would overflow: 0 -
  // Int32Min comes out as -2^31.
  const auto Span = static_cast<std::int32_t>(static_cast<std::uint32_t>(Scale.MaxTemperature) -
                                              static_cast<std::uint32_t>(Scale.MinTemperature));
  // The size turns signed before 1 is taken off, so an empty scale gives -1 and not a huge
  // unsigned number.
  const auto Last =
      static_cast<long double>(static_cast<std::int64_t>(Scale.ScaleColors.size()) - 1);
  // Dividing before multiplying is part of the result: each step rounds to 64 bits, and another
  // order could round differently.
  const long double Step = static_cast<long double>(Span) / Last;
  const long double Offset = Step * static_cast<long double>(Row);
  return static_cast<double>(static_cast<long double>(Scale.MaxTemperature) - Offset);
}

constexpr bool HasExtendedLongDouble = std::numeric_limits<long double>::digits == 64;

// Compares every row given and reports the first few that differ, so that a fault in the
// arithmetic shows as a handful of lines rather than millions.
class TMismatches {
public:
  void Check(const TColorScale& Scale, std::int32_t Row) {
    const double Actual = Scale.EstimateTemperature(Row);
    const double Expected = LongDoubleEstimate(Scale, Row);
    // The sign bit is compared too, since +0 == -0 holds.
    if (Actual == Expected && std::signbit(Actual) == std::signbit(Expected)) return;
    // Every difference is counted, though only the first ten are printed, so Count() stays
    // complete.
    if (++FCount <= 10) {
      ADD_FAILURE() << "min " << Scale.MinTemperature << ", max " << Scale.MaxTemperature
                    << ", rows " << Scale.ScaleColors.size() << ", row " << Row << ": "
                    << std::hexfloat << Actual << " instead of " << Expected;
    }
  }
  int Count() const { return FCount; }

private:
  int FCount = 0;
};

struct TRowCase {
  std::size_t Rows;
  std::int32_t Row;
  double Expected;
};

TEST(EstimateTemperature, GivesTheWorkedExamplesBitForBit) {
  // With 5 rows the step is 13 / 4 = 3.25, so row 1 is 33.75; with 9 rows it is 1.625, so row 3 is
  // 37 - 4.875 = 32.125.
  const TRowCase Cases[] = {
      {5, 0, 37.0},
      {5, 1, 33.75},
      {5, 2, 30.5},
      {5, 3, 27.25},
      {5, 4, 24.0},
      {100, 0, 37.0},
      {100, 1, 36.86868686868687},
      {100, 49, 30.565656565656564},
      {100, 98, 24.13131313131313},  // double precision throughout gives 24.131313131313128
      {100, 99, 24.0},
      {9, 3, 32.125},
      {9, 7, 25.625},
  };
  for (const TRowCase& Case : Cases) {
    EXPECT_EQ(MakeScale(Case.Rows).EstimateTemperature(Case.Row), Case.Expected)
        << Case.Rows << " rows, row " << Case.Row;
  }
}

TEST(EstimateTemperature, EndsAreExactForEveryScaleOf2To3001Rows) {
  for (std::size_t Rows = 2; Rows <= 3001; ++Rows) {
    const TColorScale Scale = MakeScale(Rows);
    const auto Last = static_cast<std::int32_t>(Rows - 1);
    ASSERT_EQ(Scale.EstimateTemperature(0), 37.0) << Rows << " rows";
    // The rounded step times Last may miss 13 in the last bits; the final rounding to double has
    // to absorb that.
    ASSERT_EQ(Scale.EstimateTemperature(Last), 24.0) << Rows << " rows";
  }
}

TEST(EstimateTemperature, OneRowScaleRaisesDivisionByZero) {
  const TColorScale Scale = MakeScale(1);
  // Row 0 raises as well: the step 13 / 0 comes before the multiplication by the row.
  for (const std::int32_t Row : {0, 1, -1}) {
    try {
      Scale.EstimateTemperature(Row);
      ADD_FAILURE() << "no error for row " << Row;
    } catch (const EZeroDivide& Error) {
      EXPECT_EQ(Error.Message(), "Floating point division by zero");
    }
  }
}

TEST(EstimateTemperature, EqualsExtendedLongDoubleOnEveryRowOfScalesOf2To3001Rows) {
  if (!HasExtendedLongDouble) GTEST_SKIP() << "long double has no 64-bit significand here";
  TMismatches Mismatches;
  // These loops visit 4,504,500 rows, hence the capped report.
  for (std::size_t Rows = 2; Rows <= 3001; ++Rows) {
    const TColorScale Scale = MakeScale(Rows);
    for (std::int32_t Row = 0; Row < static_cast<std::int32_t>(Rows); ++Row) {
      Mismatches.Check(Scale, Row);
    }
  }
  EXPECT_EQ(Mismatches.Count(), 0);
}

TEST(EstimateTemperature, EqualsExtendedLongDoubleForOtherRangesAndRows) {
  if (!HasExtendedLongDouble) GTEST_SKIP() << "long double has no 64-bit significand here";
  const std::pair<std::int32_t, std::int32_t> Ranges[] = {
      {24, 37},         {-40, 120},   {120, -40},             {-30, -10},
      {37, 37},         {0, 1},       {-1000000, 1000000},    {-7, 1000003},
      {0, Int32Max},    {Int32Min, 0},  // the span wraps to -2^31
      {Int32Min, Int32Max},           // the span wraps to -1
      {Int32Max, Int32Min},           // and to 1
      {Int32Min, Int32Min},           {Int32Max - 5, Int32Max},
  };
  // Size 1 is left out because it raises; size 0 stays in, as its divisor is -1.
  const std::size_t Sizes[] = {0, 2, 3, 7, 10, 97, 100, 256, 1000, 65536, 1000003, 4194305};
  std::mt19937 Random(20240601);
  std::uniform_int_distribution<std::int32_t> AnyRow(Int32Min, Int32Max);
  TMismatches Mismatches;
  for (const auto& [Min, Max] : Ranges) {
    for (const std::size_t Rows : Sizes) {
      const TColorScale Scale = MakeScale(Rows, Min, Max);
      const auto Last = static_cast<std::int32_t>(Rows) - 1;
      // For the empty scale Last is -1 and this loop does not run.
      for (std::int32_t Row = 0; Row <= std::min(Last, 300); ++Row) Mismatches.Check(Scale, Row);
      // Rows outside the scale are not clamped: the estimate carries the straight line on past
      // both ends, up to the limits of the row's type.
      for (const std::int32_t Row :
           {Last, Last - 1, Last + 1, -1, -2, -Last, Int32Min, Int32Min + 1, Int32Max,
            Int32Max - 1, 1 << 24, (1 << 24) + 1, -(1 << 30)}) {
        Mismatches.Check(Scale, Row);
      }
      for (int I = 0; I < 200; ++I) Mismatches.Check(Scale, AnyRow(Random));
    }
  }
  EXPECT_EQ(Mismatches.Count(), 0);
}

}  // namespace
