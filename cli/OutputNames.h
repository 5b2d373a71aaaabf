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
// filled, one per file. An output that would replace a file the run reads
// (a picture or the --colormap) is a usage error.
std::string PlanOutputs(const TOptions& Options, const std::vector<std::string>& Files,
                        std::vector<TOutputNames>& Names);

// The usage error of an output (Option's, written to Output) that would
// replace one of the files a run reads, each of the kind Kind ("the picture"),
// or "": the same path, or the same file through another name (a hard or
// symbolic link, another spelling of its folder).
std::string CheckOutputSparesInputs(const std::string& Option, const std::string& Output,
                                    const std::vector<std::string>& Inputs, const std::string& Kind);

// Every file name in Names.
std::vector<std::string> OutputTargets(const std::vector<TOutputNames>& Names);

// Removes the temporaries that an earlier run, killed while writing, left
// beside these targets; a warning for each.
std::vector<std::string> RemoveLeftovers(const std::vector<std::string>& Targets);
