#include "scale/ColorScale.h"

std::int32_t TColorScale::FindNearestColor(TColor Color) const noexcept {
  const int R = RedOf(Color), G = GreenOf(Color), B = BlueOf(Color);
  std::int32_t Result = 0;
  std::int32_t Best = 0x1000000;
  const auto Count = static_cast<std::int32_t>(ScaleColors.size());
  for (std::int32_t I = 0; I < Count; ++I) {
    const TColor Entry = ScaleColors[static_cast<std::size_t>(I)];
    const std::int32_t DR = R - RedOf(Entry), DG = G - GreenOf(Entry), DB = B - BlueOf(Entry);
    const std::int32_t D = DR * DR + DG * DG + DB * DB;
    if (D < Best) {
      Result = I;
      Best = D;
    }
  }
  return Result;
}
