// Pictures as users hold them: JPEG files a camera stored turned, and TIFF
// files as analysis programs export them, read through the built program.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "CliFixture.h"
#include "graphics/JPEGImage.h"
#include "support/ExifWriter.h"
#include "support/TiffWriter.h"

namespace {

using ::testing::HasSubstr;

using ExifWriter::StoredPixel;

std::string Bytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

class CliPictures : public TCliTest {
protected:
  // The program's JSON document for the picture, its name put as PICTURE,
  // and the grid it writes; exit 0 and no word on stderr.
  std::pair<std::string, std::string> Readings(const std::string& Picture) const {
    const std::string Grid = Path("grid.npy");
    const std::vector<std::string> Arguments = {"--bar",    BarBox,          "--top",  "37",  "--bottom", "24",
                                                "--at",     "100,120",       "--at",   "3,4", "--at",     "316,236",
                                                "--region", "20,30,200,150", "--grid", Grid,  "--json",   Picture};
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Err, "");
    std::string Out = Result.Out;
    for (std::size_t At; (At = Out.find(Picture)) != std::string::npos;) Out.replace(At, Picture.size(), "PICTURE");
    return {Out, Bytes(Grid)};
  }

  // The scene's pixels as a camera holding it turned stores them.
  std::vector<TColor> StoredScene(int Orientation, int& W, int& H) const {
    const bool Swap = Orientation >= 5;
    W = Swap ? Scene.Height : Scene.Width;
    H = Swap ? Scene.Width : Scene.Height;
    std::vector<TColor> Stored(Scene.Pixels.size());
    for (int Y = 0; Y < Scene.Height; ++Y) {
      for (int X = 0; X < Scene.Width; ++X) {
        const auto [Sx, Sy] = StoredPixel(Orientation, X, Y, W, H);
        Stored[static_cast<std::size_t>(Sy) * W + Sx] = Scene.Pixels[static_cast<std::size_t>(Y) * Scene.Width + X];
      }
    }
    return Stored;
  }
};

// The picture the camera showed, turned back from its stored pixels, reads
// exactly as the same pixels saved upright without loss: every point, box
// and grid is in shown coordinates.
TEST_F(CliPictures, ATurnedJpegReadsThePixelsAsTheyAreShown) {
  for (std::uint16_t Orientation = 1; Orientation <= 8; ++Orientation) {
    SCOPED_TRACE(Orientation);
    int W = 0, H = 0;
    const std::vector<TColor> Stored = StoredScene(Orientation, W, H);
    JpegWriter::TJpegRecipe Recipe;
    Recipe.Width = W;
    Recipe.Height = H;
    Recipe.Samples = ThermalScene::RgbSamples(Stored);
    const std::vector<std::uint8_t> File =
        ExifWriter::WithOrientation(JpegWriter::WriteJpeg(Recipe), Orientation, Orientation % 2 == 1);
    const std::string Turned = Folder.Write("turned-" + std::to_string(Orientation) + ".jpg", File);

    TJPEGImage Decoded;
    Decoded.LoadFromBytes(File);
    std::vector<TColor> Shown;
    for (int Y = 0; Y < Scene.Height; ++Y) {
      for (int X = 0; X < Scene.Width; ++X) {
        const auto [Sx, Sy] = StoredPixel(Orientation, X, Y, W, H);
        Shown.push_back(Decoded.Raster().Pixel(Sx, Sy));
      }
    }
    const std::string Upright = Folder.Write("upright-" + std::to_string(Orientation) + ".png",
                                             PngWriter::WritePngRgb(Scene.Width, Scene.Height, Shown));
    const auto [TurnedOut, TurnedGrid] = Readings(Turned);
    const auto [UprightOut, UprightGrid] = Readings(Upright);
    EXPECT_EQ(TurnedOut, UprightOut);
    EXPECT_TRUE(TurnedGrid == UprightGrid) << "the grids differ";
  }
}

