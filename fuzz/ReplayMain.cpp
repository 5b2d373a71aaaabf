// The main routine of a fuzz target built without libFuzzer: it runs the
// target once on every file it is given, and on every file in every folder it
// is given, in name order. This is how the test command replays the committed
// corpora and regressions with any compiler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* ArgumentCount, char*** Arguments);

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&ArgumentCount, &Arguments);
  std::vector<std::filesystem::path> Files;
  for (int Index = 1; Index < ArgumentCount; ++Index) {
    const std::filesystem::path Given = Arguments[Index];
    if (!std::filesystem::is_directory(Given)) {
      Files.push_back(Given);
      continue;
    }
    std::vector<std::filesystem::path> Inside;
    for (const auto& Entry : std::filesystem::directory_iterator(Given)) {
      if (Entry.is_regular_file()) Inside.push_back(Entry.path());
    }
    std::sort(Inside.begin(), Inside.end());
    Files.insert(Files.end(), Inside.begin(), Inside.end());
  }
  if (Files.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", Arguments[0]);
    return 1;
  }
  for (const std::filesystem::path& File : Files) {
    if (!std::filesystem::exists(File)) {
      std::fprintf(stderr, "%s: no such input: %s\n", Arguments[0], File.c_str());
      return 1;
    }
    const std::vector<std::uint8_t> Bytes = ReadAll(File);
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
  }
  std::printf("%s: %zu inputs ran\n", Arguments[0], Files.size());
  return 0;
}
