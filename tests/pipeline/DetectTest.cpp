// What the finder finds on a picture by itself, as both faces' detect shows
// it: a range read sets the bar's hot end, a range not read is no failure,
// and a search that stops keeps what it found before.
#include "pipeline/Detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/Errors.h"
#include "readings/Picture.h"
#include "support/BmpWriter.h"
#include "support/TempFolder.h"
#include "support/ThermalScene.h"

namespace {

TEST(Detect, TheBarTheRangeBesideItAndWhereTheSearchStopped) {
  const TTempFolder Folder;
  // A bar with no number printed beside it, and a picture of one grey.
  const ThermalScene::TScene Scene = ThermalScene::MakeScene(320, 240, 96);
  const std::string Unprinted =
      Folder.Write("unprinted.bmp", BmpWriter::WriteBmp24(Scene.Width, Scene.Height, Scene.Pixels));
  const std::string Grey =
      Folder.Write("grey.bmp", BmpWriter::WriteBmp24(60, 60, std::vector<TColor>(3600, 0x808080)));

  {
    SCOPED_TRACE("a camera picture");
    TDetection Found;
    DetectBarAndRange(LoadPicture(std::string(THERMAL_REAL_PICTURES_DIR) + "/unit_IMG_ROI.bmp").Raster, Found);
    ASSERT_TRUE(Found.Bar && Found.Range);
    EXPECT_FALSE(Found.NoRange);
    EXPECT_EQ(Found.Bar->HotEnd, Found.Range->HotEnd);
    EXPECT_FALSE(Found.Bar->Colors.empty());
    EXPECT_TRUE(Found.StartSearch && Found.EndSearch);
  }
  {
    SCOPED_TRACE("a bar with nothing printed beside it");
    TDetection Found;
    DetectBarAndRange(LoadPicture(Unprinted).Raster, Found);
    ASSERT_TRUE(Found.Bar && Found.NoRange);
    EXPECT_FALSE(Found.Range);
    const TPixelBox& Box = Found.Bar->Box;
    EXPECT_TRUE(Box.X >= Scene.BarX && Box.X + Box.Width <= Scene.BarX + Scene.BarBoxWidth &&
                Box.Y >= Scene.BarY && Box.Y + Box.Height <= Scene.BarY + Scene.BarBoxHeight)
        << BoxText(Box);
    EXPECT_EQ(Found.Bar->Colors.size(), static_cast<std::size_t>(Scene.Rows)) << "cut, with the frame trimmed";
    ASSERT_TRUE(Found.StartSearch && Found.EndSearch);
    EXPECT_EQ(Found.StartSearch->End, Found.NoRange->StartSearch().End);
  }
  {
    SCOPED_TRACE("no bar");
    TDetection Found;
    EXPECT_THROW(DetectBarAndRange(LoadPicture(Grey).Raster, Found), ENoBarFound);
    EXPECT_FALSE(Found.Bar || Found.Range || Found.NoRange || Found.StartSearch);
  }
}

}  // namespace
