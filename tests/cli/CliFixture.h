#pragma once

// The built thermal-grid program run on pictures made here: a scene of known
// temperatures with its bar (tests/support/ThermalScene.h), saved in each
// file kind, and a colour map of the same bar in the window's form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include "support/ThermalScene.h"

class TCliTest : public ::testing::Test {
protected:
  TCliTest() : Scene(ThermalScene::MakeScene(320, 240, 96)) {
    Bmp = Folder.Write("scene.bmp", BmpWriter::WriteBmp24(Scene.Width, Scene.Height, Scene.Pixels));
    Png = Folder.Write("scene.png", PngWriter::WritePngRgb(Scene.Width, Scene.Height, Scene.Pixels));
    JpegWriter::TJpegRecipe Recipe;
    Recipe.Width = Scene.Width;
    Recipe.Height = Scene.Height;
    Recipe.Samples = ThermalScene::RgbSamples(Scene.Pixels);
    Jpeg = Folder.Write("scene.jpg", JpegWriter::WriteJpeg(Recipe));
    std::vector<TColor> Map;
    for (const TColor Color : Scene.Palette) Map.insert(Map.end(), {Color, Color});
    ColorMap = Folder.Write("ColorMap.bmp", BmpWriter::WriteBmp24(2, Scene.Rows, Map));
    BarBox = std::to_string(Scene.BarX) + "," + std::to_string(Scene.BarY) + "," +
             std::to_string(Scene.BarBoxWidth) + "," + std::to_string(Scene.BarBoxHeight);
  }

  static TCommandResult Run(const std::vector<std::string>& Arguments, TErrTo ErrTo = TErrTo::Pipe) {
    return RunCommand(THERMAL_GRID_PROGRAM, Arguments, ErrTo);
  }

  // The bar row painted at a field pixel.
  int PaintedRow(int X, int Y) const {
    const TColor Color = Scene.Pixels[static_cast<std::size_t>(Y) * Scene.Width + X];
    return static_cast<int>(std::find(Scene.Palette.begin(), Scene.Palette.end(), Color) - Scene.Palette.begin());
  }

  std::string Path(const std::string& Name) const { return (Folder.Path() / Name).string(); }

  const TTempFolder Folder;
  const ThermalScene::TScene Scene;
  std::string Bmp, Png, Jpeg, ColorMap, BarBox;
};
