#pragma once

// Writes Windows metafiles (WMF, with or without the placeable header) and
// enhanced metafiles (EMF) into memory, record by record, for tests and fuzz
// seeds. Headers are computed from the records unless a field is overridden,
// so that a test can state exactly the malformed file it means.
//
//   TWmfRecords Records;
//   Records.SetWindowExt(200, 100).Rectangle(10, 10, 60, 50).Eof();
//   std::vector<std::uint8_t> File = WriteWmf(TWmfRecipe{}, Records);
//
//   TEmfRecords Records;
//   Records.Rectangle(10, 10, 60, 50).Eof();
//   std::vector<std::uint8_t> File = WriteEmf(TEmfRecipe{}, Records);
//
// SampleWmf and SampleEmf write the picture described under "The sample".

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/TColor.h"
#include "support/ByteWriter.h"

namespace MetafileWriter {

struct TPoint16 {
  std::int16_t X = 0;
  std::int16_t Y = 0;
};
struct TPoint32 {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

using ByteWriter::PutU16;
using ByteWriter::PutU32;

// ---------------------------------------------------------------------------
// WMF
// ---------------------------------------------------------------------------

// The records after the header. Each record is RecordSize (32 bits, in 16-bit
// words, the 3 words of size and function included), RecordFunction (16 bits),
// then its parameters as 16-bit words.
class TWmfRecords {
public:
  // SizeWords overrides the stated size (the parameters are written as given).
  TWmfRecords& Raw(std::uint16_t Function, std::vector<std::uint16_t> Words,
                   std::optional<std::uint32_t> SizeWords = {}) {
    const std::size_t Start = FBytes.size();
    const auto Size = SizeWords.value_or(static_cast<std::uint32_t>(3 + Words.size()));
    PutU32(FBytes, Size);
    PutU16(FBytes, Function);
    for (const std::uint16_t Word : Words) PutU16(FBytes, Word);
    FMaxRecord = std::max<std::uint32_t>(FMaxRecord,
                                         static_cast<std::uint32_t>((FBytes.size() - Start) / 2));
    return *this;
  }

