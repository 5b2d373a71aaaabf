#pragma once

#include <string>

// The estimate as the readout shows it: two decimals, halves rounded away from
// zero on the exact value, at most 8 significant digits, no thousands
// separator, and the scientific form from 10^8 up. DecimalSeparator is one
// character (any code point); the result is UTF-8.
std::string FormatTemperature(double Value, char32_t DecimalSeparator);
