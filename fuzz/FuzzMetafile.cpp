// The metafile reader on any bytes, then every command it kept, decoded again
// as the window system does when it plays the picture.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "FuzzCheck.h"
#include "graphics/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace FuzzCheck;
  TMetafile Metafile;
  if (!LoadsOrFails(Metafile, Data, Size, ReadError | InvalidMetafile)) {
    Expect(Metafile.CommandCount() == 0, "a failed load kept commands");
    return 0;
  }
  Expect(Metafile.Width() >= 0 && Metafile.Height() >= 0 && Metafile.Width() <= MaxMetafileSide &&
             Metafile.Height() <= MaxMetafileSide,
         "natural size outside 0 .. MaxMetafileSide");
  Expect(Metafile.Playback().ObjectCount <= 65535, "object table over 65535 places");
  // Each command is decoded from the kept bytes: every one of them must decode
  // again without an error, and its lists must fit in the file.
  std::size_t Items = 0;
  try {
    for (std::size_t Index = 0; Index < Metafile.CommandCount(); ++Index) {
      const TMetaCommand Command = Metafile.Command(Index);
      if (const auto* Poly = std::get_if<TMetaPoly>(&Command)) Items += Poly->Points.size();
      if (const auto* Polys = std::get_if<TMetaPolyPoly>(&Command)) {
        std::uint64_t Sum = 0;
        for (const std::uint32_t Count : Polys->Counts) Sum += Count;
        Expect(Sum == Polys->Points.size(), "poly-polygon counts do not add up to its points");
        Items += Polys->Points.size();
      }
      if (const auto* Text = std::get_if<TMetaText>(&Command)) Items += Text->Text.size();
    }
  } catch (const Exception& Error) {
    Fail("a kept command does not decode again: " + Error.Message());
  }
  Expect(Items <= Size, "more points and characters than bytes in the file");
  return 0;
}
