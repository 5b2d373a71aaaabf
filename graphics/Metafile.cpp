#include "graphics/Metafile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "graphics/ByteReader.h"
#include "graphics/Errors.h"
#include "graphics/FileBytes.h"

namespace {

[[noreturn]] void RaiseInvalid() { throw EInvalidGraphic(SInvalidMetafile); }
[[noreturn]] void RaiseTooShort() { throw EReadError(SReadError); }

// WMF record functions. The low byte numbers the record, the high byte is a
// hint at its size that nothing relies on.
enum : std::uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C,
  META_CREATEREGION = 0x06FF,
  META_EXTTEXTOUT = 0x0A32,
};

// EMF record types.
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_CREATEPALETTE = 49,
  EMR_LINETO = 54,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
};

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t EtoGlyphIndex = 0x0010;     // the text is glyph numbers, not characters
constexpr std::uint32_t EtoNoRect = 0x0100;         // EMF: the record holds no rectangle
constexpr std::size_t WmfRecordHeaderBytes = 6;     // size in words (4), function (2)
constexpr std::size_t EmfRecordHeaderBytes = 8;     // type (4), size in bytes (4)
constexpr std::size_t EmfHeaderBytes = 88;          // the header every EMF version has
constexpr std::size_t EmfSignatureOffset = 40;
constexpr int HundredthMmPerInch = 2540;
constexpr int PixelsPerInch = 96;
// The natural size of a WMF that states none: no placeable header and no
// window extent. Its coordinates are then taken as pixels.
constexpr int DefaultWmfSide = 512;

// A record's parameters. A record too short for what it states has a broken
// size, so every short read here makes the metafile invalid.
class TParams {
public:
  explicit TParams(std::span<const std::uint8_t> Bytes) noexcept : FReader(Bytes) {}

  std::size_t Remaining() const noexcept { return FReader.Remaining(); }

  std::uint8_t U8() {
    std::uint8_t Value;
    if (!FReader.ReadU8(Value)) RaiseInvalid();
    return Value;
  }
  std::uint16_t U16() {
    std::uint16_t Value;
    if (!FReader.ReadU16(Value)) RaiseInvalid();
    return Value;
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    std::uint32_t Value;
    if (!FReader.ReadU32(Value)) RaiseInvalid();
    return Value;
  }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  float Float() { return std::bit_cast<float>(U32()); }
  // A COLORREF: red, green, blue, then a byte that is not part of the colour.
  TColor Color() { return static_cast<TColor>(U32() & 0x00FFFFFF); }
  std::span<const std::uint8_t> Bytes(std::uint64_t Count) {
    std::span<const std::uint8_t> Span;
    if (!FReader.ReadSpan(Count, Span)) RaiseInvalid();
    return Span;
  }
  void Skip(std::uint64_t Count) {
    if (!FReader.Skip(Count)) RaiseInvalid();
  }
  // Count items of ItemBytes each must fit in what is left, before anything
  // is allocated for them.
  std::size_t CheckedCount(std::int64_t Count, std::size_t ItemBytes) const {
    if (Count < 0 || static_cast<std::uint64_t>(Count) > Remaining() / ItemBytes) RaiseInvalid();
    return static_cast<std::size_t>(Count);
  }

private:
  TByteReader FReader;
};

// Windows-1252, the code page WMF text is written in by far the most often.
// Only 0x80..0x9F differ from Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string TextFromAnsi(std::span<const std::uint8_t> Bytes, bool StopAtNul) {
  std::u16string Text;
  for (const std::uint8_t Byte : Bytes) {
    if (Byte == 0 && StopAtNul) break;
    Text.push_back(Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : char16_t{Byte});
  }
  return Text;
}

std::u16string TextFromUtf16(std::span<const std::uint8_t> Bytes, bool StopAtNul) {
  std::u16string Text;
  for (std::size_t At = 0; Bytes.size() - At >= 2; At += 2) {
    const auto Unit = static_cast<char16_t>(Bytes[At] | Bytes[At + 1] << 8);
    if (Unit == 0 && StopAtNul) break;
    Text.push_back(Unit);
  }
  return Text;
}

TMetaCreateObject OtherObject(std::uint32_t Index) { return {Index, TMetaOtherObject{}}; }

// Coordinates are 16 bits in WMF and in the EMF "16" records, else 32 bits.
enum class TWidth { Short, Long };

std::int32_t Coordinate(TParams& P, TWidth Width) {
  return Width == TWidth::Short ? std::int32_t{P.S16()} : P.S32();
}

TMetaPoint PointXY(TParams& P, TWidth Width) {
  const std::int32_t X = Coordinate(P, Width);
  const std::int32_t Y = Coordinate(P, Width);
  return {X, Y};
}

TMetaRect RectLTRB(TParams& P, TWidth Width) {
  TMetaRect Rect;
  Rect.Left = Coordinate(P, Width);
  Rect.Top = Coordinate(P, Width);
  Rect.Right = Coordinate(P, Width);
  Rect.Bottom = Coordinate(P, Width);
  return Rect;
}

