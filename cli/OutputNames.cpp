#include "cli/OutputNames.h"

#include <filesystem>
#include <map>

#include "graphics/Lowercase.h"
#include "outputs/GridFiles.h"

namespace {

namespace fs = std::filesystem;

bool EndsInPng(const std::string& Path) {
  return Lowercase(fs::path(Path).extension().string()) == ".png";
}

// The --grid-format word for a grid file's name: "csv", "npy" or "tif".
std::string GridKindOf(const std::string& Path) {
  const std::string Extension = Lowercase(fs::path(Path).extension().string());
  return Extension == ".tiff" ? "tif" : Extension.substr(1);
}

// One picture's grid is one file of the kind its name says: a --grid-format
// naming another kind would otherwise go unheeded without a word.
std::string CheckGridFormat(const TOptions& Options, const std::vector<std::string>& Files) {
  std::error_code Error;
  if (Options.GridFormat.empty() || Files.size() != 1 || fs::is_directory(Options.GridPath, Error) ||
      !IsGridExtension(Options.GridPath) || GridKindOf(Options.GridPath) == Options.GridFormat) {
    return "";
  }
  return "--grid-format " + Options.GridFormat + ": the grid " + Options.GridPath +
         " is one file, of the kind its extension says; --grid-format is for a --grid folder";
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
    if (std::string Problem = CheckGridFormat(Options, Files); !Problem.empty()) return Problem;
    const std::string Format = Options.GridFormat.empty() ? "csv" : Options.GridFormat;
    const std::string Problem =
        Plan("--grid", Options.GridPath, Format, IsGridExtension, ".csv, .npy, .tif or .tiff", Files, Grids);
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
