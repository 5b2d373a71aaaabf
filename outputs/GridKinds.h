#pragma once

#include <span>
#include <string>
#include <string_view>

// The kinds of grid file, each a row: the name the options and messages use
// for it, the extensions that choose it (the first is what a file named for
// a picture gets), and its writer (outputs/GridFiles.h). Adding a kind is
// adding its row and its writer: the options, the output names and the
// messages read this table.
struct TGridKind {
  std::string_view Name;                         // "csv": the --grid-format word
  std::span<const std::string_view> Extensions;  // in lower case, without the full stop
  // Writes Width x Height values whole; Threads is a hint the kind may use.
  void (*Write)(const std::string& Path, std::span<const float> Values, int Width, int Height, int Threads);
};

std::span<const TGridKind> GridKinds() noexcept;

// The kind named so ("csv"), or null.
const TGridKind* FindGridKind(std::string_view Name) noexcept;

// The kind a file name's extension chooses, in any case, or null.
const TGridKind* GridKindOfPath(const std::string& Path);

// ".csv, .npy, .tif or .tiff": every extension, for a message.
std::string GridExtensionsText();

// "csv|npy|tif": every kind's name.
std::string GridKindNamesText();