std::vector<TMetaPoint> Points(TParams& P, std::uint64_t Count, TWidth Width) {
  const auto Wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(Count, INT64_MAX));
  std::vector<TMetaPoint> Result(P.CheckedCount(Wanted, Width == TWidth::Short ? 4 : 8));
  for (TMetaPoint& Point : Result) Point = PointXY(P, Width);
  return Result;
}

// --- WMF parameters: 16-bit words; points and rectangles often stored
// backwards (y before x, bottom-right before top-left). ---

TMetaPoint WmfPointYX(TParams& P) {
  const std::int16_t Y = P.S16();
  const std::int16_t X = P.S16();
  return {X, Y};
}

TMetaRect WmfRectBRTL(TParams& P) {
  TMetaRect Rect;
  Rect.Bottom = P.S16();
  Rect.Right = P.S16();
  Rect.Top = P.S16();
  Rect.Left = P.S16();
  return Rect;
}

std::vector<TMetaPoint> WmfCountedPoints(TParams& P) {
  const std::int16_t Count = P.S16();
  if (Count < 0) RaiseInvalid();
  return Points(P, static_cast<std::uint64_t>(Count), TWidth::Short);
}

TMetaPolyPoly WmfPolyPolygon(TParams& P) {
  TMetaPolyPoly Poly;
  Poly.Counts.resize(P.CheckedCount(P.U16(), 2));
  std::int64_t Total = 0;
  for (std::uint32_t& Count : Poly.Counts) Total += Count = P.U16();
  Poly.Points = Points(P, static_cast<std::uint64_t>(Total), TWidth::Short);
  return Poly;
}

TMetaText WmfTextOut(TParams& P) {
  TMetaText Text;
  const std::int16_t Length = P.S16();
  Text.Text = TextFromAnsi(P.Bytes(P.CheckedCount(Length, 1)), false);
  if (Length % 2 != 0) P.Skip(1);  // the string is padded to whole words
  Text.Reference = WmfPointYX(P);
  return Text;
}

std::optional<TMetaCommand> WmfExtTextOut(TParams& P) {
  TMetaText Text;
  Text.Reference = WmfPointYX(P);
  const std::int16_t Length = P.S16();
  Text.Options = P.U16();
  // The rectangle is there only when an option uses it.
  if (Text.Options & (Meta::ETO_OPAQUE | Meta::ETO_CLIPPED)) {
    Text.HasRect = true;
    Text.Rect = RectLTRB(P, TWidth::Short);
  }
  Text.Text = TextFromAnsi(P.Bytes(P.CheckedCount(Length, 1)), false);
  if (Text.Options & EtoGlyphIndex) return std::nullopt;
  return Text;
}

TMetaCreateObject WmfFont(TParams& P) {
  TMetaFont Font;
  Font.Height = P.S16();
  Font.Width = P.S16();
  Font.Escapement = P.S16();
  P.S16();  // orientation of each character: drawn along the escapement
  Font.Weight = P.S16();
  Font.Italic = P.U8() != 0;
  Font.Underline = P.U8() != 0;
  Font.StrikeOut = P.U8() != 0;
  Font.CharSet = P.U8();
  P.Skip(4);  // output and clip precision, quality, pitch and family
  // Writers often cut the face name short after its terminating zero.
  Font.Face = TextFromAnsi(P.Bytes(std::min<std::size_t>(P.Remaining(), 32)), true);
  return {LowestFreeIndex, Font};
}

