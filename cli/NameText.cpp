/*
 * Makes names of arbitrary bytes fit for a terminal and for JSON. One UTF-8 decoder underlies the
 * escaping, the validity test and the JSON form, so they agree on which bytes are malformed. Where
 * decoding fails, the escaping and the JSON form step on by one byte, so the rest of the name is
 * still shown.
 */
#include "cli/NameText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at Text[At], or 0 when the byte there
// does not start a whole, shortest-form sequence of a scalar value. Code
// receives its value.
std::size_t SequenceAt(std::string_view Text, std::size_t At, char32_t& Code) {
  const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(At);
  if (Lead < 0x80) {
    Code = Lead;
    return 1;
  }
  std::size_t Length = 0;
  char32_t Min = 0;
  // The lead byte gives the length and the top bits, Min the smallest value that needs that
  // length. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9; C0 80 decodes to 0, below
  // 0x80, and is refused at the end.
  if ((Lead & 0xE0) == 0xC0) {
    Length = 2, Code = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3, Code = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4, Code = Lead & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past the end of a name cut inside a
  // sequence.
  if (Text.size() - At < Length) return 0;
  for (std::size_t I = 1; I < Length; ++I) {
    if ((Byte(At + I) & 0xC0) != 0x80) return 0;
    Code = Code << 6 | (Byte(At + I) & 0x3F);
  }
  if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

bool IsControl(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F); }

}  // namespace

std::string TerminalText(std::string_view Text) {
  std::string Shown;
  Shown.reserve(Text.size());
  for (std::size_t At = 0; At < Text.size();) {
    char32_t Code = 0;
    const std::size_t Length = SequenceAt(Text, At, Code);
    char Escape[8] = "";
    if (Length == 0) {
      std::snprintf(Escape, sizeof Escape, "\\x%02x", static_cast<unsigned char>(Text[At]));
    } else if (Code == '\n') {
      std::snprintf(Escape, sizeof Escape, "\\n");
    } else if (Code == '\r') {
      std::snprintf(Escape, sizeof Escape, "\\r");
    } else if (Code == '\t') {
      std::snprintf(Escape, sizeof Escape, "\\t");
    } else if (IsControl(Code)) {
      std::snprintf(Escape, sizeof Escape, Code < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(Code));
    }
    if (Escape[0] != '\0') {
      Shown += Escape;
      At += Length == 0 ? 1 : Length;
    } else {
      Shown.append(Text.substr(At, Length));
      At += Length;
    }
  }
  return Shown;
}

bool IsUtf8(std::string_view Text) {
  for (std::size_t At = 0; At < Text.size();) {
    char32_t Code = 0;
    const std::size_t Length = SequenceAt(Text, At, Code);
    if (Length == 0) return false;
    At += Length;
  }
  return true;
}

void PutName(nlohmann::ordered_json& Object, const std::string& Key, const std::string& Name) {
  if (IsUtf8(Name)) {
    Object[Key] = Name;
    return;
  }
  // The readable form loses the malformed bytes, so the whole name is also given in hex: bytes 61
  // FF become "a" with a replacement character, and "61ff" under the _bytes key.
  std::string Text, Hex;
  for (std::size_t At = 0; At < Name.size();) {
    char32_t Code = 0;
    const std::size_t Length = SequenceAt(Name, At, Code);
    Text += Length == 0 ? std::string_view("\xEF\xBF\xBD") : std::string_view(Name).substr(At, Length);
    At += Length == 0 ? 1 : Length;
  }
  for (const char Byte : Name) {
    char Digits[3];
    std::snprintf(Digits, sizeof Digits, "%02x", static_cast<unsigned char>(Byte));
    Hex += Digits;
  }
  Object[Key] = Text;
  Object[Key + "_bytes"] = Hex;
}

std::string JsonText(const nlohmann::ordered_json& Document) {
  // With the default handler dump throws on a string that is not UTF-8; replace lets the document
  // come out whole.
  return Document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
