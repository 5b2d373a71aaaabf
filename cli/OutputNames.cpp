/*
 * Works out which grid and preview file belongs to each picture, and refuses a run that would
 * write over a file it reads. PlanOutputs leads: Plan derives the names, TInputs compares them
 * with the pictures and the colour map, and only when all have passed are folders made and Names
 * filled, one entry per picture in the order of Files. Problems come back as text, with "" for
 * success. OutputTargets flattens the names into a plain list, the form in which RemoveLeftovers
 * takes its targets.
 */
#include "cli/OutputNames.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>

#include "graphics/Lowercase.h"
#include "outputs/AtomicFile.h"
#include "outputs/GridFiles.h"
#include "outputs/GridKinds.h"

namespace {

namespace fs = std::filesystem;

bool EndsInPng(const std::string& Path) {
  // Case does not count, so "Scan.PNG" passes. Only the last extension is looked at, so
  // "scan.png.bak" does not.
  return Lowercase(fs::path(Path).extension().string()) == ".png";
}

// One picture's grid is one file of the kind its name says: a --grid-format
// naming another kind would otherwise go unheeded without a word.
std::string CheckGridFormat(const TOptions& Options, const std::vector<std::string>& Files) {
  std::error_code Error;
  // The order matters: IsGridExtension has to hold before GridKindOfPath is dereferenced. A path
  // with an unknown extension passes here and is left for Plan to refuse. One picture with "--grid
  // scan.npy --grid-format csv" is what gets the message.
  if (Options.GridFormat.empty() || Files.size() != 1 || fs::is_directory(Options.GridPath, Error) ||
      !IsGridExtension(Options.GridPath) || GridKindOfPath(Options.GridPath)->Name == Options.GridFormat) {
    return "";
  }
  return "--grid-format " + Options.GridFormat + ": the grid " + Options.GridPath +
         " is one file, of the kind its extension says; --grid-format is for a --grid folder";
}

// One option's names: a file for a single picture (unless the path is a
// folder already), else a file per picture inside the folder, which Folder
// names then.
std::string Plan(const std::string& Option, const std::string& Path, const std::string& Extension,
                 bool (*Fits)(const std::string&), const std::string& Wanted, const std::vector<std::string>& Files,
                 std::vector<std::string>& Names, std::string& Folder) {
  std::error_code Error;
  // A folder that does not exist yet is taken as a file name when there is a single picture, and
  // so has to pass Fits.
  if (Files.size() == 1 && !fs::is_directory(Path, Error)) {
    if (!Fits(Path)) return Option + " " + Path + ": the file name must end in " + Wanted;
    Names.push_back(Path);
    return "";
  }
  // A path that does not exist is fine here; PlanOutputs makes the folder later.
  if (fs::exists(Path, Error) && !fs::is_directory(Path, Error)) {
    return Option + " " + Path + ": with several pictures this must be a folder";
  }
  std::map<std::string, std::string> Taken;
  for (const std::string& File : Files) {
    // The stem drops the picture's folder and last extension: a/scan.jpg and b/scan.png both
    // become scan.csv in the output folder, which the map below catches.
    const std::string Name = (fs::path(Path) / fs::path(File).stem()).string() + "." + Extension;
    // emplace leaves an existing entry alone, so At->second is the earlier picture with this name.
    if (const auto [At, New] = Taken.emplace(Name, File); !New) {
      return Option + ": " + At->second + " and " + File + " would both be written to " + Name +
             "; read pictures of the same name in separate runs, or rename one";
    }
    Names.push_back(Name);
  }
  // Being non-empty tells PlanOutputs that there is a folder to make and that messages should
  // speak of a folder.
  Folder = Path;
  return "";
}

// What a file is, to tell whether two names are one file: the device and
// inode of what the name leads to (through links), and its place with every
// link and "." or ".." of the folders resolved, for a file not made yet.
struct TIdentity {
  // Device and Inode count only when this is true; Place is filled in either way.
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Place;
};

TIdentity IdentityOf(const std::string& Path) {
  TIdentity Identity;
  struct stat Status {};
  // stat follows links, so a link and its target get the same device and inode.
  if (::stat(Path.c_str(), &Status) == 0) {
    Identity = {true, Status.st_dev, Status.st_ino, ""};
  }
  std::error_code Error;
  fs::path Place = fs::weakly_canonical(Path, Error);
  // When links cannot be resolved, the place falls back to the absolute path tidied as text, with
  // links left as they are.
  if (Error) Place = fs::absolute(Path, Error).lexically_normal();
  Identity.Place = Place.string();
  return Identity;
}

// The files a run reads, looked up by identity: one file when either the
// inode or the place is the same.
class TInputs {
public:
  void Add(const std::string& Path, const std::string& Kind) {
    const TIdentity Identity = IdentityOf(Path);
    // emplace keeps the first entry, so a file added twice is reported under the name and kind it
    // was first added with.
    if (Identity.Exists) FByInode.emplace(std::pair(Identity.Device, Identity.Inode), std::pair(Path, Kind));
    FByPlace.emplace(Identity.Place, std::pair(Path, Kind));
  }