std::optional<TMetaCommand> DecodeWmf(std::uint16_t Function,
                                      std::span<const std::uint8_t> Params) {
  using enum TMetaMappingField;
  TParams P(Params);
  switch (Function) {
    case META_SETMAPMODE: return TMetaSetMapMode{P.U16()};
    case META_SETBKMODE: return TMetaSetMode{TMetaModeField::BackgroundMode, P.U16()};
    case META_SETPOLYFILLMODE: return TMetaSetMode{TMetaModeField::PolyFillMode, P.U16()};
    case META_SETTEXTALIGN: return TMetaSetMode{TMetaModeField::TextAlign, P.U16()};
    case META_SETBKCOLOR: return TMetaSetColor{TMetaColorField::Background, P.Color()};
    case META_SETTEXTCOLOR: return TMetaSetColor{TMetaColorField::Text, P.Color()};
    case META_SETWINDOWORG: return TMetaSetMapping{WindowOrg, WmfPointYX(P)};
    case META_SETWINDOWEXT: return TMetaSetMapping{WindowExt, WmfPointYX(P)};
    case META_SETVIEWPORTORG: return TMetaSetMapping{ViewportOrg, WmfPointYX(P)};
    case META_SETVIEWPORTEXT: return TMetaSetMapping{ViewportExt, WmfPointYX(P)};
    case META_OFFSETWINDOWORG: return TMetaOffsetOrigin{false, WmfPointYX(P)};
    case META_OFFSETVIEWPORTORG: return TMetaOffsetOrigin{true, WmfPointYX(P)};
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
      TMetaScaleExtent Scale;
      Scale.Viewport = Function == META_SCALEVIEWPORTEXT;
      Scale.YDenom = P.S16();
      Scale.YNum = P.S16();
      Scale.XDenom = P.S16();
      Scale.XNum = P.S16();
      return Scale;
    }
    case META_SAVEDC: return TMetaSaveDC{};
    case META_RESTOREDC: return TMetaRestoreDC{P.S16()};
    case META_MOVETO: return TMetaMoveTo{WmfPointYX(P)};
    case META_LINETO: return TMetaLineTo{WmfPointYX(P)};
    case META_RECTANGLE: return TMetaShape{TMetaShapeKind::Rectangle, WmfRectBRTL(P), {}};
    case META_ELLIPSE: return TMetaShape{TMetaShapeKind::Ellipse, WmfRectBRTL(P), {}};
    case META_ROUNDRECT: {
      const std::int16_t CornerHeight = P.S16();
      const std::int16_t CornerWidth = P.S16();
      return TMetaShape{TMetaShapeKind::RoundRect, WmfRectBRTL(P), {CornerWidth, CornerHeight}};
    }
    case META_SETPIXEL: {
      const TColor Color = P.Color();
      return TMetaSetPixel{WmfPointYX(P), Color};
    }
    case META_POLYGON: return TMetaPoly{TMetaPolyKind::Polygon, WmfCountedPoints(P)};
    case META_POLYLINE: return TMetaPoly{TMetaPolyKind::Polyline, WmfCountedPoints(P)};
    case META_POLYPOLYGON: return WmfPolyPolygon(P);
    case META_TEXTOUT: return WmfTextOut(P);
    case META_EXTTEXTOUT: return WmfExtTextOut(P);
    case META_SELECTOBJECT: return TMetaSelectObject{P.U16()};
    case META_DELETEOBJECT: return TMetaDeleteObject{P.U16()};
    case META_CREATEPENINDIRECT: {
      TMetaPen Pen;
      Pen.Style = P.U16();
      Pen.Width = P.S16();
      P.S16();  // the height of the pen is not used
      Pen.Color = P.Color();
      return TMetaCreateObject{LowestFreeIndex, Pen};
    }
    case META_CREATEBRUSHINDIRECT: {
      TMetaBrush Brush;
      Brush.Style = P.U16();
      Brush.Color = P.Color();
      Brush.Hatch = P.U16();
      return TMetaCreateObject{LowestFreeIndex, Brush};
    }
    case META_CREATEFONTINDIRECT: return WmfFont(P);
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEREGION: return OtherObject(LowestFreeIndex);
    default: return std::nullopt;
  }
}

// --- EMF parameters: 32-bit values, plus 16-bit points in the "16"
// variants. ---

TMetaPoint EmfPoint(TParams& P) { return PointXY(P, TWidth::Long); }
TMetaRect EmfRect(TParams& P) { return RectLTRB(P, TWidth::Long); }

TMetaPoly EmfPoly(TParams& P, TMetaPolyKind Kind, TWidth Width) {
  P.Skip(16);  // the bounds, which drawing does not need
  const std::uint32_t Count = P.U32();
  return {Kind, Points(P, Count, Width)};
}

TMetaPolyPoly EmfPolyPoly(TParams& P, bool Closed, TWidth Width) {
  P.Skip(16);  // the bounds
  TMetaPolyPoly Poly;
  Poly.Closed = Closed;
  const std::uint32_t Polys = P.U32();
  const std::uint32_t Total = P.U32();
  Poly.Counts.resize(P.CheckedCount(Polys, 4));
  std::uint64_t Sum = 0;
  for (std::uint32_t& Count : Poly.Counts) Sum += Count = P.U32();
  if (Sum != Total) RaiseInvalid();
  Poly.Points = Points(P, Total, Width);
  return Poly;
}

std::optional<TMetaCommand> EmfWorldTransform(TParams& P, bool WithMode) {
  TMetaWorldTransform Transform;
  for (float& Element : Transform.Matrix) Element = P.Float();
  if (WithMode) Transform.Mode = P.U32();
  // A matrix of infinities or NaNs draws nothing sensible: leave it out.
  for (const float Element : Transform.Matrix) {
    if (!std::isfinite(Element)) return std::nullopt;
  }
  return Transform;
}

