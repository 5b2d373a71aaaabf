/*
 * Keeps one constant table that ties each grid format's name and extensions to the function that
 * writes it. Lookups by name or by path scan the table and return a pointer into it, through which
 * the caller reaches the writer. The message texts are built from the same rows, so they follow
 * the table when a row is added.
 */
#include "outputs/GridKinds.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "graphics/Lowercase.h"
#include "outputs/GridFiles.h"

namespace {

// The rows of Kinds hold spans over these arrays, so the arrays need static storage and must be
// declared before it.
constexpr std::string_view CsvExtensions[] = {"csv"};
constexpr std::string_view NpyExtensions[] = {"npy"};
constexpr std::string_view TiffExtensions[] = {"tif", "tiff"};

void WriteCsv(const std::string& Path, std::span<const float> Values, int Width, int Height, int Threads) {
  WriteGridCsv(Path, Values, Width, Height, Threads);
}

// Takes a thread count only to fit the table's common function type, and drops it.
void WriteNpy(const std::string& Path, std::span<const float> Values, int Width, int Height, int) {
  WriteGridNpy(Path, Values, Width, Height);
}

void WriteTiff(const std::string& Path, std::span<const float> Values, int Width, int Height, int) {
  WriteGridTiff(Path, Values, Width, Height);
}

constexpr TGridKind Kinds[] = {
    {"csv", CsvExtensions, WriteCsv},
    {"npy", NpyExtensions, WriteNpy},
    {"tif", TiffExtensions, WriteTiff},
};

}  // namespace

std::span<const TGridKind> GridKinds() noexcept { return Kinds; }

const TGridKind* FindGridKind(std::string_view Name) noexcept {
  const auto Found = std::find_if(std::begin(Kinds), std::end(Kinds), [&](const TGridKind& Kind) { return Kind.Name == Name; });
  return Found == std::end(Kinds) ? nullptr : Found;
}

const TGridKind* GridKindOfPath(const std::string& Path) {
  std::string Extension = Lowercase(std::filesystem::path(Path).extension().string());
  if (Extension.empty()) return nullptr;
  // Removes the full stop that std::filesystem keeps: "a.TIFF" is ".tiff" here, then "tiff". A
  // file named just ".csv" has no extension by its rules and has already returned null.
  Extension.erase(0, 1);
  for (const TGridKind& Kind : Kinds) {
    if (std::find(Kind.Extensions.begin(), Kind.Extensions.end(), Extension) != Kind.Extensions.end()) return &Kind;
  }
  return nullptr;
}

std::string GridExtensionsText() {
  std::vector<std::string_view> All;
  for (const TGridKind& Kind : Kinds) All.insert(All.end(), Kind.Extensions.begin(), Kind.Extensions.end());
  std::string Text;
  for (std::size_t Index = 0; Index < All.size(); ++Index) {
    // With four extensions, indexes 1 and 2 get a comma and index 3, the last, gets " or ".
    if (Index > 0) Text += Index + 1 == All.size() ? " or " : ", ";
    Text += ".";
    Text += All[Index];
  }
  return Text;
}

std::string GridKindNamesText() {
  std::string Text;
  for (const TGridKind& Kind : Kinds) {
    if (!Text.empty()) Text += '|';
    Text += Kind.Name;
  }
  return Text;
}
