#pragma once

// File names are bytes on Linux: any byte but '/' and NUL, UTF-8 or not,
// newlines and terminal escapes included. These put such a name (or a message
// that holds one) where it is shown: a terminal, or a JSON document, which
// holds Unicode text only.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The text with every control character (C0, DEL, C1) written as an escape
// ("\n", "\r", "\t", "\x1b", "\u009b") and every byte that is not part of
// UTF-8 as "\xff", so that nothing printed moves the cursor, ends a line or
// starts a terminal sequence. Backslashes stay as they are: the window's
// colour map is named "d:\ColorMap.bmp".
std::string TerminalText(std::string_view Text);

bool IsUtf8(std::string_view Text);

// Sets Object[Key] to the name as text, each byte that is not UTF-8 replaced
// by U+FFFD; a name that is not UTF-8 also gets Object[Key + "_bytes"], its
// bytes in hexadecimal, which name the file exactly (in Python
// `bytes.fromhex(picture["file_bytes"])`).
void PutName(nlohmann::ordered_json& Object, const std::string& Key, const std::string& Name);

// The document as text. Messages can hold names too (a reader's "Cannot open
// file ..."), so bytes that are not UTF-8 anywhere in it become U+FFFD
// instead of ending the run with nothing printed.
std::string JsonText(const nlohmann::ordered_json& Document);
