/*
 * Checks the command-line value parsers and the number formatter without running the program. One
 * table offers each text to all four parsers with the expected verdicts side by side, so a text
 * taken by the wrong parser fails as surely as one wrongly refused. The exact values are then
 * checked separately.
 */
#include "cli/Options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, ValuesAreTakenOnlyWhenExactlyOfTheirForm) {
  struct TCase {
    const char* Text;
    bool Box, Point, Number, Calibration;
  };
  // Among the refused texts are a zero third value in a box, a trailing comma, a space, a leading
  // sign on a coordinate, and 99999999999, which does not fit in 32 bits.
  const TCase Cases[] = {
      {"1,2,3,4", true, false, false, false},
      {"0,0,1,1", true, false, false, false},
      {"1,2,0,4", false, false, false, false},
      {"1,2,3,4,", false, false, false, false},
      {"1,2", false, true, false, false},
      {"1, 2", false, false, false, false},
      {"+1,2", false, false, false, false},
      {"-1,2", false, false, false, false},
      {"99999999999,2", false, false, false, false},
      {"37", false, false, true, false},
      {"-5.25", false, false, true, false},
      {"1e3", false, false, false, false},
      {"nan", false, false, false, false},
      {"", false, false, false, false},
      {"3,4=31.5", false, false, false, true},
      {"3,4=", false, false, false, false},
      {"3=4", false, false, false, false},
  };
  for (const TCase& Case : Cases) {
    const std::string Text = Case.Text;
    EXPECT_EQ(ParseBox(Text).has_value(), Case.Box) << Text;
    EXPECT_EQ(ParsePoint(Text).has_value(), Case.Point) << Text;
    EXPECT_EQ(ParseNumber(Text).has_value(), Case.Number) << Text;
    EXPECT_EQ(ParseCalibration(Text).has_value(), Case.Calibration) << Text;
  }
  // The table proves only acceptance; these lines prove that the fields land in the order typed.
  EXPECT_EQ(*ParseBox("5,6,7,8"), (TPixelBox{5, 6, 7, 8}));
  EXPECT_EQ(ParseCalibration("3,4=-31.5")->Temperature, -31.5);
  EXPECT_EQ(NumberText(98.6), "98.6");
  EXPECT_EQ(NumberText(24), "24");
}

}  // namespace