  // The usage error when Output is one of them, else "".
  std::string Check(const std::string& Option, const std::string& Output, bool InFolder) const {
    const TIdentity Identity = IdentityOf(Output);
    const std::pair<std::string, std::string>* Input = nullptr;
    if (const auto At = FByPlace.find(Identity.Place); At != FByPlace.end()) Input = &At->second;
    const auto Same = FByInode.find(std::pair(Identity.Device, Identity.Inode));
    // The inode finds what the place cannot: two hard links have different places but one inode.
    // An output not made yet has no inode and is judged by its place alone.
    if (Identity.Exists && Same != FByInode.end()) Input = &Same->second;
    if (Input == nullptr) return "";
    const auto& [Path, Kind] = *Input;
    // The remark about the same file appears only when the spellings differ, as with "./scan.png"
    // and "scan.png".
    return Option + " " + Output + ": this would write over " + Kind + " " + Path + ", which the run reads" +
           (Path == Output ? "" : " (they are the same file)") + "; give " + Option + " another " +
           (InFolder ? "folder" : "file name");
  }

private:
  std::map<std::pair<dev_t, ino_t>, std::pair<std::string, std::string>> FByInode;
  std::map<std::string, std::pair<std::string, std::string>> FByPlace;
};

}  // namespace

std::string PlanOutputs(const TOptions& Options, const std::vector<std::string>& Files,
                        std::vector<TOutputNames>& Names) {
  // Sized before anything can return, so Names matches Files even when no output is asked for.
  Names.assign(Files.size(), {});
  std::vector<std::string> Grids, Previews;
  std::string GridFolder, PreviewFolder;
  if (!Options.GridPath.empty()) {
    if (std::string Problem = CheckGridFormat(Options, Files); !Problem.empty()) return Problem;
    // A folder's files take the kind's first extension.
    const TGridKind& Kind = *FindGridKind(Options.GridFormat.empty() ? "csv" : Options.GridFormat);
    const std::string Problem = Plan("--grid", Options.GridPath, std::string(Kind.Extensions.front()), IsGridExtension,
                                     GridExtensionsText(), Files, Grids, GridFolder);
    if (!Problem.empty()) return Problem;
  }
  if (!Options.PreviewPath.empty()) {
    const std::string Problem =
        Plan("--preview", Options.PreviewPath, "png", EndsInPng, ".png", Files, Previews, PreviewFolder);
    if (!Problem.empty()) return Problem;
  }
  // With nothing to write there is nothing to compare, which spares looking up every input on
  // disk.
  if (Grids.empty() && Previews.empty()) return "";
  TInputs Inputs;
  // Pictures go in before the colour map, so a file that is both is reported as the picture.
  for (const std::string& File : Files) Inputs.Add(File, "the picture");
  if (!Options.ColorMap.empty()) Inputs.Add(Options.ColorMap, "the --colormap");
  for (const std::string& Grid : Grids) {
    if (std::string Problem = Inputs.Check("--grid", Grid, !GridFolder.empty()); !Problem.empty()) return Problem;
  }
  for (const std::string& Preview : Previews) {
    if (std::string Problem = Inputs.Check("--preview", Preview, !PreviewFolder.empty()); !Problem.empty()) {
      return Problem;
    }
  }
  // Folders are made only after every check has passed, so a run refused by a check leaves no new
  // folder behind. A folder that already exists is no error.
  for (const auto& [Option, Folder] : {std::pair("--grid", GridFolder), std::pair("--preview", PreviewFolder)}) {
    std::error_code Error;
    if (!Folder.empty()) fs::create_directories(Folder, Error);
    if (Error) return std::string(Option) + " " + Folder + ": cannot make the folder: " + Error.message();
  }
  // Plan adds exactly one name per picture when it succeeds, so each list is either empty or as
  // long as Files.
  for (std::size_t I = 0; I < Files.size(); ++I) {
    if (!Grids.empty()) Names[I].Grid = Grids[I];
    if (!Previews.empty()) Names[I].Preview = Previews[I];
  }
  return "";
}

std::string CheckOutputSparesInputs(const std::string& Option, const std::string& Output,
                                    const std::vector<std::string>& Inputs, const std::string& Kind) {
  // The same test for a single output file outside PlanOutputs, with one Kind for all inputs. It
  // is never in a folder, so the advice asks for another file name.
  TInputs Read;
  for (const std::string& Input : Inputs) Read.Add(Input, Kind);
  return Read.Check(Option, Output, false);
}

std::vector<std::string> OutputTargets(const std::vector<TOutputNames>& Names) {
  std::vector<std::string> Targets;
  for (const TOutputNames& Name : Names) {
    for (const std::string* Target : {&Name.Grid, &Name.Preview}) {
      // An empty name means that this output was not asked for, and it is left out.
      if (!Target->empty()) Targets.push_back(*Target);
    }
  }
  return Targets;
}

std::vector<std::string> RemoveLeftovers(const std::vector<std::string>& Targets) {
  std::vector<std::string> Warnings;
  for (const TStaleTemporary& Stale : RemoveStaleTemporaries(Targets)) {
    Warnings.push_back("removed " + Stale.Temporary + ", the unfinished " + Stale.Target +
                       " of an earlier run (process " + std::to_string(Stale.Pid) +
                       ") that was stopped while writing it");
  }
  return Warnings;
}
