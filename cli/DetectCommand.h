#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

// thermal-grid detect PICTURE... [--preview PATH.png] [--json]: what --bar
// auto and --range auto find on each picture, for a user to check before
// reading with them.
struct TDetectOptions {
  std::vector<std::string> Inputs;  // pictures and folders
  std::string PreviewPath;          // a file for one picture, else a folder
  bool Json = false;
};

CLI::App* AddDetectCommand(CLI::App& App, TDetectOptions& Options);

// The exit status: 0 when every picture gave its bar and range, 1 when any
// did not (the message on stderr), 2 for a usage error.
int RunDetectCommand(const TDetectOptions& Options);