// The string lies where offString says, counted from the record's start.
std::optional<TMetaCommand> EmfExtTextOut(TParams& P, std::span<const std::uint8_t> Record,
                                          bool Wide) {
  P.Skip(16 + 12);  // the bounds; the graphics mode and its two scales
  TMetaText Text;
  Text.Reference = EmfPoint(P);
  const std::uint32_t Chars = P.U32();
  const std::uint32_t StringOffset = P.U32();
  Text.Options = P.U32();
  if (!(Text.Options & EtoNoRect)) {
    Text.Rect = EmfRect(P);
    Text.HasRect = (Text.Options & (Meta::ETO_OPAQUE | Meta::ETO_CLIPPED)) != 0;
  }
  const std::uint64_t CharBytes = Wide ? 2 : 1;
  if (StringOffset > Record.size() || Chars > (Record.size() - StringOffset) / CharBytes) {
    RaiseInvalid();
  }
  const auto String = Record.subspan(StringOffset, static_cast<std::size_t>(Chars * CharBytes));
  Text.Text = Wide ? TextFromUtf16(String, false) : TextFromAnsi(String, false);
  if (Text.Options & EtoGlyphIndex) return std::nullopt;
  return Text;
}

TMetaCreateObject EmfFont(TParams& P) {
  const std::uint32_t Index = P.U32();
  TMetaFont Font;
  Font.Height = P.S32();
  Font.Width = P.S32();
  Font.Escapement = P.S32();
  P.S32();  // orientation of each character
  Font.Weight = P.S32();
  Font.Italic = P.U8() != 0;
  Font.Underline = P.U8() != 0;
  Font.StrikeOut = P.U8() != 0;
  Font.CharSet = P.U8();
  P.Skip(4);  // output and clip precision, quality, pitch and family
  Font.Face = TextFromUtf16(P.Bytes(64), true);
  return {Index, Font};
}

TMetaCreateObject EmfExtCreatePen(TParams& P) {
  const std::uint32_t Index = P.U32();
  P.Skip(16);  // a pattern bitmap's offsets and sizes: pattern pens draw solid
  TMetaPen Pen;
  Pen.Style = P.U32();
  Pen.Width = static_cast<std::int32_t>(std::min<std::uint32_t>(P.U32(), INT32_MAX));
  const std::uint32_t BrushStyle = P.U32();
  Pen.Color = P.Color();
  if (BrushStyle == Meta::BS_NULL) Pen.Style = (Pen.Style & ~Meta::PS_STYLE_MASK) | Meta::PS_NULL;
  return {Index, Pen};
}

