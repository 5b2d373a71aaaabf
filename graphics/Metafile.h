#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/TColor.h"

// A Windows metafile (WMF, with or without the 22-byte placeable header) or an
// enhanced metafile (EMF): a list of drawing commands, decoded here and played
// by the window system. Only the commands below are kept; every other record
// is checked for its size and then skipped.

struct TMetaPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TMetaPoint&, const TMetaPoint&) = default;
};

struct TMetaRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TMetaRect&, const TMetaRect&) = default;
};

// The values both formats share (the system's own numbering).
namespace Meta {
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

inline constexpr std::uint32_t TRANSPARENT = 1;
inline constexpr std::uint32_t OPAQUE = 2;
inline constexpr std::uint32_t ALTERNATE = 1;
inline constexpr std::uint32_t WINDING = 2;

inline constexpr std::uint32_t TA_UPDATECP = 0x0001;
inline constexpr std::uint32_t TA_RIGHT = 0x0002;
inline constexpr std::uint32_t TA_CENTER = 0x0006;
inline constexpr std::uint32_t TA_HORIZONTAL = 0x0006;  // the bits that hold left, right, centre
inline constexpr std::uint32_t TA_BOTTOM = 0x0008;
inline constexpr std::uint32_t TA_BASELINE = 0x0018;
inline constexpr std::uint32_t TA_VERTICAL = 0x0018;  // the bits that hold top, bottom, baseline

inline constexpr std::uint32_t ETO_OPAQUE = 0x0002;
inline constexpr std::uint32_t ETO_CLIPPED = 0x0004;

inline constexpr std::uint32_t PS_SOLID = 0;
inline constexpr std::uint32_t PS_DASH = 1;
inline constexpr std::uint32_t PS_DOT = 2;
inline constexpr std::uint32_t PS_DASHDOT = 3;
inline constexpr std::uint32_t PS_DASHDOTDOT = 4;
inline constexpr std::uint32_t PS_NULL = 5;
inline constexpr std::uint32_t PS_STYLE_MASK = 0x000F;
inline constexpr std::uint32_t PS_ENDCAP_SQUARE = 0x0100;
inline constexpr std::uint32_t PS_ENDCAP_FLAT = 0x0200;
inline constexpr std::uint32_t PS_ENDCAP_MASK = 0x0F00;
inline constexpr std::uint32_t PS_JOIN_BEVEL = 0x1000;
inline constexpr std::uint32_t PS_JOIN_MITER = 0x2000;
inline constexpr std::uint32_t PS_JOIN_MASK = 0xF000;

inline constexpr std::uint32_t BS_SOLID = 0;
inline constexpr std::uint32_t BS_NULL = 1;
inline constexpr std::uint32_t BS_HATCHED = 2;
inline constexpr std::uint32_t HS_HORIZONTAL = 0;
inline constexpr std::uint32_t HS_VERTICAL = 1;
inline constexpr std::uint32_t HS_FDIAGONAL = 2;
inline constexpr std::uint32_t HS_BDIAGONAL = 3;
inline constexpr std::uint32_t HS_CROSS = 4;
inline constexpr std::uint32_t HS_DIAGCROSS = 5;

// EMF names its stock objects by an index with the top bit set.
inline constexpr std::uint32_t STOCK_OBJECT = 0x80000000;
inline constexpr std::uint32_t WHITE_BRUSH = 0;
inline constexpr std::uint32_t LTGRAY_BRUSH = 1;
inline constexpr std::uint32_t GRAY_BRUSH = 2;
inline constexpr std::uint32_t DKGRAY_BRUSH = 3;
inline constexpr std::uint32_t BLACK_BRUSH = 4;
inline constexpr std::uint32_t NULL_BRUSH = 5;
inline constexpr std::uint32_t WHITE_PEN = 6;
inline constexpr std::uint32_t BLACK_PEN = 7;
inline constexpr std::uint32_t NULL_PEN = 8;
inline constexpr std::uint32_t DC_BRUSH = 0x12;
inline constexpr std::uint32_t DC_PEN = 0x13;

// MWT_* of a world-transform command.
inline constexpr std::uint32_t MWT_IDENTITY = 1;
inline constexpr std::uint32_t MWT_LEFTMULTIPLY = 2;
inline constexpr std::uint32_t MWT_RIGHTMULTIPLY = 3;
inline constexpr std::uint32_t MWT_SET = 4;
}  // namespace Meta