// TIFF files of the scene in the kinds analysis programs export read bit for
// bit as its PNG file: the same table, the same grid.
TEST_F(CliPictures, ATiffReadsAsThePngOfTheSamePicture) {
  using namespace TiffWriter;
  TTiffRecipe Rgb8;
  Rgb8.Width = static_cast<std::uint32_t>(Scene.Width);
  Rgb8.Height = static_cast<std::uint32_t>(Scene.Height);
  for (const std::uint8_t Sample : ThermalScene::RgbSamples(Scene.Pixels)) Rgb8.Samples.push_back(Sample);
  Rgb8.Compression = COMPRESSION_LZW;
  // Sixteen bits as an export of 8-bit colours writes them (v * 257), in
  // planes and tiles.
  TTiffRecipe Rgb16 = Rgb8;
  Rgb16.BitsPerSample = 16;
  for (std::uint32_t& Sample : Rgb16.Samples) Sample *= 257;
  Rgb16.Planar = PLANARCONFIG_SEPARATE;
  Rgb16.TileWidth = Rgb16.TileLength = 64;
  Rgb16.Compression = COMPRESSION_ADOBE_DEFLATE;
  Rgb16.BigEndian = true;
  // A palette of the scene's colours, with an alpha channel beside it.
  TTiffRecipe Palette = Rgb8;
  std::map<TColor, std::uint32_t> Index;
  for (const TColor Color : Scene.Pixels) Index.emplace(Color, 0);
  ASSERT_LE(Index.size(), 256u);
  Palette.Photometric = PHOTOMETRIC_PALETTE;
  Palette.SamplesPerPixel = 2;
  Palette.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
  Palette.ColorMap.assign(3 * 256, 0);
  std::uint32_t Next = 0;
  for (auto& [Color, Entry] : Index) {
    Entry = Next++;
    Palette.ColorMap[Entry] = static_cast<std::uint16_t>(RedOf(Color) * 257);
    Palette.ColorMap[256 + Entry] = static_cast<std::uint16_t>(GreenOf(Color) * 257);
    Palette.ColorMap[512 + Entry] = static_cast<std::uint16_t>(BlueOf(Color) * 257);
  }
  Palette.Samples.clear();
  for (const TColor Color : Scene.Pixels) Palette.Samples.insert(Palette.Samples.end(), {Index[Color], 128});

  const auto [PngOut, PngGrid] = Readings(Png);
  const std::pair<const char*, const TTiffRecipe*> Files[] = {
      {"rgb8.tif", &Rgb8}, {"rgb16.TIFF", &Rgb16}, {"palette.tiff", &Palette}};
  for (const auto& [Name, Recipe] : Files) {
    SCOPED_TRACE(Name);
    const auto [Out, Grid] = Readings(Folder.Write(Name, WriteTiff(*Recipe)));
    EXPECT_EQ(Out, PngOut);
    EXPECT_TRUE(Grid == PngGrid) << "the grids differ";
  }
}

// A cut file stored a quarter turn holds whole stored rows, which show as
// columns; the warning says which.
TEST_F(CliPictures, ACutShortTurnedTiffSaysWhichColumnsItHeld) {
  using namespace TiffWriter;
  const std::vector<std::uint8_t> Grey(40 * 30, 128);
  // Stored 40 x 30 in strips of 10 rows, shown turned clockwise: 30 x 40,
  // the first stored rows at the right.
  const std::vector<std::uint8_t> Whole =
      HandMadeGreyInStrips(40, 30, 10, Grey, {{TIFFTAG_ORIENTATION, TIFF_SHORT, {ORIENTATION_RIGHTTOP}}});
  const std::vector<std::uint8_t> Cut(Whole.begin(), Whole.end() - 5);  // into the third strip
  const std::string Picture = Folder.Write("cut.tif", Cut);
  const TCommandResult Result = Run({"--colormap", ColorMap, "--at", "29,39", Picture});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_THAT(Result.Err, HasSubstr("holds columns 10-29 of 30 whole"));
  const TCommandResult Outside = Run({"--colormap", ColorMap, "--at", "35,5", Picture});
  EXPECT_THAT(Outside.Err, HasSubstr("--at 35,5: the point is not on the picture (30 x 40)"));
}

TEST_F(CliPictures, ADamagedTiffFailsNamingTheFileAndTheLibrarysReason) {
  const std::string Picture = Folder.Write("garbage.tif", std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
  const TCommandResult Result = Run({"--colormap", ColorMap, Picture});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_THAT(Result.Err, HasSubstr(Picture));
  EXPECT_THAT(Result.Err, HasSubstr("TIFF error: "));
}

}  // namespace