std::optional<TMetaCommand> DecodeEmf(std::uint32_t Type, std::span<const std::uint8_t> Record) {
  using enum TMetaMappingField;
  using enum TMetaPolyKind;
  TParams P(Record.subspan(EmfRecordHeaderBytes));
  switch (Type) {
    case EMR_POLYBEZIER: return EmfPoly(P, PolyBezier, TWidth::Long);
    case EMR_POLYGON: return EmfPoly(P, Polygon, TWidth::Long);
    case EMR_POLYLINE: return EmfPoly(P, Polyline, TWidth::Long);
    case EMR_POLYBEZIERTO: return EmfPoly(P, PolyBezierTo, TWidth::Long);
    case EMR_POLYLINETO: return EmfPoly(P, PolylineTo, TWidth::Long);
    case EMR_POLYBEZIER16: return EmfPoly(P, PolyBezier, TWidth::Short);
    case EMR_POLYGON16: return EmfPoly(P, Polygon, TWidth::Short);
    case EMR_POLYLINE16: return EmfPoly(P, Polyline, TWidth::Short);
    case EMR_POLYBEZIERTO16: return EmfPoly(P, PolyBezierTo, TWidth::Short);
    case EMR_POLYLINETO16: return EmfPoly(P, PolylineTo, TWidth::Short);
    case EMR_POLYPOLYLINE: return EmfPolyPoly(P, false, TWidth::Long);
    case EMR_POLYPOLYGON: return EmfPolyPoly(P, true, TWidth::Long);
    case EMR_POLYPOLYLINE16: return EmfPolyPoly(P, false, TWidth::Short);
    case EMR_POLYPOLYGON16: return EmfPolyPoly(P, true, TWidth::Short);
    case EMR_SETWINDOWEXTEX: return TMetaSetMapping{WindowExt, EmfPoint(P)};
    case EMR_SETWINDOWORGEX: return TMetaSetMapping{WindowOrg, EmfPoint(P)};
    case EMR_SETVIEWPORTEXTEX: return TMetaSetMapping{ViewportExt, EmfPoint(P)};
    case EMR_SETVIEWPORTORGEX: return TMetaSetMapping{ViewportOrg, EmfPoint(P)};
    case EMR_SETPIXELV: {
      const TMetaPoint Point = EmfPoint(P);
      return TMetaSetPixel{Point, P.Color()};
    }
    case EMR_SETMAPMODE: return TMetaSetMapMode{static_cast<int>(P.S32())};
    case EMR_SETBKMODE: return TMetaSetMode{TMetaModeField::BackgroundMode, P.U32()};
    case EMR_SETPOLYFILLMODE: return TMetaSetMode{TMetaModeField::PolyFillMode, P.U32()};
    case EMR_SETTEXTALIGN: return TMetaSetMode{TMetaModeField::TextAlign, P.U32()};
    case EMR_SETTEXTCOLOR: return TMetaSetColor{TMetaColorField::Text, P.Color()};
    case EMR_SETBKCOLOR: return TMetaSetColor{TMetaColorField::Background, P.Color()};
    case EMR_MOVETOEX: return TMetaMoveTo{EmfPoint(P)};
    case EMR_LINETO: return TMetaLineTo{EmfPoint(P)};
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      TMetaScaleExtent Scale;
      Scale.Viewport = Type == EMR_SCALEVIEWPORTEXTEX;
      Scale.XNum = P.S32();
      Scale.XDenom = P.S32();
      Scale.YNum = P.S32();
      Scale.YDenom = P.S32();
      return Scale;
    }
    case EMR_SAVEDC: return TMetaSaveDC{};
    case EMR_RESTOREDC: return TMetaRestoreDC{P.S32()};
    case EMR_SETWORLDTRANSFORM: return EmfWorldTransform(P, false);
    case EMR_MODIFYWORLDTRANSFORM: return EmfWorldTransform(P, true);
    case EMR_SELECTOBJECT: return TMetaSelectObject{P.U32()};
    case EMR_DELETEOBJECT: return TMetaDeleteObject{P.U32()};
    case EMR_CREATEPEN: {
      const std::uint32_t Index = P.U32();
      TMetaPen Pen;
      Pen.Style = P.U32();
      Pen.Width = P.S32();
      P.S32();  // the height of the pen is not used
      Pen.Color = P.Color();
      return TMetaCreateObject{Index, Pen};
    }
    case EMR_EXTCREATEPEN: return EmfExtCreatePen(P);
    case EMR_CREATEBRUSHINDIRECT: {
      const std::uint32_t Index = P.U32();
      TMetaBrush Brush;
      Brush.Style = P.U32();
      Brush.Color = P.Color();
      Brush.Hatch = P.U32();
      return TMetaCreateObject{Index, Brush};
    }
    case EMR_CREATEPALETTE:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: return OtherObject(P.U32());
    case EMR_EXTCREATEFONTINDIRECTW: return EmfFont(P);
    case EMR_RECTANGLE: return TMetaShape{TMetaShapeKind::Rectangle, EmfRect(P), {}};
    case EMR_ELLIPSE: return TMetaShape{TMetaShapeKind::Ellipse, EmfRect(P), {}};
    case EMR_ROUNDRECT: {
      const TMetaRect Box = EmfRect(P);
      return TMetaShape{TMetaShapeKind::RoundRect, Box, EmfPoint(P)};
    }
    case EMR_EXTTEXTOUTA: return EmfExtTextOut(P, Record, false);
    case EMR_EXTTEXTOUTW: return EmfExtTextOut(P, Record, true);
    default: return std::nullopt;
  }
}

// A stated size beyond the cap is shrunk to fit, keeping its proportions.
void FitNaturalSize(std::int64_t& Width, std::int64_t& Height) {
  const std::int64_t Longest = std::max(Width, Height);
  if (Longest <= MaxMetafileSide) return;
  const auto Shrink = [Longest](std::int64_t Side) {
    return Side == 0 ? 0
                     : std::max<std::int64_t>(1, (Side * MaxMetafileSide + Longest / 2) / Longest);
  };
  Width = Shrink(Width);
  Height = Shrink(Height);
}

std::int64_t RoundedDivide(std::int64_t Value, std::int64_t Divisor) {
  return (Value + Divisor / 2) / Divisor;
}

// The placeable header, 22 bytes:
//   0 Key 0x9AC6CDD7 (4)   4 HWmf (2)   6 BoundingBox left, top, right, bottom (4 x 2)
//  14 Inch: logical units per inch (2)   16 Reserved (4)
//  20 Checksum: the exclusive or of the ten words before it (2)
struct TPlaceable {
  TMetaRect Bounds;
  std::uint16_t Inch = 0;
};

// The standard WMF header, 18 bytes:
//   0 Type: 1 memory, 2 disk (2)   2 HeaderSize in words, 9 (2)   4 Version (2)
//   6 Size of the file in words (4)   10 NumberOfObjects (2)   12 MaxRecord (4)
//  16 NumberOfMembers, unused (2)
struct TWmfHeader {
  std::uint16_t Objects = 0;
};

// The EMF header record, 88 bytes at least:
//   0 Type 1 (4)   4 Size (4)   8 Bounds in device units, inclusive (16)
//  24 Frame in 0.01 mm, inclusive (16)   40 Signature " EMF" (4)   44 Version (4)
//  48 Bytes of the whole metafile (4)   52 Records, header and end included (4)
//  56 Handles: places in the object table (2)   58 Reserved (2)
//  60 nDescription, offDescription, nPalEntries (12)
//  72 Device size in pixels (8)   80 Device size in millimetres (8)
struct TEmfHeader {
  std::uint32_t Size = 0;
  TMetaRect Bounds;
  TMetaRect Frame;
  std::uint32_t Bytes = 0;
  std::uint32_t Records = 0;
  std::uint16_t Handles = 0;
  TMetaPoint DevicePixels;
  TMetaPoint DeviceMillimetres;
};

