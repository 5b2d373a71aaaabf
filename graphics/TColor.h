#pragma once

#include <cmath>
#include <cstdint>

// A colour as 0x00BBGGRR: red in the low byte. A value with bit 31 set names a
// system colour by its low byte when drawn; the pixel read returns InvalidColor
// (all bits set) for a point outside a picture.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor InvalidColor = -1;

constexpr int RedOf(TColor Color) noexcept { return Color & 0xFF; }
constexpr int GreenOf(TColor Color) noexcept { return (Color >> 8) & 0xFF; }
constexpr int BlueOf(TColor Color) noexcept { return (Color >> 16) & 0xFF; }

constexpr TColor RGB(int Red, int Green, int Blue) noexcept {
  return static_cast<TColor>(static_cast<std::uint32_t>(Red & 0xFF) |
                             static_cast<std::uint32_t>(Green & 0xFF) << 8 |
                             static_cast<std::uint32_t>(Blue & 0xFF) << 16);
}

// Pixels are kept as 0xAARRGGBB words, the order display surfaces take without
// conversion; these turn one into the other.
constexpr TColor ColorFromArgb(std::uint32_t Argb) noexcept {
  return static_cast<TColor>((Argb & 0xFF) << 16 | (Argb & 0xFF00) | (Argb >> 16 & 0xFF));
}
constexpr std::uint32_t OpaqueArgbFromColor(TColor Color) noexcept {
  const auto Value = static_cast<std::uint32_t>(Color);
  return 0xFF000000u | (Value & 0xFF) << 16 | (Value & 0xFF00) | (Value >> 16 & 0xFF);
}

// The squared distance the nearest-colour search compares (top bytes
// ignored), and the distance in RGB units, its square root.
constexpr int SquaredColorDistance(TColor A, TColor B) noexcept {
  const int R = RedOf(A) - RedOf(B), G = GreenOf(A) - GreenOf(B), Bl = BlueOf(A) - BlueOf(B);
  return R * R + G * G + Bl * Bl;
}
inline double ColorDistance(TColor A, TColor B) noexcept { return std::sqrt(SquaredColorDistance(A, B)); }

// The largest difference in any one channel: how far apart two pixels are
// when noise moves each channel on its own.
constexpr int ChannelDistance(TColor A, TColor B) noexcept {
  const int Red = RedOf(A) - RedOf(B);
  const int Green = GreenOf(A) - GreenOf(B);
  const int Blue = BlueOf(A) - BlueOf(B);
  const int R = Red < 0 ? -Red : Red;
  const int G = Green < 0 ? -Green : Green;
  const int Bl = Blue < 0 ? -Blue : Blue;
  return R > G ? (R > Bl ? R : Bl) : (G > Bl ? G : Bl);
}

// Rec. 601 luma, 0..255.
constexpr int LumaOf(TColor Color) noexcept {
  return (RedOf(Color) * 299 + GreenOf(Color) * 587 + BlueOf(Color) * 114 + 500) / 1000;
}