  TWmfRecords& Eof() { return Raw(0x0000, {}); }
  TWmfRecords& SaveDC() { return Raw(0x001E, {}); }
  TWmfRecords& RestoreDC(std::int16_t Which) { return Raw(0x0127, {W(Which)}); }
  TWmfRecords& SetMapMode(std::uint16_t Mode) { return Raw(0x0103, {Mode}); }
  TWmfRecords& SetBkMode(std::uint16_t Mode) { return Raw(0x0102, {Mode}); }
  TWmfRecords& SetPolyFillMode(std::uint16_t Mode) { return Raw(0x0106, {Mode}); }
  TWmfRecords& SetTextAlign(std::uint16_t Align) { return Raw(0x012E, {Align}); }
  TWmfRecords& SetBkColor(TColor Color) { return Raw(0x0201, ColorWords(Color)); }
  TWmfRecords& SetTextColor(TColor Color) { return Raw(0x0209, ColorWords(Color)); }
  // Points in these records are stored y first.
  TWmfRecords& SetWindowOrg(std::int16_t X, std::int16_t Y) { return Raw(0x020B, {W(Y), W(X)}); }
  TWmfRecords& SetWindowExt(std::int16_t X, std::int16_t Y) { return Raw(0x020C, {W(Y), W(X)}); }
  TWmfRecords& SetViewportOrg(std::int16_t X, std::int16_t Y) { return Raw(0x020D, {W(Y), W(X)}); }
  TWmfRecords& SetViewportExt(std::int16_t X, std::int16_t Y) { return Raw(0x020E, {W(Y), W(X)}); }
  TWmfRecords& MoveTo(std::int16_t X, std::int16_t Y) { return Raw(0x0214, {W(Y), W(X)}); }
  TWmfRecords& LineTo(std::int16_t X, std::int16_t Y) { return Raw(0x0213, {W(Y), W(X)}); }
  // Rectangles in these records are stored bottom, right, top, left.
  TWmfRecords& Rectangle(std::int16_t L, std::int16_t T, std::int16_t R, std::int16_t B) {
    return Raw(0x041B, {W(B), W(R), W(T), W(L)});
  }
  TWmfRecords& Ellipse(std::int16_t L, std::int16_t T, std::int16_t R, std::int16_t B) {
    return Raw(0x0418, {W(B), W(R), W(T), W(L)});
  }
  // CornerW, CornerH: the size of the ellipse that rounds each corner.
  TWmfRecords& RoundRect(std::int16_t L, std::int16_t T, std::int16_t R, std::int16_t B,
                         std::int16_t CornerW, std::int16_t CornerH) {
    return Raw(0x061C, {W(CornerH), W(CornerW), W(B), W(R), W(T), W(L)});
  }
  // NumberOfPoints, then x, y pairs.
  TWmfRecords& Polygon(const std::vector<TPoint16>& Points) {
    return Raw(0x0324, CountedPoints(Points));
  }
  TWmfRecords& Polyline(const std::vector<TPoint16>& Points) {
    return Raw(0x0325, CountedPoints(Points));
  }
  // NumberOfPolygons, the points of each, then all points.
  TWmfRecords& PolyPolygon(const std::vector<std::vector<TPoint16>>& Polygons) {
    std::vector<std::uint16_t> Words{static_cast<std::uint16_t>(Polygons.size())};
    for (const auto& Polygon : Polygons)
      Words.push_back(static_cast<std::uint16_t>(Polygon.size()));
    for (const auto& Polygon : Polygons) AppendPoints(Words, Polygon);
    return Raw(0x0538, Words);
  }
  // StringLength, the string padded to whole words, YStart, XStart.
  TWmfRecords& TextOut(std::int16_t X, std::int16_t Y, const std::string& Text) {
    std::vector<std::uint16_t> Words{static_cast<std::uint16_t>(Text.size())};
    AppendString(Words, Text);
    Words.push_back(W(Y));
    Words.push_back(W(X));
    return Raw(0x0521, Words);
  }
  // Y, X, StringLength, fwOpts, the rectangle (left, top, right, bottom) when
  // fwOpts has ETO_OPAQUE (2) or ETO_CLIPPED (4), the padded string.
  TWmfRecords& ExtTextOut(std::int16_t X, std::int16_t Y, std::uint16_t Options,
                          std::vector<std::int16_t> Rect, const std::string& Text) {
    std::vector<std::uint16_t> Words{W(Y), W(X), static_cast<std::uint16_t>(Text.size()), Options};
    for (const std::int16_t Side : Rect) Words.push_back(W(Side));
    AppendString(Words, Text);
    return Raw(0x0A32, Words);
  }
  // PenStyle, Width as a point (x used, y unused), COLORREF.
  TWmfRecords& CreatePen(std::uint16_t Style, std::int16_t Width, TColor Color) {
    std::vector<std::uint16_t> Words{Style, W(Width), 0};
    for (const std::uint16_t Word : ColorWords(Color)) Words.push_back(Word);
    return Raw(0x02FA, Words);
  }
  // BrushStyle, COLORREF, BrushHatch.
  TWmfRecords& CreateBrush(std::uint16_t Style, TColor Color, std::uint16_t Hatch = 0) {
    std::vector<std::uint16_t> Words{Style};
    for (const std::uint16_t Word : ColorWords(Color)) Words.push_back(Word);
    Words.push_back(Hatch);
    return Raw(0x02FC, Words);
  }
  // Height, Width, Escapement, Orientation, Weight; the bytes Italic,
  // Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality,
  // PitchAndFamily; a 32-byte face name padded with zeros.
  TWmfRecords& CreateFont(std::int16_t Height, std::int16_t Weight, bool Italic,
                          const std::string& Face, std::int16_t Escapement = 0) {
    std::vector<std::uint16_t> Words{W(Height),
                                     0,
                                     W(Escapement),
                                     W(Escapement),
                                     W(Weight),
                                     static_cast<std::uint16_t>(Italic ? 1 : 0),
                                     0,
                                     0,
                                     0};
    std::string Padded = Face.substr(0, 31);
    Padded.resize(32, '\0');
    AppendString(Words, Padded);
    return Raw(0x02FB, Words);
  }
  // A palette with no entries: it only takes a place in the object table.
  TWmfRecords& CreatePalette() { return Raw(0x00F7, {0x0300, 0}); }
  TWmfRecords& SelectObject(std::uint16_t Index) { return Raw(0x012D, {Index}); }
  TWmfRecords& DeleteObject(std::uint16_t Index) { return Raw(0x01F0, {Index}); }

  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
  std::uint32_t MaxRecord() const { return FMaxRecord; }

private:
  static std::uint16_t W(std::int16_t Value) { return static_cast<std::uint16_t>(Value); }
  static std::vector<std::uint16_t> ColorWords(TColor Color) {
    const auto Value = static_cast<std::uint32_t>(Color);
    return {static_cast<std::uint16_t>(Value), static_cast<std::uint16_t>(Value >> 16)};
  }
  static void AppendPoints(std::vector<std::uint16_t>& Words, const std::vector<TPoint16>& Points) {
    for (const TPoint16& Point : Points) {
      Words.push_back(W(Point.X));
      Words.push_back(W(Point.Y));
    }
  }
  static std::vector<std::uint16_t> CountedPoints(const std::vector<TPoint16>& Points) {
    std::vector<std::uint16_t> Words{static_cast<std::uint16_t>(Points.size())};
    AppendPoints(Words, Points);
    return Words;
  }
  static void AppendString(std::vector<std::uint16_t>& Words, const std::string& Text) {
    for (std::size_t At = 0; At < Text.size(); At += 2) {
      const auto Low = static_cast<std::uint8_t>(Text[At]);
      const auto High = At + 1 < Text.size() ? static_cast<std::uint8_t>(Text[At + 1]) : 0;
      Words.push_back(static_cast<std::uint16_t>(Low | High << 8));
    }
  }

