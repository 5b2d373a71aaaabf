#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"

// Where each picture's grid and preview go ("" for none).
struct TOutputNames {
  std::string Grid;
  std::string Preview;
};

// With one picture --grid and --preview name files; with several, folders
// (made when missing), each file named after its picture: <stem>.<format>
// and <stem>.png. Returns the message of a usage error, or "" with Names
// filled, one per file.
std::string PlanOutputs(const TOptions& Options, const std::vector<std::string>& Files,
                        std::vector<TOutputNames>& Names);
