// A video's outputs over time: the stack of grids in one NPY file, written
// frame by frame, and the ticks of the series plot's axes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OutputTesting.h"
#include "graphics/Errors.h"
#include "outputs/GridStack.h"
#include "outputs/SeriesPlot.h"
#include "support/TempFolder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// numpy's own layout for float32 (3, 2, 4): the magic, version 1.0, the
// header's length, the dictionary padded with spaces to 128 bytes in all.
TEST(GridStack, FramesFollowTheHeaderWhoseShapeCountsThem) {
  const TTempFolder Folder;
  const auto Path = Folder.Path() / "stack.npy";
  TGridStack Stack(Path.string(), 4, 2);
  std::vector<float> Values(8);
  // Each value encodes its frame and cell, so frame 2's last cell holds 2 * 10 + 7 = 27, the
  // number checked at the end of the file.
  for (int Frame = 0; Frame < 3; ++Frame) {
    for (std::size_t I = 0; I < Values.size(); ++I) Values[I] = static_cast<float>(Frame * 10 + I);
    Stack.Append(Values);
  }
  // Before the commit the folder holds one entry under another name, so a reader never finds a
  // half-written stack at Path.
  EXPECT_TRUE(OutputTesting::Entries(Folder.Path()).size() == 1 && !std::filesystem::exists(Path))
      << "the stack shows before its commit";
  Stack.Commit();
  const std::string Bytes = OutputTesting::Contents(Path);
  // Three frames of 8 floats at 4 bytes each add 96 bytes to the header, 224 in all.
  ASSERT_EQ(Bytes.size(), 128u + 3 * 8 * 4);
  std::string Expected = "\x93NUMPY\x01";
  // The zero bytes are appended one at a time, since a zero inside the literal would end the
  // string there.
  Expected += '\0';
  // The length is two bytes, low one first: 0x76 is 118, the 128 bytes less the 10 before the
  // dictionary.
  Expected += '\x76';
  Expected += '\0';
  Expected += "{'descr': '<f4', 'fortran_order': False, 'shape': (3, 2, 4), }";
  // Padding stops at 127 to leave the last byte for the newline.
  Expected.append(127 - Expected.size(), ' ');
  Expected += '\n';
  EXPECT_EQ(Bytes.substr(0, 128), Expected);
  float Last = 0;
  std::memcpy(&Last, Bytes.data() + Bytes.size() - 4, 4);
  EXPECT_EQ(Last, 27.0f);
}

TEST(GridStack, AGridOfAnotherSizeIsRefusedAndNothingIsLeftWithoutTheCommit) {
  const TTempFolder Folder;
  {
    // The inner scope destroys the uncommitted stack before the folder is looked at.
    TGridStack Stack((Folder.Path() / "stack.npy").string(), 4, 2);
    Stack.Append(std::vector<float>(8));
    EXPECT_THROW(Stack.Append(std::vector<float>(9)), EInvalidOperation);
  }
  EXPECT_TRUE(OutputTesting::Entries(Folder.Path()).empty());
}

TEST(SeriesPlot, AxesTickAtRoundStepsThatCoverTheRange) {
  // Wanted is a target, not a limit: -3 to 3 asks for 6 and gets 7, while 24.3 to 37.2 gets 3. An
  // empty range gives its one value.
  const struct {
    double Low, High;
    int Wanted;
    std::vector<double> Ticks;
  } Cases[] = {
      {24.3, 37.2, 6, {25, 30, 35}},
      {0, 1.9, 8, {0, 0.5, 1, 1.5}},
      {-3, 3, 6, {-3, -2, -1, 0, 1, 2, 3}},
      {0, 11.96, 8, {0, 2, 4, 6, 8, 10}},
      {5, 5, 6, {5}},
  };
  for (const auto& Case : Cases) {
    const std::vector<double> Ticks = AxisTicks(Case.Low, Case.High, Case.Wanted);
    // A differing count must stop the test here, or the loop could index past the expected ticks.
    ASSERT_EQ(Ticks.size(), Case.Ticks.size()) << Case.Low << " .. " << Case.High;
    for (std::size_t I = 0; I < Ticks.size(); ++I) EXPECT_NEAR(Ticks[I], Case.Ticks[I], 1e-9);
  }
}

TEST(SeriesPlot, APlotIsWrittenWholeAndNamedInItsError) {
  const TTempFolder Folder;
  const auto Path = Folder.Path() / "series.png";
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  // A NaN amid the values and a series with no values at all must both be accepted.
  WriteSeriesPlot(Path.string(), {0, 0.5, 1, 1.5}, {{"MEAN", 0xD02020, {30, 31, NaN, 30.5}}, {"1,2,3,4", 0, {}}},
                  "\u00B0C");
  const std::string Bytes = OutputTesting::Contents(Path);
  ASSERT_GT(Bytes.size(), 8u);
  EXPECT_EQ(Bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The folder "no" is never made, so the file cannot be created.
  const auto Missing = Folder.Path() / "no" / "series.png";
  EXPECT_THROW(WriteSeriesPlot(Missing.string(), {0, 1}, {{"MEAN", 0xD02020, {30, 31}}}, "\u00B0C"), EFCreateError);
}

}  // namespace
