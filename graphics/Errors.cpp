/*
 * Turns an error number or a reason into the user's message and throws the matching exception,
 * with the number-based texts all passing through SystemErrorText.
 */
#include "graphics/Errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

std::string SystemErrorText(int ErrorNumber) {
  std::string Text = std::strerror(ErrorNumber);
  // Strips any mix of these from the end, so "Denied. \r\n" becomes "Denied"; the empty test must
  // come first, since back() on an empty string is undefined.
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\r' || Text.back() == '\n' ||
                           Text.back() == '\t' || Text.back() == '.')) {
    Text.pop_back();
  }
  return Text;
}

namespace {

std::string FullPathOf(const std::string& FileName) {
  std::error_code Ignored;
  // The error_code overload keeps a failed lookup from throwing in place of the error being
  // reported; it then yields an empty path, and the name is used as given.
  std::filesystem::path FullPath = std::filesystem::absolute(FileName, Ignored).lexically_normal();
  if (FullPath.empty()) FullPath = FileName;
  return FullPath.string();
}

}  // namespace

void RaiseOpenError(const std::string& FileName, int ErrorNumber) {
  throw EFOpenError("Cannot open file \"" + FullPathOf(FileName) + "\". " + SystemErrorText(ErrorNumber),
                    ErrorNumber);
}

void RaiseCreateError(const std::string& FileName, int ErrorNumber) {
  RaiseCreateError(FileName, SystemErrorText(ErrorNumber));
}

void RaiseCreateError(const std::string& FileName, const std::string& Reason) {
  throw EFCreateError("Cannot create file \"" + FullPathOf(FileName) + "\". " + Reason);
}

namespace {

std::string SystemErrorMessage(int ErrorNumber) {
  return "System Error.  Code: " + std::to_string(ErrorNumber) + ".\r\n" + SystemErrorText(ErrorNumber);
}

}  // namespace

void RaiseSystemError(int ErrorNumber) { throw EOSError(SystemErrorMessage(ErrorNumber)); }

void RaisePictureTooLarge(std::int64_t Width, std::int64_t Height, std::uint64_t BytesPerPixel,
                          std::uint64_t CapBytes) {
  // ENOMEM only supplies the text here; no allocation has to have failed.
  throw EPictureTooLarge(SystemErrorMessage(ENOMEM), Width, Height, BytesPerPixel, CapBytes);
}
