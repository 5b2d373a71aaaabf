#pragma once

// The user's number formatting, read from the system's locale at start-up and
// again whenever the system announces a change of the user's settings (the
// application does both).
struct TFormatSettings {
  char32_t DecimalSeparator = U'.';
};
extern TFormatSettings FormatSettings;
void ReadFormatSettings();