// --- Reading: the headers, then a walk over the records that keeps where
// each drawn one starts, then the picture's size from what the walk kept. ---

TPlaceable ReadPlaceable(TByteReader& Reader) {
  std::uint16_t Words[11];
  std::uint16_t Checksum = 0;
  for (int Index = 0; Index < 11; ++Index) {
    if (!Reader.ReadU16(Words[Index])) RaiseTooShort();
    if (Index < 10) Checksum ^= Words[Index];
  }
  if (Checksum != Words[10]) RaiseInvalid();
  TPlaceable Placeable;
  Placeable.Bounds = {static_cast<std::int16_t>(Words[3]), static_cast<std::int16_t>(Words[4]),
                      static_cast<std::int16_t>(Words[5]), static_cast<std::int16_t>(Words[6])};
  Placeable.Inch = Words[7];
  if (Placeable.Inch == 0) RaiseInvalid();
  return Placeable;
}

// Each field is checked as soon as it is read, so that a file too short to
// hold a header is told apart from one that holds no header at all.
TWmfHeader ReadWmfHeader(TByteReader& Reader) {
  std::uint16_t Type = 0;
  std::uint16_t HeaderWords = 0;
  if (!Reader.ReadU16(Type)) RaiseTooShort();
  if (Type != 1 && Type != 2) RaiseInvalid();
  if (!Reader.ReadU16(HeaderWords)) RaiseTooShort();
  if (HeaderWords != 9) RaiseInvalid();
  TWmfHeader Header;
  std::uint16_t Version = 0;
  std::uint32_t Ignored = 0;
  if (!Reader.ReadU16(Version) || !Reader.ReadU32(Ignored) || !Reader.ReadU16(Header.Objects) ||
      !Reader.ReadU32(Ignored) || !Reader.ReadU16(Version)) {
    RaiseTooShort();
  }
  return Header;
}

TEmfHeader ReadEmfHeader(std::span<const std::uint8_t> Bytes) {
  TByteReader Reader(Bytes);
  std::uint32_t Signature = 0;
  if (!Reader.Skip(EmfSignatureOffset) || !Reader.ReadU32(Signature)) RaiseTooShort();
  if (Signature != EmfSignature) RaiseInvalid();
  if (Bytes.size() < EmfHeaderBytes) RaiseTooShort();

  // All 88 bytes are there: the fields are read through a checking reader
  // only for its convenience.
  TParams P(Bytes);
  TEmfHeader Header;
  P.U32();  // the type, EMR_HEADER
  Header.Size = P.U32();
  Header.Bounds = EmfRect(P);
  Header.Frame = EmfRect(P);
  P.Skip(8);  // signature, version
  Header.Bytes = P.U32();
  Header.Records = P.U32();
  Header.Handles = P.U16();
  P.Skip(2 + 12);  // reserved; description and palette
  Header.DevicePixels = EmfPoint(P);
  Header.DeviceMillimetres = EmfPoint(P);

  if (Header.Size < EmfHeaderBytes || Header.Size % 4 != 0 || Header.Bytes < Header.Size ||
      Header.Bytes > Bytes.size()) {
    RaiseInvalid();
  }
  return Header;
}

// From the reader's position through the end record: the offsets of the
// records that decode to a command. The reader is left past the end record.
// Every record takes at least 6 bytes, so the walk ends within the file.
std::vector<std::uint32_t> WalkWmfRecords(TByteReader& Reader) {
  std::vector<std::uint32_t> Offsets;
  for (;;) {
    const std::size_t Start = Reader.Position();
    std::uint32_t SizeWords = 0;
    std::uint16_t Function = 0;
    std::span<const std::uint8_t> Params;
    if (!Reader.ReadU32(SizeWords) || !Reader.ReadU16(Function)) RaiseInvalid();
    if (SizeWords < WmfRecordHeaderBytes / 2 ||
        !Reader.ReadSpan((std::uint64_t{SizeWords} - 3) * 2, Params)) {
      RaiseInvalid();
    }
    if (Function == META_EOF) return Offsets;
    if (DecodeWmf(Function, Params)) Offsets.push_back(static_cast<std::uint32_t>(Start));
  }
}

