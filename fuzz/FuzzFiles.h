#pragma once

// The loaders that take a path read a file of this process's own: one folder
// per process (in memory where the system has /dev/shm), made at the first use
// and removed at exit, so that parallel fuzzing jobs never share a file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"

namespace FuzzFiles {

inline const std::filesystem::path& Folder() {
  static const std::filesystem::path Path = [] {
    std::error_code Ignored;
    const std::filesystem::path Base = std::filesystem::is_directory("/dev/shm", Ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string Pattern = (Base / "thermal-fuzz-XXXXXX").string();
    if (::mkdtemp(Pattern.data()) == nullptr) FuzzCheck::Fail("cannot make a scratch folder");
    std::atexit([] {
      std::error_code Failure;
      std::filesystem::remove_all(Folder(), Failure);
    });
    return std::filesystem::path(Pattern);
  }();
  return Path;
}

inline std::string PathOf(const std::string& Name) { return (Folder() / Name).string(); }

inline void Write(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  Out.close();
  if (!Out) FuzzCheck::Fail("cannot write the scratch file");
}

inline void Remove(const std::string& Path) {
  std::error_code Ignored;
  std::filesystem::remove(Path, Ignored);
}

// The number the next open gets: a descriptor a load leaves open shows as a
// higher one after it than before. (Only around a load: the sanitizers'
// symbolizer keeps pipes of its own open between runs.)
inline int LowestFreeDescriptor() {
  const int Probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(Probe);
  return Probe;
}

}  // namespace FuzzFiles
