#pragma once

// A fresh folder for a test's files, removed with everything in it afterwards.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TTempFolder {
public:
  TTempFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "thermal-test-XXXXXX").string();
    FPath = ::mkdtemp(Pattern.data());
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }

  const std::filesystem::path& Path() const { return FPath; }

  // Writes Bytes to Name inside the folder and returns the file's full path.
  std::string Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const {
    const std::filesystem::path File = FPath / Name;
    std::ofstream Out(File, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return File.string();
  }

private:
  std::filesystem::path FPath;
};
