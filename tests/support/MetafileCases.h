/*
 * Builds malformed metafiles in memory and pairs each with a name and the error expected from
 * loading it. Refused starts from small record lists or the sample pictures, has MetafileWriter
 * turn them into bytes, and spoils them through a cut, an overridden header field or a record
 * whose stated size or counts disagree with its contents. Wmf, Emf and WithPlaceable keep those
 * variations short enough to fit in table rows. Nothing is shared between calls: the whole table
 * is built anew each time.
 */
#pragma once

// The metafiles (WMF and EMF) the reader refuses, each with its error. The
// metafile tests run every row; the fuzz seed generator writes every row out
// beside its valid pictures.

#include <cstdint>
#include <optional>
#include <vector>

#include "support/FileCase.h"
#include "support/MetafileWriter.h"

namespace MetafileCases {

// The recipe comes last, unlike in WriteWmf, so that most rows can leave it out. The result owns
// its bytes, so Records may be a temporary chain that ends with the calling expression.
inline std::vector<std::uint8_t> Wmf(const MetafileWriter::TWmfRecords& Records,
                                     MetafileWriter::TWmfRecipe Recipe = {}) {
  return MetafileWriter::WriteWmf(Recipe, Records);
}
inline std::vector<std::uint8_t> Emf(const MetafileWriter::TEmfRecords& Records,
                                     MetafileWriter::TEmfRecipe Recipe = {}) {
  return MetafileWriter::WriteEmf(Recipe, Records);
}

// A placeable header of 100 x 100 units.
inline MetafileWriter::TWmfRecipe WithPlaceable(std::optional<std::uint16_t> Checksum,
                                                std::uint16_t Inch = 1440) {
  MetafileWriter::TWmfRecipe Recipe;
  // The optional must be filled before the arrow accesses below, which are undefined on an empty
  // one. Left and Top keep their zeros.
  Recipe.Placeable = MetafileWriter::TPlaceableRecipe{};
  Recipe.Placeable->Right = 100;
  Recipe.Placeable->Bottom = 100;
  Recipe.Placeable->Inch = Inch;
  // An empty Checksum makes WriteWmf compute the right one, so a row with Inch 0 has a matching
  // checksum and is wrong in its Inch alone. For Inch 1440 the computed value is 0x52B1, which is
  // why 0x1234 is a mismatch.
  Recipe.Placeable->Checksum = Checksum;
  return Recipe;
}

inline std::vector<TFileCase> Refused() {
  using namespace MetafileWriter;
  using Expected::ReadError;
  const std::string& Invalid = Expected::InvalidMetafile;
  // Where only the header is wrong, one rectangle follows it.
  const TWmfRecords WmfBox = TWmfRecords().Rectangle(0, 0, 10, 10).Eof();
  // Eof returns a reference into the temporary chain, so this must stay a copy; a reference here
  // would dangle after the statement.
  const TEmfRecords EmfBox = TEmfRecords().Rectangle(0, 0, 10, 10).Eof();
  TWmfRecipe TypeThree;
  TypeThree.Type = 3;
  TWmfRecipe EightWords;
  // Changes the stated size only: WriteWmf still writes all 18 header bytes.
  EightWords.HeaderWords = 8;
  // The smallest complete list: 20 bytes and one record, so an unchanged header states 108 bytes
  // and 2 records.
  const TEmfRecords EmfEnd = TEmfRecords().Eof();
  // Change edits a fresh default recipe, so no override leaks into another row. Setting HeaderSize
  // also moves the computed Bytes: 84 gives 104, though 88 header bytes are still written.
  const auto EmfWith = [](const TEmfRecords& Records, auto Change) {
    TEmfRecipe Recipe;
    Change(Recipe);
    return Emf(Records, Recipe);
  };
  // Cut positions follow the layouts: the EMF signature lies at bytes 40 to 43, so a cut at 60
  // comes after it and one at 30 before it. Stated sizes are chosen for their arithmetic too:
  // 0x80000000 words doubled to bytes wraps to 0 in 32 bits, and 0xFFFFFFF8 is a multiple of four,
  // so it is wrong by range and not by alignment. A WMF count of 0xFFFF is -1 as a signed word.
  // The "Hi" text record is 88 bytes long, so string offsets 200 and 4000 both fall outside it.
  return {
      {"EmptyFile", {}, ReadError},
      {"ThreeBytes", BytesOf({1, 0, 0}), ReadError},
      {"WmfHeaderCutShort", BytesOf({1, 0, 9, 0, 0, 3}), ReadError},
      {"WmfCutInHeader", Cut(Wmf(WmfBox), 10), ReadError},
      {"PlaceableHeaderCutShort", Cut(Wmf(TWmfRecords().Eof(), WithPlaceable({})), 21), ReadError},
      {"PlaceableHeaderCutInItsBounds", Cut(SampleWmf(true), 12), ReadError},
      {"EmfHeaderCutShort", Cut(SampleEmf(), 60), ReadError},
      {"EmfCutInHeader", Cut(Emf(EmfBox), 60), ReadError},
      {"EmfCutBeforeSignature", Cut(Emf(EmfBox), 30), ReadError},
      {"Text", BytesOf({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), Invalid},
      // WMF headers and records.
      {"WrongPlaceableChecksum", Wmf(WmfBox, WithPlaceable(0x1234)), Invalid},
      {"PlaceableWithNoUnitsPerInch", Wmf(WmfBox, WithPlaceable({}, 0)), Invalid},
      {"WmfTypeThree", Wmf(WmfBox, TypeThree), Invalid},
      {"WmfHeaderSizeEight", Wmf(WmfBox, EightWords), Invalid},
      {"WmfWithoutEndRecord", Wmf(TWmfRecords().Rectangle(0, 0, 10, 10)), Invalid},
      {"WmfRecordOfNoWords", Wmf(TWmfRecords().Raw(0x0001, {}, 0).Eof()), Invalid},
      {"WmfRecordOfTwoWords", Wmf(TWmfRecords().Raw(0x0001, {}, 2).Eof()), Invalid},
      {"WmfRectangleOfTwoWords", Wmf(TWmfRecords().Raw(0x041B, {}, 2).Eof()), Invalid},
      {"WmfRecordPastTheEnd", Wmf(TWmfRecords().Raw(0x0001, {}, 0x80000000).Eof()), Invalid},
      {"WmfRectanglePastTheEnd", Wmf(TWmfRecords().Raw(0x041B, {1, 2, 3, 4}, 4000).Eof()), Invalid},
      {"WmfPolylineLongerThanItsRecord", Wmf(TWmfRecords().Raw(0x0325, {32767, 1, 2, 3, 4}).Eof()),
       Invalid},
      // A polygon of 50 points holding one.
      {"WmfPolygonLongerThanItsRecord", Wmf(TWmfRecords().Raw(0x0324, {50, 1, 2}).Eof()), Invalid},
      {"WmfPolylineOfNegativeCount", Wmf(TWmfRecords().Raw(0x0325, {0xFFFF, 1, 2}).Eof()), Invalid},
      {"WmfRectangleTooShort", Wmf(TWmfRecords().Raw(0x041B, {1, 2, 3}).Eof()), Invalid},
      {"WmfTextLongerThanItsRecord", Wmf(TWmfRecords().Raw(0x0521, {40, 0x6968, 0, 0}).Eof()),
       Invalid},
      {"WmfPolyPolygonCountsBeyondPoints",
       Wmf(TWmfRecords().Raw(0x0538, {2, 60000, 60000, 1, 1}).Eof()), Invalid},
      // EMF headers and records.
      {"EmfWrongSignature", EmfWith(EmfEnd, [](TEmfRecipe& S) { S.Signature = 0x464D4521; }),
       Invalid},
      {"EmfSignatureInTheOtherByteOrder",
       EmfWith(EmfBox, [](TEmfRecipe& S) { S.Signature = 0x20464D45; }), Invalid},
      {"EmfHeaderRecordBelow88Bytes", EmfWith(EmfEnd, [](TEmfRecipe& S) { S.HeaderSize = 84; }),
       Invalid},
      {"EmfHeaderRecordNotWholeWords", EmfWith(EmfBox, [](TEmfRecipe& S) { S.HeaderSize = 90; }),
       Invalid},
      {"EmfStatesMoreBytesThanTheFile", EmfWith(EmfEnd, [](TEmfRecipe& S) { S.Bytes = 4096; }),
       Invalid},
      {"EmfStatesFarMoreBytesThanTheFile", EmfWith(EmfBox, [](TEmfRecipe& S) { S.Bytes = 100000; }),
       Invalid},
      {"EmfStatesFewerBytesThanItsHeader", EmfWith(EmfEnd, [](TEmfRecipe& S) { S.Bytes = 80; }),
       Invalid},
      {"EmfStatesOtherRecordCount", EmfWith(EmfEnd, [](TEmfRecipe& S) { S.Records = 3; }), Invalid},
      {"EmfStatesSevenRecords", EmfWith(EmfBox, [](TEmfRecipe& S) { S.Records = 7; }), Invalid},
      {"EmfWithoutEndRecord", Emf(TEmfRecords().Rectangle(0, 0, 5, 5)), Invalid},
      {"EmfRecordOfNoBytes", Emf(TEmfRecords().Raw(70, {}, 0).Eof()), Invalid},
      {"EmfRecordOfFourBytes", Emf(TEmfRecords().Raw(70, {}, 4).Eof()), Invalid},
      {"EmfRecordSizeNotWholeWords", Emf(TEmfRecords().Raw(70, {0, 0, 0, 0}, 10).Eof()), Invalid},
      {"EmfRectangleSizeNotWholeWords",
       Emf(TEmfRecords().Raw(43, std::vector<std::uint8_t>(16), 22).Eof()), Invalid},
      {"EmfRecordPastTheEnd", Emf(TEmfRecords().Raw(70, {}, 0xFFFFFFF8).Eof()), Invalid},
      {"EmfRectanglePastTheEnd", Emf(TEmfRecords().Raw(43, {0, 0, 0, 0}, 4000).Eof()), Invalid},
      {"EmfPolylineCountBeyondItsRecord",
       Emf(TEmfRecords().Values(4, {0, 0, 0, 0, -1, 1, 2}).Eof()), Invalid},
      {"EmfPolyPolygonCountsDisagree",
       Emf(TEmfRecords().PolyPoly(8, {{{0, 0}, {1, 1}, {2, 0}}}, 2).Eof()), Invalid},
      {"EmfPolyPolygonCountsAboveTheirPoints",
       Emf(TEmfRecords().PolyPoly(8, {{{0, 0}, {1, 1}, {2, 0}}}, 7).Eof()), Invalid},
      {"EmfTextStringOutsideItsRecord",
       Emf(TEmfRecords().ExtTextOutW(0, 0, 0, {}, {}, u"Hi", 200).Eof()), Invalid},
      {"EmfTextStringFarOutsideItsRecord",
       Emf(TEmfRecords().ExtTextOutW(0, 0, 0, {0, 0}, {0, 0}, u"Hi", 4000).Eof()), Invalid},
      {"EmfFontTooShort", Emf(TEmfRecords().Values(82, {1, -12, 0, 0}).Eof()), Invalid},
  };
}

}  // namespace MetafileCases