// --- Objects: created into the object table, then selected by index. ---

struct TMetaPen {
  std::uint32_t Style = Meta::PS_SOLID;  // PS_* with the end-cap and join bits
  std::int32_t Width = 0;                // logical units; 0 is one pixel
  TColor Color = clBlack;
};

struct TMetaBrush {
  std::uint32_t Style =
      Meta::BS_SOLID;  // BS_*; other styles than solid, null, hatched fill nothing
  TColor Color = clWhite;
  std::uint32_t Hatch = 0;  // HS_* for a hatched brush
};

struct TMetaFont {
  std::int32_t Height =
      0;  // logical units: < 0 the character height, > 0 the cell height, 0 default
  std::int32_t Width = 0;
  std::int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t Weight = 0;      // 0 default, 400 normal, 700 bold
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::uint8_t CharSet = 0;
  std::u16string Face;
};

// A palette, a region or a pattern brush: it takes a place in the table and
// selecting it changes nothing.
struct TMetaOtherObject {};

using TMetaObject = std::variant<TMetaPen, TMetaBrush, TMetaFont, TMetaOtherObject>;

// A WMF object goes into the lowest free place of the table; an EMF one names
// its place.
inline constexpr std::uint32_t LowestFreeIndex = 0xFFFFFFFF;

struct TMetaCreateObject {
  std::uint32_t Index = LowestFreeIndex;
  TMetaObject Object;
};
struct TMetaSelectObject {
  std::uint32_t Index = 0;  // EMF: Meta::STOCK_OBJECT | n for a stock object
};
struct TMetaDeleteObject {
  std::uint32_t Index = 0;
};

// --- The mapping of logical coordinates onto the picture's device. ---

struct TMetaSetMapMode {
  int Mode = Meta::MM_TEXT;
};
enum class TMetaMappingField { WindowOrg, WindowExt, ViewportOrg, ViewportExt };
struct TMetaSetMapping {
  TMetaMappingField Field = TMetaMappingField::WindowOrg;
  TMetaPoint Value;
};
struct TMetaOffsetOrigin {
  bool Viewport = false;  // else the window's origin
  TMetaPoint Delta;
};
struct TMetaScaleExtent {
  bool Viewport = false;  // else the window's extent
  std::int32_t XNum = 1, XDenom = 1, YNum = 1, YDenom = 1;
};
// EMF only. Matrix is M11, M12, M21, M22, Dx, Dy, all finite.
struct TMetaWorldTransform {
  std::uint32_t Mode = Meta::MWT_SET;
  std::array<float, 6> Matrix{1, 0, 0, 1, 0, 0};
};
struct TMetaSaveDC {};
struct TMetaRestoreDC {
  std::int32_t Which = -1;  // < 0 relative to the newest saved state, > 0 its number
};

// --- Attributes of the drawing state. ---

enum class TMetaColorField { Text, Background };
struct TMetaSetColor {
  TMetaColorField Field = TMetaColorField::Text;
  TColor Color = clBlack;
};
enum class TMetaModeField { BackgroundMode, PolyFillMode, TextAlign };
struct TMetaSetMode {
  TMetaModeField Field = TMetaModeField::BackgroundMode;
  std::uint32_t Value = 0;
};

// --- Drawing. ---