  std::vector<std::uint8_t> FBytes;
  std::uint32_t FMaxRecord = 3;
};

// The 22-byte placeable header: Key, HWmf (0), BoundingBox (left, top,
// right, bottom), Inch (logical units per inch), Reserved (0), Checksum (the
// exclusive or of the ten words before it unless overridden).
struct TPlaceableRecipe {
  std::uint32_t Key = 0x9AC6CDD7;
  std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::uint16_t Inch = 1440;
  std::optional<std::uint16_t> Checksum;
};

// The 18-byte standard header: Type (1 memory, 2 disk), HeaderSize (9
// words), Version, Size (the file in words, placeable header excluded),
// NumberOfObjects, MaxRecord (the largest record in words), NumberOfMembers.
struct TWmfRecipe {
  std::optional<TPlaceableRecipe> Placeable;
  std::uint16_t Type = 1;
  std::uint16_t HeaderWords = 9;
  std::uint16_t Version = 0x0300;
  std::optional<std::uint32_t> SizeWords;
  std::uint16_t Objects = 0;
};

inline std::vector<std::uint8_t> WriteWmf(const TWmfRecipe& Recipe, const TWmfRecords& Records) {
  std::vector<std::uint8_t> Out;
  if (Recipe.Placeable) {
    const TPlaceableRecipe& P = *Recipe.Placeable;
    const std::uint16_t Words[10] = {static_cast<std::uint16_t>(P.Key),
                                     static_cast<std::uint16_t>(P.Key >> 16),
                                     0,
                                     static_cast<std::uint16_t>(P.Left),
                                     static_cast<std::uint16_t>(P.Top),
                                     static_cast<std::uint16_t>(P.Right),
                                     static_cast<std::uint16_t>(P.Bottom),
                                     P.Inch,
                                     0,
                                     0};
    std::uint16_t Checksum = 0;
    for (const std::uint16_t Word : Words) {
      PutU16(Out, Word);
      Checksum ^= Word;
    }
    PutU16(Out, P.Checksum.value_or(Checksum));
  }
  PutU16(Out, Recipe.Type);
  PutU16(Out, Recipe.HeaderWords);
  PutU16(Out, Recipe.Version);
  PutU32(Out, Recipe.SizeWords.value_or(static_cast<std::uint32_t>(9 + Records.Bytes().size() / 2)));
  PutU16(Out, Recipe.Objects);
  PutU32(Out, Records.MaxRecord());
  PutU16(Out, 0);
  Out.insert(Out.end(), Records.Bytes().begin(), Records.Bytes().end());
  return Out;
}

// ---------------------------------------------------------------------------
// EMF
// ---------------------------------------------------------------------------

// The records after the header. Each record is Type (32 bits), Size (32 bits,
// in bytes, the 8 of type and size included), then its parameters.
class TEmfRecords {
public:
  // Size overrides the stated size (the parameters are written as given).
  TEmfRecords& Raw(std::uint32_t Type, std::vector<std::uint8_t> Params,
                   std::optional<std::uint32_t> Size = {}) {
    PutU32(FBytes, Type);
    PutU32(FBytes, Size.value_or(static_cast<std::uint32_t>(8 + Params.size())));
    FBytes.insert(FBytes.end(), Params.begin(), Params.end());
    ++FCount;
    return *this;
  }
  TEmfRecords& Values(std::uint32_t Type, std::vector<std::int32_t> Params) {
    std::vector<std::uint8_t> Bytes;
    for (const std::int32_t Value : Params) PutU32(Bytes, static_cast<std::uint32_t>(Value));
    return Raw(Type, Bytes);
  }

