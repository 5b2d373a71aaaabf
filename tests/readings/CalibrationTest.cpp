/*
 * Checks how temperatures read at picture points become anchors on a colour bar, and which points
 * are turned down. Each test builds its own bar and picture from the fixture, then calls
 * CalibrationAnchors with 40 at the top of the bar and 20 at its bottom. A point reaches its bar
 * row through the colour of its pixel, so on the picture's first line its X is also the row
 * expected. Accepted points are compared as whole anchor lists, refused ones by the exact text of
 * the exception.
 */
#include "readings/Calibration.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/Errors.h"

namespace {

// A picture whose pixel (X, 0) has the colour of bar row X: 11 rows.
struct TFixture {
  std::vector<TColor> Bar;
  TRaster Picture;
  TFixture() {
    Picture = TRaster::Allocate(TPixelFormat::Rgb32, 11, 2);
    for (int Row = 0; Row < 11; ++Row) {
      // Each row differs from the next by 20 in red and 10 in green, from (255, 0, 0) to (55, 100,
      // 0), so no two rows tie for a pixel's colour.
      Bar.push_back(RGB(255 - 20 * Row, 10 * Row, 0));
      const std::uint32_t Word = OpaqueArgbFromColor(Bar.back());
      std::memcpy(Picture.Line(0) + 4 * Row, &Word, 4);
    }
  }
};

TCalibrationPoint Point(int X, int Y, double T) {
  // The text form of Point(7, 0, 25) is "7,0=25"; the cast drops a fraction, so whole temperatures
  // suit it.
  return {X, Y, T, std::to_string(X) + "," + std::to_string(Y) + "=" + std::to_string(static_cast<int>(T))};
}

TEST(Calibration, PointsGoInRowOrderBetweenTheEnds) {
  const TFixture F;
  EXPECT_EQ(CalibrationAnchors(F.Bar, F.Picture, 40, 20, {}), (std::vector<TAnchor>{{0, 40}, {10, 20}}));
  // Given as row 7 then row 2, the points must come back sorted by row.
  EXPECT_EQ(CalibrationAnchors(F.Bar, F.Picture, 40, 20, {Point(7, 0, 25), Point(2, 0, 36)}),
            (std::vector<TAnchor>{{0, 40}, {2, 36}, {7, 25}, {10, 20}}));
  // At an end row a point takes the end's place.
  EXPECT_EQ(CalibrationAnchors(F.Bar, F.Picture, 40, 20, {Point(0, 0, 41), Point(10, 0, 19)}),
            (std::vector<TAnchor>{{0, 41}, {10, 19}}));
}

TEST(Calibration, BadPointsAreRefusedNamingThePoints) {
  const TFixture F;
  struct TCase {
    std::vector<TCalibrationPoint> Points;
    std::string Message;
  };
  // The last case has 20 at row 5 against 20 at the bottom: equal temperatures are refused too, as
  // the fall must be strict.
  const TCase Cases[] = {
      {{Point(11, 0, 30)}, "calibration point 11,0: the point is not on the picture (11 x 2)"},
      {{Point(3, 2, 30)}, "calibration point 3,2: the point is not on the picture (11 x 2)"},
      {{Point(4, 0, 30), Point(4, 0, 31)},
       "calibration point 4,0 (bar row 4) and calibration point 4,0 (bar row 4) match the same bar row"},
      {{Point(3, 0, 30), Point(6, 0, 33)},
       "temperatures must fall from the top of the bar to its bottom, but calibration point 6,0 "
       "(bar row 6) is not below calibration point 3,0 (bar row 3)"},
      {{Point(5, 0, 45)},
       "temperatures must fall from the top of the bar to its bottom, but calibration point 5,0 "
       "(bar row 5) is not below the top of the bar (40.00)"},
      {{Point(5, 0, 20)},
       "temperatures must fall from the top of the bar to its bottom, but the bottom of the bar "
       "(20.00) is not below calibration point 5,0 (bar row 5)"},
  };
  for (const TCase& Case : Cases) {
    try {
      CalibrationAnchors(F.Bar, F.Picture, 40, 20, Case.Points);
      ADD_FAILURE() << "no error: " << Case.Message;
    } catch (const ECalibration& Error) {
      EXPECT_EQ(Error.what(), Case.Message);
    }
  }
}

}  // namespace
