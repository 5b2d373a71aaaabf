#include "scale/ColorScale.h"

#include "graphics/Errors.h"
#include "scale/Extended.h"

void TColorScale::LoadColorScale(const std::string& FileName) {
  ColorMap = std::make_unique<TBitmap>();
  ColorMap->LoadFromFile(FileName);
  const int Height = ColorMap->Height();
  ScaleColors.resize(static_cast<std::size_t>(Height));
  for (int I = 0; I < Height; ++I) {
    ScaleColors[static_cast<std::size_t>(I)] = ColorMap->Pixel(1, I);
  }
}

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

double TColorScale::EstimateTemperature(std::int32_t Row) const {
  const std::int64_t Last = static_cast<std::int64_t>(ScaleColors.size()) - 1;
  if (Last == 0) throw EZeroDivide(SDivByZero);
  // A 32-bit subtraction that wraps, as the integer arithmetic it stands for does.
  const auto Span = static_cast<std::int32_t>(static_cast<std::uint32_t>(MaxTemperature) -
                                              static_cast<std::uint32_t>(MinTemperature));
  // Extended precision at every step, then a double: double precision throughout differs in
  // the last bit for many rows.
  const TExtended Step = TExtended::Quotient(Span, Last);
  const TExtended Offset = Step * Row;
  return (TExtended::FromInteger(MaxTemperature) - Offset).ToDouble();
}