// The records after the header through the end record, whose number the
// header states: the offsets of those that decode to a command. The reader
// is left past the end record. Every record takes at least 8 bytes, so the
// walk ends within the file.
std::vector<std::uint32_t> WalkEmfRecords(TByteReader& Reader, std::span<const std::uint8_t> Bytes,
                                          std::uint32_t StatedRecords) {
  std::vector<std::uint32_t> Offsets;
  std::uint64_t Records = 0;
  for (;;) {
    const std::size_t Start = Reader.Position();
    std::uint32_t Type = 0;
    std::uint32_t Size = 0;
    if (!Reader.ReadU32(Type) || !Reader.ReadU32(Size)) RaiseInvalid();
    if (Size < EmfRecordHeaderBytes || Size % 4 != 0 || !Reader.Skip(Size - EmfRecordHeaderBytes)) {
      RaiseInvalid();
    }
    ++Records;
    if (Type == EMR_EOF) break;
    if (Start != 0 && DecodeEmf(Type, Bytes.subspan(Start, Size))) {
      Offsets.push_back(static_cast<std::uint32_t>(Start));
    }
  }
  if (Records != StatedRecords) RaiseInvalid();
  return Offsets;
}

// The command of the record at Offset, which the walk kept.
TMetaCommand DecodeCommand(const TMetafileLayout& Layout, std::uint32_t Offset) {
  const std::span<const std::uint8_t> Bytes(Layout.Bytes);
  TByteReader Reader(Bytes.subspan(Offset));
  if (Layout.Kind == TMetafileKind::Wmf) {
    std::uint32_t SizeWords = 0;
    std::uint16_t Function = 0;
    std::span<const std::uint8_t> Params;
    if (!Reader.ReadU32(SizeWords) || !Reader.ReadU16(Function) ||
        !Reader.ReadSpan((std::uint64_t{SizeWords} - 3) * 2, Params)) {
      RaiseInvalid();
    }
    return DecodeWmf(Function, Params).value();
  }
  std::uint32_t Type = 0;
  std::uint32_t Size = 0;
  if (!Reader.ReadU32(Type) || !Reader.ReadU32(Size) || Size > Bytes.size() - Offset) {
    RaiseInvalid();
  }
  return DecodeEmf(Type, Bytes.subspan(Offset, Size)).value();
}

// The first window origin and extent among the kept commands.
struct TWmfWindow {
  std::optional<TMetaPoint> Org;
  std::optional<TMetaPoint> Ext;
};

TWmfWindow FirstWindow(const TMetafileLayout& Layout) {
  TWmfWindow Window;
  for (const std::uint32_t Offset : Layout.CommandOffsets) {
    const TMetaCommand Command = DecodeCommand(Layout, Offset);
    const auto* Mapping = std::get_if<TMetaSetMapping>(&Command);
    if (!Mapping) continue;
    if (Mapping->Field == TMetaMappingField::WindowOrg && !Window.Org) Window.Org = Mapping->Value;
    if (Mapping->Field == TMetaMappingField::WindowExt && !Window.Ext) Window.Ext = Mapping->Value;
    if (Window.Org && Window.Ext) break;
  }
  return Window;
}

// The logical window that fills the picture, and the picture's size: from the
// placeable header, else from the first window the records set.
void SizeWmf(TMetafileLayout& Layout, const std::optional<TPlaceable>& Placeable,
             const TWmfHeader& Header) {
  TMetaPlayback& Playback = Layout.Playback;
  std::int64_t Width = DefaultWmfSide;
  std::int64_t Height = DefaultWmfSide;
  Playback.WindowExt = {DefaultWmfSide, DefaultWmfSide};
  if (Placeable) {
    const TMetaRect& Bounds = Placeable->Bounds;
    Playback.WindowOrg = {Bounds.Left, Bounds.Top};
    Playback.WindowExt = {Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top};
    Width = RoundedDivide(std::abs(std::int64_t{Playback.WindowExt.X}) * PixelsPerInch,
                          Placeable->Inch);
    Height = RoundedDivide(std::abs(std::int64_t{Playback.WindowExt.Y}) * PixelsPerInch,
                           Placeable->Inch);
  } else if (const TWmfWindow Window = FirstWindow(Layout); Window.Ext) {
    Playback.WindowOrg = Window.Org.value_or(TMetaPoint{});
    Playback.WindowExt = *Window.Ext;
    Width = std::abs(std::int64_t{Window.Ext->X});
    Height = std::abs(std::int64_t{Window.Ext->Y});
  }
  const std::int64_t StatedWidth = Width;
  FitNaturalSize(Width, Height);
  Layout.Width = static_cast<int>(Width);
  Layout.Height = static_cast<int>(Height);
  // The picture's device is its own pixels, shrunk with it when it was too large.
  const double Shrink = StatedWidth > 0 ? static_cast<double>(Width) / StatedWidth : 1.0;
  Playback.DevicePerMmX = Playback.DevicePerMmY = PixelsPerInch / 25.4 * Shrink;
  Playback.FrameWidth = static_cast<double>(Width);
  Playback.FrameHeight = static_cast<double>(Height);
  Playback.MapMode = Meta::MM_ANISOTROPIC;
  Playback.ViewportExt = {Layout.Width, Layout.Height};
  Playback.ObjectCount = Header.Objects;
}

