#include "graphics/Errors.h"

#include <cstring>
#include <filesystem>

std::string SystemErrorText(int ErrorNumber) {
  std::string Text = std::strerror(ErrorNumber);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\r' || Text.back() == '\n' ||
                           Text.back() == '\t' || Text.back() == '.')) {
    Text.pop_back();
  }
  return Text;
}

void RaiseOpenError(const std::string& FileName, int ErrorNumber) {
  std::error_code Ignored;
  std::filesystem::path FullPath = std::filesystem::absolute(FileName, Ignored).lexically_normal();
  if (FullPath.empty()) FullPath = FileName;
  throw EFOpenError("Cannot open file \"" + FullPath.string() + "\". " + SystemErrorText(ErrorNumber));
}

void RaiseSystemError(int ErrorNumber) {
  throw EOSError("System Error.  Code: " + std::to_string(ErrorNumber) + ".\r\n" +
                 SystemErrorText(ErrorNumber));
}