  // nPalEntries, offPalEntries, nSizeLast.
  TEmfRecords& Eof() { return Values(14, {0, 16, 20}); }
  TEmfRecords& SaveDC() { return Values(33, {}); }
  TEmfRecords& RestoreDC(std::int32_t Which) { return Values(34, {Which}); }
  TEmfRecords& SetMapMode(std::int32_t Mode) { return Values(17, {Mode}); }
  TEmfRecords& SetBkMode(std::int32_t Mode) { return Values(18, {Mode}); }
  TEmfRecords& SetPolyFillMode(std::int32_t Mode) { return Values(19, {Mode}); }
  TEmfRecords& SetTextAlign(std::int32_t Align) { return Values(22, {Align}); }
  TEmfRecords& SetTextColor(TColor Color) { return Values(24, {Color}); }
  TEmfRecords& SetBkColor(TColor Color) { return Values(25, {Color}); }
  TEmfRecords& SetWindowExt(std::int32_t X, std::int32_t Y) { return Values(9, {X, Y}); }
  TEmfRecords& SetWindowOrg(std::int32_t X, std::int32_t Y) { return Values(10, {X, Y}); }
  TEmfRecords& SetViewportExt(std::int32_t X, std::int32_t Y) { return Values(11, {X, Y}); }
  TEmfRecords& SetViewportOrg(std::int32_t X, std::int32_t Y) { return Values(12, {X, Y}); }
  TEmfRecords& MoveTo(std::int32_t X, std::int32_t Y) { return Values(27, {X, Y}); }
  TEmfRecords& LineTo(std::int32_t X, std::int32_t Y) { return Values(54, {X, Y}); }
  TEmfRecords& Rectangle(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
    return Values(43, {L, T, R, B});
  }
  TEmfRecords& Ellipse(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
    return Values(42, {L, T, R, B});
  }
  TEmfRecords& RoundRect(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B,
                         std::int32_t CornerW, std::int32_t CornerH) {
    return Values(44, {L, T, R, B, CornerW, CornerH});
  }
  // Bounds (unused, zeros), Count, then 32-bit x, y pairs: types 2 PolyBezier,
  // 3 Polygon, 4 Polyline, 5 PolyBezierTo, 6 PolylineTo.
  TEmfRecords& Poly(std::uint32_t Type, const std::vector<TPoint32>& Points) {
    std::vector<std::int32_t> Params{0, 0, 0, 0, static_cast<std::int32_t>(Points.size())};
    for (const TPoint32& Point : Points) {
      Params.push_back(Point.X);
      Params.push_back(Point.Y);
    }
    return Values(Type, Params);
  }
  // The same with 16-bit points: types 85 PolyBezier16 ... 89 PolylineTo16.
  TEmfRecords& Poly16(std::uint32_t Type, const std::vector<TPoint16>& Points) {
    std::vector<std::uint8_t> Bytes(16, 0);
    PutU32(Bytes, static_cast<std::uint32_t>(Points.size()));
    for (const TPoint16& Point : Points) {
      PutU16(Bytes, static_cast<std::uint16_t>(Point.X));
      PutU16(Bytes, static_cast<std::uint16_t>(Point.Y));
    }
    while (Bytes.size() % 4 != 0) Bytes.push_back(0);
    return Raw(Type, Bytes);
  }
  // Bounds, NumberOfPolygons, Count (all points), the points of each, then
  // all points: types 7 PolyPolyline, 8 PolyPolygon. TotalOverride states
  // another Count than the points written.
  TEmfRecords& PolyPoly(std::uint32_t Type, const std::vector<std::vector<TPoint32>>& Polys,
                        std::optional<std::int32_t> TotalOverride = {}) {
    std::vector<std::int32_t> Params{0, 0, 0, 0, static_cast<std::int32_t>(Polys.size()), 0};
    std::int32_t Total = 0;
    for (const auto& Poly : Polys) {
      Params.push_back(static_cast<std::int32_t>(Poly.size()));
      Total += static_cast<std::int32_t>(Poly.size());
    }
    Params[5] = TotalOverride.value_or(Total);
    for (const auto& Poly : Polys) {
      for (const TPoint32& Point : Poly) {
        Params.push_back(Point.X);
        Params.push_back(Point.Y);
      }
    }
    return Values(Type, Params);
  }
  // ihPen, PenStyle, Width as a point (x used), COLORREF.
  TEmfRecords& CreatePen(std::uint32_t Index, std::uint32_t Style, std::int32_t Width,
                         TColor Color) {
    return Values(
        38, {static_cast<std::int32_t>(Index), static_cast<std::int32_t>(Style), Width, 0, Color});
  }
  // ihBrush, BrushStyle, COLORREF, BrushHatch.
  TEmfRecords& CreateBrush(std::uint32_t Index, std::uint32_t Style, TColor Color,
                           std::uint32_t Hatch = 0) {
    return Values(39, {static_cast<std::int32_t>(Index), static_cast<std::int32_t>(Style), Color,
                       static_cast<std::int32_t>(Hatch)});
  }
  // ihFont, then a LOGFONTW: Height, Width, Escapement, Orientation, Weight
  // (32 bits each); Italic, Underline, StrikeOut, CharSet, OutPrecision,
  // ClipPrecision, Quality, PitchAndFamily (bytes); 32 UTF-16 face characters.
  TEmfRecords& CreateFont(std::uint32_t Index, std::int32_t Height, std::int32_t Weight,
                          bool Italic, const std::u16string& Face) {
    std::vector<std::uint8_t> Bytes;
    for (const std::int32_t Value : {static_cast<std::int32_t>(Index), Height, 0, 0, 0, Weight}) {
      PutU32(Bytes, static_cast<std::uint32_t>(Value));
    }
    for (const std::uint8_t Byte :
         {std::uint8_t{Italic}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0},
          std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) {
      Bytes.push_back(Byte);
    }
    for (std::size_t At = 0; At < 32; ++At)
      PutU16(Bytes, At < Face.size() && At < 31 ? Face[At] : 0);
    return Raw(82, Bytes);
  }
  TEmfRecords& SelectObject(std::uint32_t Index) {
    return Values(37, {static_cast<std::int32_t>(Index)});
  }
  TEmfRecords& DeleteObject(std::uint32_t Index) {
    return Values(40, {static_cast<std::int32_t>(Index)});
  }
  // Bounds, iGraphicsMode (1), exScale, eyScale, then the EmrText: Reference,
  // nChars, offString (from the record's start), Options, Rectangle, offDx;
  // the UTF-16 string padded to 4 bytes; one advance per character.
  // StringOffset overrides offString.
  TEmfRecords& ExtTextOutW(std::int32_t X, std::int32_t Y, std::uint32_t Options,
                           TPoint32 RectTopLeft, TPoint32 RectBottomRight,
                           const std::u16string& Text,
                           std::optional<std::uint32_t> StringOffset = {}) {
    constexpr std::uint32_t FixedBytes = 76;
    const auto Chars = static_cast<std::uint32_t>(Text.size());
    const std::uint32_t StringBytes = (Chars * 2 + 3) / 4 * 4;
    std::vector<std::uint8_t> Bytes;
    for (const std::int32_t Value :
         {0, 0, 0, 0, 1, 0, 0, X, Y, static_cast<std::int32_t>(Chars),
          static_cast<std::int32_t>(StringOffset.value_or(FixedBytes)),
          static_cast<std::int32_t>(Options), RectTopLeft.X, RectTopLeft.Y, RectBottomRight.X,
          RectBottomRight.Y, static_cast<std::int32_t>(FixedBytes + StringBytes)}) {
      PutU32(Bytes, static_cast<std::uint32_t>(Value));
    }
    for (const char16_t Unit : Text) PutU16(Bytes, Unit);
    while ((Bytes.size() + 8) % 4 != 0) Bytes.push_back(0);
    for (std::size_t At = 0; At < Text.size(); ++At) PutU32(Bytes, 10);
    return Raw(84, Bytes);
  }

  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
  std::uint32_t Count() const { return FCount; }

private:
  std::vector<std::uint8_t> FBytes;
  std::uint32_t FCount = 0;
};

// The header record (type 1): Size, Bounds (device pixels, inclusive), Frame
// (0.01 mm, inclusive), Signature " EMF", Version 0x10000, Bytes (the whole
// file), Records (header and end included), Handles (object table places,
// place 0 included), Reserved, nDescription, offDescription, nPalEntries,
// Device (pixels), Millimeters; then zeros up to HeaderSize.
struct TEmfRecipe {
  std::int32_t Bounds[4] = {0, 0, 199, 99};
  std::int32_t Frame[4] = {0, 0, 5292, 2646};  // 200 x 100 pixels at 96 dpi
  std::uint32_t Signature = 0x464D4520;
  std::uint32_t HeaderSize = 88;
  std::optional<std::uint32_t> Bytes;
  std::optional<std::uint32_t> Records;
  std::uint16_t Handles = 1;
  std::int32_t Device[2] = {960, 960};  // with Millimeters: 96 dpi
  std::int32_t Millimeters[2] = {254, 254};
};

inline std::vector<std::uint8_t> WriteEmf(const TEmfRecipe& Recipe, const TEmfRecords& Records) {
  std::vector<std::uint8_t> Out;
  const auto Total = static_cast<std::uint32_t>(Recipe.HeaderSize + Records.Bytes().size());
  PutU32(Out, 1);
  PutU32(Out, Recipe.HeaderSize);
  for (const std::int32_t Side : Recipe.Bounds) PutU32(Out, static_cast<std::uint32_t>(Side));
  for (const std::int32_t Side : Recipe.Frame) PutU32(Out, static_cast<std::uint32_t>(Side));
  PutU32(Out, Recipe.Signature);
  PutU32(Out, 0x10000);
  PutU32(Out, Recipe.Bytes.value_or(Total));
  PutU32(Out, Recipe.Records.value_or(1 + Records.Count()));
  PutU16(Out, Recipe.Handles);
  PutU16(Out, 0);
  for (int Index = 0; Index < 3; ++Index) PutU32(Out, 0);
  for (const std::int32_t Value : Recipe.Device) PutU32(Out, static_cast<std::uint32_t>(Value));
  for (const std::int32_t Value : Recipe.Millimeters) PutU32(Out, static_cast<std::uint32_t>(Value));
  Out.resize(std::max<std::size_t>(Out.size(), Recipe.HeaderSize), 0);
  Out.insert(Out.end(), Records.Bytes().begin(), Records.Bytes().end());
  return Out;
}

// ---------------------------------------------------------------------------
// The sample: a 200 x 100 pixel picture, drawn the same way by all three
// files, in pixel coordinates:
//   a red rectangle with a black one-pixel outline, (10, 10)-(60, 50);
//   a blue ellipse without outline, (80, 10)-(140, 50);
//   a green polyline 3 pixels wide, (10, 70) (100, 90) (190, 70);
//   black text "Hi", 24 pixels high, top-left at (150, 55), no background.
// ---------------------------------------------------------------------------

inline constexpr int SampleWidth = 200;
inline constexpr int SampleHeight = 100;
inline constexpr TColor SampleRed = RGB(220, 0, 0);
inline constexpr TColor SampleBlue = RGB(0, 0, 200);
inline constexpr TColor SampleGreen = RGB(0, 160, 0);

// Placeable: logical units of twips (1440 per inch, 15 per pixel), the
// bounds give the size. Without it the window extent does, in pixels.
inline std::vector<std::uint8_t> SampleWmf(bool Placeable) {
  const std::int16_t U = Placeable ? 15 : 1;
  const auto S = [U](int Pixels) { return static_cast<std::int16_t>(Pixels * U); };
  TWmfRecords Records;
  Records.SetMapMode(8)
      .SetWindowOrg(0, 0)
      .SetWindowExt(S(SampleWidth), S(SampleHeight))
      .CreatePen(0, 0, clBlack)  // place 0
      .SelectObject(0)
      .CreateBrush(0, SampleRed)  // place 1
      .SelectObject(1)
      .Rectangle(S(10), S(10), S(60), S(50))
      .CreateBrush(0, SampleBlue)  // place 2
      .SelectObject(2)
      .DeleteObject(1)
      .CreatePen(5, 0, clBlack)  // PS_NULL into the freed place 1
      .SelectObject(1)
      .Ellipse(S(80), S(10), S(140), S(50))
      .CreatePen(0, S(3), SampleGreen)  // place 3
      .SelectObject(3)
      .Polyline({{S(10), S(70)}, {S(100), S(90)}, {S(190), S(70)}})
      .CreateFont(static_cast<std::int16_t>(-S(24)), 700, false, "DejaVu Sans")  // place 4
      .SelectObject(4)
      .SetTextColor(clBlack)
      .SetBkMode(1)  // TRANSPARENT
      .TextOut(S(150), S(55), "Hi")
      .Eof();
  TWmfRecipe Recipe;
  Recipe.Objects = 5;
  if (Placeable) {
    Recipe.Placeable = TPlaceableRecipe{};
    Recipe.Placeable->Right = S(SampleWidth);
    Recipe.Placeable->Bottom = S(SampleHeight);
  }
  return WriteWmf(Recipe, Records);
}

// Logical units of a tenth of a pixel: window extent 2000 x 1000 onto a
// viewport of 200 x 100 device pixels (the reference device is 96 dpi).
inline std::vector<std::uint8_t> SampleEmf() {
  const auto S = [](int Pixels) { return Pixels * 10; };
  TEmfRecords Records;
  Records.SetMapMode(8)
      .SetWindowOrg(0, 0)
      .SetWindowExt(S(SampleWidth), S(SampleHeight))
      .SetViewportOrg(0, 0)
      .SetViewportExt(SampleWidth, SampleHeight)
      .CreatePen(1, 0, 0, clBlack)
      .SelectObject(1)
      .CreateBrush(2, 0, SampleRed)
      .SelectObject(2)
      .Rectangle(S(10), S(10), S(60), S(50))
      .CreateBrush(3, 0, SampleBlue)
      .SelectObject(3)
      .SelectObject(0x80000008)  // the stock NULL_PEN
      .Ellipse(S(80), S(10), S(140), S(50))
      .CreatePen(4, 0, S(3), SampleGreen)
      .SelectObject(4)
      .Poly(4, {{S(10), S(70)}, {S(100), S(90)}, {S(190), S(70)}})
      .CreateFont(5, -S(24), 700, false, u"DejaVu Sans")
      .SelectObject(5)
      .SetTextColor(clBlack)
      .SetBkMode(1)
      .ExtTextOutW(S(150), S(55), 0, {0, 0}, {0, 0}, u"Hi")
      .Eof();
  TEmfRecipe Recipe;
  Recipe.Handles = 6;
  return WriteEmf(Recipe, Records);
}

}  // namespace MetafileWriter
