#pragma once

// What the tests of the written files share: the create error's text, a
// file's bytes, a folder's names, and a disk that fills up.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/FileFaults.h"

namespace OutputTesting {

inline std::string CreateError(const std::filesystem::path& Path, const std::string& Reason) {
  return "Cannot create file \"" + std::filesystem::absolute(Path).lexically_normal().string() +
         "\". " + Reason;
}

inline std::string Contents(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The names in Folder, sorted: a temporary left behind shows here.
inline std::vector<std::string> Entries(const std::filesystem::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    Names.push_back(Entry.path().filename());
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Body runs in a child process whose files may not grow past Bytes, so that a
// write past that fails with EFBIG ("File too large"). Body must not throw.
inline std::string RunWithFileSizeLimit(rlim_t Bytes, const std::function<std::string()>& Body) {
  return FileFaults::RunInChild([&] {
           ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
           const rlimit Limit{Bytes, Bytes};
           ::setrlimit(RLIMIT_FSIZE, &Limit);
           return Body();
         })
      .Result;
}

}  // namespace OutputTesting