// The frame in 0.01 mm gives the size at 96 dpi and, through the reference
// device, the part of the device the picture shows. Without a frame the
// bounds in device pixels serve for both.
void SizeEmf(TMetafileLayout& Layout, const TEmfHeader& Header) {
  TMetaPlayback& Playback = Layout.Playback;
  const auto PerMm = [](std::int32_t Pixels, std::int32_t Millimetres) {
    return Pixels > 0 && Millimetres > 0 ? static_cast<double>(Pixels) / Millimetres
                                         : PixelsPerInch / 25.4;
  };
  Playback.DevicePerMmX = PerMm(Header.DevicePixels.X, Header.DeviceMillimetres.X);
  Playback.DevicePerMmY = PerMm(Header.DevicePixels.Y, Header.DeviceMillimetres.Y);
  const TMetaRect& Frame = Header.Frame;
  const TMetaRect& Bounds = Header.Bounds;
  const std::int64_t FrameWidth = std::int64_t{Frame.Right} - Frame.Left;
  const std::int64_t FrameHeight = std::int64_t{Frame.Bottom} - Frame.Top;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  if (FrameWidth > 0 && FrameHeight > 0) {
    Width = RoundedDivide(FrameWidth * PixelsPerInch, HundredthMmPerInch);
    Height = RoundedDivide(FrameHeight * PixelsPerInch, HundredthMmPerInch);
    Playback.FrameLeft = Frame.Left * Playback.DevicePerMmX / 100;
    Playback.FrameTop = Frame.Top * Playback.DevicePerMmY / 100;
    Playback.FrameWidth = static_cast<double>(FrameWidth) * Playback.DevicePerMmX / 100;
    Playback.FrameHeight = static_cast<double>(FrameHeight) * Playback.DevicePerMmY / 100;
  } else if (Bounds.Right >= Bounds.Left && Bounds.Bottom >= Bounds.Top) {
    Width = std::int64_t{Bounds.Right} - Bounds.Left + 1;
    Height = std::int64_t{Bounds.Bottom} - Bounds.Top + 1;
    Playback.FrameLeft = Bounds.Left;
    Playback.FrameTop = Bounds.Top;
    Playback.FrameWidth = static_cast<double>(Width);
    Playback.FrameHeight = static_cast<double>(Height);
  }
  FitNaturalSize(Width, Height);
  Layout.Width = static_cast<int>(Width);
  Layout.Height = static_cast<int>(Height);
  Playback.ObjectCount = Header.Handles;
}

// The file's bytes up to where the walk ended: the rest is never looked at.
std::vector<std::uint8_t> KeptBytes(std::span<const std::uint8_t> Bytes,
                                    const TByteReader& Reader) {
  return {Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Reader.Position())};
}

TMetafileLayout ReadWmf(std::span<const std::uint8_t> Bytes, bool IsPlaceable) {
  TByteReader Reader(Bytes);
  std::optional<TPlaceable> Placeable;
  if (IsPlaceable) Placeable = ReadPlaceable(Reader);
  const TWmfHeader Header = ReadWmfHeader(Reader);
  TMetafileLayout Layout;
  Layout.Kind = TMetafileKind::Wmf;
  Layout.CommandOffsets = WalkWmfRecords(Reader);
  Layout.Bytes = KeptBytes(Bytes, Reader);
  SizeWmf(Layout, Placeable, Header);
  return Layout;
}

TMetafileLayout ReadEmf(std::span<const std::uint8_t> Bytes) {
  const TEmfHeader Header = ReadEmfHeader(Bytes);
  TByteReader Reader(Bytes.first(Header.Bytes));
  TMetafileLayout Layout;
  Layout.Kind = TMetafileKind::Emf;
  Layout.CommandOffsets = WalkEmfRecords(Reader, Bytes, Header.Records);
  Layout.Bytes = KeptBytes(Bytes, Reader);
  SizeEmf(Layout, Header);
  return Layout;
}

TMetafileLayout ReadMetafile(std::span<const std::uint8_t> Bytes) {
  // Every header starts with four bytes that tell the kinds apart.
  std::uint32_t First = 0;
  if (TByteReader Peek(Bytes); !Peek.ReadU32(First)) RaiseTooShort();
  return First == EMR_HEADER ? ReadEmf(Bytes) : ReadWmf(Bytes, First == PlaceableKey);
}

}  // namespace

void TMetafile::LoadFromBytes(std::span<const std::uint8_t> Bytes) {
  // Bytes past the largest file a loader reads are never looked at; this also
  // keeps every offset within 32 bits.
  FLayout = ReadMetafile(Bytes.first(std::min<std::size_t>(Bytes.size(), MaxFileBytes)));
}

TMetaCommand TMetafile::Command(std::size_t Index) const {
  return DecodeCommand(FLayout, FLayout.CommandOffsets.at(Index));
}
