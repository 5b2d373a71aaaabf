#include "cli/OutputNames.h"

#include <filesystem>
#include <map>

#include "outputs/GridFiles.h"

namespace {

namespace fs = std::filesystem;

bool EndsInPng(const std::string& Path) {
  std::string Extension = fs::path(Path).extension().string();
  for (char& C : Extension) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Extension == ".png";
}

// One option's names: a file for a single picture (unless the path is a
// folder already), else a file per picture inside the folder.
std::string Plan(const std::string& Option, const std::string& Path, const std::string& Extension,
                 bool (*Fits)(const std::string&), const std::string& Wanted, const std::vector<std::string>& Files,
                 std::vector<std::string>& Names) {
  std::error_code Error;
  if (Files.size() == 1 && !fs::is_directory(Path, Error)) {
    if (!Fits(Path)) return Option + " " + Path + ": the file name must end in " + Wanted;
    Names.push_back(Path);
    return "";
  }
  if (fs::exists(Path, Error) && !fs::is_directory(Path, Error)) {
    return Option + " " + Path + ": with several pictures this must be a folder";
  }
  std::map<std::string, std::string> Taken;
  for (const std::string& File : Files) {
    const std::string Name = (fs::path(Path) / fs::path(File).stem()).string() + "." + Extension;
    if (const auto [At, New] = Taken.emplace(Name, File); !New) {
      return Option + ": " + At->second + " and " + File + " would both be written to " + Name;
    }
    Names.push_back(Name);
  }
  fs::create_directories(Path, Error);
  if (Error) return Option + " " + Path + ": cannot make the folder: " + Error.message();
  return "";
}

}  // namespace

std::string PlanOutputs(const TOptions& Options, const std::vector<std::string>& Files,
                        std::vector<TOutputNames>& Names) {
  Names.assign(Files.size(), {});
  std::vector<std::string> Grids, Previews;
  if (!Options.GridPath.empty()) {
    const std::string Problem = Plan("--grid", Options.GridPath, Options.GridFormat, IsGridExtension,
                                     ".csv, .npy, .tif or .tiff", Files, Grids);
    if (!Problem.empty()) return Problem;
  }
  if (!Options.PreviewPath.empty()) {
    const std::string Problem = Plan("--preview", Options.PreviewPath, "png", EndsInPng, ".png", Files, Previews);
    if (!Problem.empty()) return Problem;
  }
  for (std::size_t I = 0; I < Files.size(); ++I) {
    if (!Grids.empty()) Names[I].Grid = Grids[I];
    if (!Previews.empty()) Names[I].Preview = Previews[I];
  }
  return "";
}