struct TMetaMoveTo {
  TMetaPoint Point;
};
struct TMetaLineTo {
  TMetaPoint Point;
};
enum class TMetaShapeKind { Rectangle, RoundRect, Ellipse };
struct TMetaShape {
  TMetaShapeKind Kind = TMetaShapeKind::Rectangle;
  TMetaRect Box;
  TMetaPoint Corner;  // a round rectangle's corner ellipse: width and height
};
enum class TMetaPolyKind { Polygon, Polyline, PolylineTo, PolyBezier, PolyBezierTo };
struct TMetaPoly {
  TMetaPolyKind Kind = TMetaPolyKind::Polyline;
  std::vector<TMetaPoint> Points;
};
struct TMetaPolyPoly {
  bool Closed = true;                 // polygons, else polylines
  std::vector<std::uint32_t> Counts;  // points of each, adding up to Points.size()
  std::vector<TMetaPoint> Points;
};
struct TMetaSetPixel {
  TMetaPoint Point;
  TColor Color = clBlack;
};
struct TMetaText {
  TMetaPoint Reference;
  std::uint32_t Options = 0;  // ETO_OPAQUE, ETO_CLIPPED use Rect when HasRect
  bool HasRect = false;
  TMetaRect Rect;
  std::u16string Text;
};

using TMetaCommand =
    std::variant<TMetaCreateObject, TMetaSelectObject, TMetaDeleteObject, TMetaSetMapMode,
                 TMetaSetMapping, TMetaOffsetOrigin, TMetaScaleExtent, TMetaWorldTransform,
                 TMetaSaveDC, TMetaRestoreDC, TMetaSetColor, TMetaSetMode, TMetaMoveTo, TMetaLineTo,
                 TMetaShape, TMetaPoly, TMetaPolyPoly, TMetaSetPixel, TMetaText>;

enum class TMetafileKind { Wmf, Emf };

// How the picture's own device coordinates (where its viewport lies) fill
// the natural size, and the drawing state before the first command.
struct TMetaPlayback {
  // The part of the device shown, mapped onto 0..Width() x 0..Height().
  double FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;
  // Device pixels per millimetre, for the metric mapping modes.
  double DevicePerMmX = 96 / 25.4, DevicePerMmY = 96 / 25.4;
  int MapMode = Meta::MM_TEXT;
  TMetaPoint WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
  std::uint32_t ObjectCount = 0;  // places in the object table, at most 65535
};

// The largest natural size; a metafile that states a larger one is shown
// shrunk to fit, keeping its proportions.
inline constexpr int MaxMetafileSide = 8192;

// What the reader makes of a metafile's bytes.
struct TMetafileLayout {
  std::vector<std::uint8_t> Bytes;            // the file up to its end-of-file record
  std::vector<std::uint32_t> CommandOffsets;  // where each kept record starts in Bytes
  TMetafileKind Kind = TMetafileKind::Wmf;
  TMetaPlayback Playback;
  int Width = 0;  // the natural size
  int Height = 0;
};

class TMetafile final : public TGraphic {
public:
  TMetafile() = default;  // empty: 0 x 0, no commands

  // Reads a WMF or an EMF, told apart by their headers. Raises EReadError
  // "Stream read error" for a file that ends inside its header and
  // EInvalidGraphic "Metafile is not valid" for no valid header, a record
  // that runs past the end or a broken size.
  void LoadFromBytes(std::span<const std::uint8_t> Bytes) override;

  // The natural size in pixels at 96 dpi, at most MaxMetafileSide each way.
  int Width() const noexcept override { return FLayout.Width; }
  int Height() const noexcept override { return FLayout.Height; }

  TMetafileKind Kind() const noexcept { return FLayout.Kind; }
  const TMetaPlayback& Playback() const noexcept { return FLayout.Playback; }

  // The commands in file order, decoded from the kept file bytes on each call
  // so that a picture costs little more memory than its file. The load has
  // decoded each one already from the same bytes, so this neither fails nor
  // finds a record it does not keep.
  std::size_t CommandCount() const noexcept { return FLayout.CommandOffsets.size(); }
  TMetaCommand Command(std::size_t Index) const;

private:
  TMetafileLayout FLayout;
};
