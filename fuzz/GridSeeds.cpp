/*
 * Builds two sets of fuzzing inputs in memory, as maps from seed name to file bytes, and writes
 * nothing to disk itself. The PNG set runs small recipes through PngWriter, then adds a
 * transparent palette and a shortened file. The bar-cut set packs pixels behind a small binary
 * header whose layout must match what that target reads. Sample values and colours are computed
 * from indices, so these parts come out the same on every run.
 */
#include "GridSeeds.h"

#include "support/PngWriter.h"
#include "support/ThermalScene.h"

namespace GridSeeds {

namespace {

using TBytes = std::vector<std::uint8_t>;

PngWriter::TPngRecipe Recipe(int ColorType, int BitDepth, bool Interlaced) {
  PngWriter::TPngRecipe Recipe;
  Recipe.Width = 7;
  Recipe.Height = 5;
  Recipe.ColorType = ColorType;
  Recipe.BitDepth = BitDepth;
  Recipe.Interlaced = Interlaced;
  const int Channels = PngWriter::ChannelsOf(ColorType);
  const int Max = (1 << BitDepth) - 1;
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    for (int I = 0; I <= Max && I < 12; ++I) Recipe.Palette.push_back(RGB(I * 20, 255 - I * 20, I * 7));
  }
  for (int I = 0; I < Recipe.Width * Recipe.Height * Channels; ++I) {
    // The palette must be filled before this point, as its size bounds the indices. At depth 4 it
    // has 12 entries, so sample 13 is 481 % 12 = 1; 8-bit grey would take 481 % 256 = 225.
    const int Limit = ColorType == PNG_COLOR_TYPE_PALETTE ? static_cast<int>(Recipe.Palette.size()) - 1 : Max;
    Recipe.Samples.push_back(static_cast<std::uint16_t>((I * 37) % (Limit + 1)));
  }
  return Recipe;
}

}  // namespace

TSeeds PngSeeds() {
  TSeeds Seeds;
  Seeds["rgb8.png"] = PngWriter::WritePng(Recipe(PNG_COLOR_TYPE_RGB, 8, false));
  Seeds["rgb16.png"] = PngWriter::WritePng(Recipe(PNG_COLOR_TYPE_RGB, 16, false));
  Seeds["rgba8-interlaced.png"] = PngWriter::WritePng(Recipe(PNG_COLOR_TYPE_RGB_ALPHA, 8, true));
  Seeds["grey1.png"] = PngWriter::WritePng(Recipe(PNG_COLOR_TYPE_GRAY, 1, false));
  Seeds["grey-alpha16.png"] = PngWriter::WritePng(Recipe(PNG_COLOR_TYPE_GRAY_ALPHA, 16, false));
  PngWriter::TPngRecipe Palette = Recipe(PNG_COLOR_TYPE_PALETTE, 4, false);
  Palette.PaletteAlpha = {0, 128};
  Seeds["palette4-trns.png"] = PngWriter::WritePng(Palette);
  const TBytes& Whole = Seeds["rgb8.png"];
  // The reference stays valid while the new key goes in, as a std::map does not move its elements.
  // IEND is the last 12 bytes of a PNG, so 20 bytes off also cut into the chunk before it.
  Seeds["cut.png"] = TBytes(Whole.begin(), Whole.end() - 20);
  return Seeds;
}

namespace {

// A header for the bar-cut target (see FuzzBarCut.cpp) and the pixels.
TBytes BarInput(int Width, int Height, int X, int Y, int W, int H, std::uint8_t Flags,
                const std::vector<TColor>& Pixels) {
  TBytes Input = {static_cast<std::uint8_t>(Width), static_cast<std::uint8_t>(Height)};
  // The box goes out as 16-bit values, low byte first: 40 becomes 0x28, 0x00. With two size bytes
  // before and the flags after, the pixels start at byte 11.
  for (const int Value : {X, Y, W, H}) {
    Input.push_back(static_cast<std::uint8_t>(Value & 0xFF));
    Input.push_back(static_cast<std::uint8_t>((Value >> 8) & 0xFF));
  }
  Input.push_back(Flags);
  for (const TColor Color : Pixels) {
    Input.push_back(static_cast<std::uint8_t>(RedOf(Color)));
    Input.push_back(static_cast<std::uint8_t>(GreenOf(Color)));
    Input.push_back(static_cast<std::uint8_t>(BlueOf(Color)));
  }
  return Input;
}

}  // namespace

TSeeds BarCutSeeds() {
  TSeeds Seeds;
  const ThermalScene::TScene Scene = ThermalScene::MakeScene(48, 40, 24);
  Seeds["framed-scene"] =
      BarInput(48, 40, Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight, 0, Scene.Pixels);
  Seeds["scene-interpolated-reversed"] =
      BarInput(48, 40, Scene.BarX, Scene.BarY, Scene.BarBoxWidth, Scene.BarBoxHeight, 3, Scene.Pixels);
  Seeds["horizontal"] = BarInput(48, 40, 0, 0, 30, 3, 0, Scene.Pixels);
  Seeds["outside"] = BarInput(48, 40, 40, 0, 20, 5, 0, Scene.Pixels);
  Seeds["one-row"] = BarInput(4, 4, 1, 1, 1, 1, 0, std::vector<TColor>(16, clWhite));
  return Seeds;
}

}  // namespace GridSeeds
