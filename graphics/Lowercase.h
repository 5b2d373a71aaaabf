#pragma once

#include <string>

// The text with A-Z made a-z and nothing else changed: file name extensions
// are compared in any case, and the C library's tolower would follow the
// user's locale, which the window sets from the environment.
inline std::string Lowercase(std::string Text) {
  for (char& C : Text) {
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  }
  return Text;
}
