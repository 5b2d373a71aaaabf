#include <gtest/gtest.h>

#include "scale/ColorScale.h"

TEST(ColorScale, EmptyScaleFindsRowZero) {
  TColorScale Scale;
  EXPECT_EQ(Scale.FindNearestColor(clWhite), 0);
}
