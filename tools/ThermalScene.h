#pragma once

#include <array>

#include <QImage>

// The camera's scale: 96 bar rows from 37 °C (row 0) down to 24 °C (row 95).
inline constexpr int BarRows = 96;
inline constexpr double BarTopTemperature = 37.0;
inline constexpr double BarBottomTemperature = 24.0;

// Row 0 near white, then yellow, orange, red, purple, down to near black;
// every colour distinct.
std::array<QRgb, BarRows> BarColors();

// 16 x 96: row r holds bar row r's colour in every column.
QImage MakeColorMap();

// The 320 x 240 sample frame: a head and shoulders quantised to the bar's
// colours under the camera's overlays, which alone use other colours.
QImage MakeSourceImage();
