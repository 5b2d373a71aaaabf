// A batch whose pictures share a bar reads each picture as a run of that
// picture alone does: the colour table the batch keeps per bar changes no
// reading, whichever picture filled it and on whichever job.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "CliFixture.h"

namespace {

using TJson = nlohmann::json;

std::string Contents(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

class CliBatchTables : public TCliTest {
protected:
  // The scene as JPEG at another quality: other colours around the same bar.
  std::string JpegAt(int Quality) const {
    JpegWriter::TJpegRecipe Recipe;
    Recipe.Width = Scene.Width;
    Recipe.Height = Scene.Height;
    Recipe.Quality = Quality;
    Recipe.Samples = ThermalScene::RgbSamples(Scene.Pixels);
    return Folder.Write("scene-q" + std::to_string(Quality) + ".jpg", JpegWriter::WriteJpeg(Recipe));
  }

  // The run's JSON, and its grids by picture file name.
  std::pair<TJson, std::map<std::string, std::string>> Read(std::vector<std::string> Arguments,
                                                             const std::string& Grids) const {
    std::filesystem::create_directories(Path(Grids));
    Arguments.insert(Arguments.end(), {"--json", "--grid-format", "npy", "--grid", Path(Grids)});
    const TCommandResult Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    std::map<std::string, std::string> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(Path(Grids))) {
      Files[Entry.path().filename().string()] = Contents(Entry.path());
    }
    return {TJson::parse(Result.Out), Files};
  }
};

TEST_F(CliBatchTables, PicturesSharingABarReadInABatchAsEachAlone) {
  // Named apart: each picture's grid is named after it.
  const std::string Lossless = Path("lossless.png"), Bitmap = Path("bitmap.bmp");
  std::filesystem::copy_file(Png, Lossless);
  std::filesystem::copy_file(Bmp, Bitmap);
  const std::vector<std::string> Pictures = {Jpeg, JpegAt(60), Lossless, JpegAt(95), Bitmap};
  for (const std::vector<std::string>& Bar :
       {std::vector<std::string>{"--colormap", ColorMap, "--top", "37", "--bottom", "24"},
        std::vector<std::string>{"--bar", BarBox, "--top", "37", "--bottom", "24"},
        std::vector<std::string>{"--colormap", ColorMap, "--top", "37", "--bottom", "24", "--interpolate",
                                 "--max-distance", "12"}}) {
    std::vector<std::string> Batch = Bar;
    Batch.insert(Batch.end(), {"--at", "100,120", "--at", "310,5", "--region", "0,0,200,150", "--region",
                               "0,0,320,240", "--jobs", "3"});
    std::vector<std::string> All = Batch;
    All.insert(All.end(), Pictures.begin(), Pictures.end());
    const auto [Together, TogetherGrids] = Read(All, "together");
    ASSERT_EQ(Together["pictures"].size(), Pictures.size());
    ASSERT_EQ(TogetherGrids.size(), Pictures.size());
    for (std::size_t Index = 0; Index < Pictures.size(); ++Index) {
      SCOPED_TRACE(Pictures[Index]);
      std::vector<std::string> One = Batch;
      One.push_back(Pictures[Index]);
      const auto [Alone, AloneGrids] = Read(One, "alone" + std::to_string(Index));
      const TJson& Picture = Together["pictures"][Index];
      EXPECT_EQ(Picture["points"], Alone["pictures"][0]["points"]);
      EXPECT_EQ(Picture["regions"], Alone["pictures"][0]["regions"]);
      ASSERT_EQ(AloneGrids.size(), 1u);
      const auto& [Name, Grid] = *AloneGrids.begin();
      EXPECT_EQ(TogetherGrids.at(Name), Grid) << Name;  // byte for byte
    }
  }
}

}  // namespace
