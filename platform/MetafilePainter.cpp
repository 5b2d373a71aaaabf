/*
 * Replays a decoded metafile's commands onto a QPainter, imitating a Windows device context so
 * that the picture lands in a target rectangle. DrawMetafile checks the picture and target, clips
 * to the target, and hands over to a TPlayer that lives for that one call. The player visits the
 * commands in stored order: object, mapping and attribute commands change the current TDcState,
 * and drawing commands read it, so a command's effect depends on those before it. Drawing commands
 * first build the logical-to-painter transform from that state and draw nothing when it is not
 * finite. Objects live in a separate table that saving and restoring the state does not touch.
 */
#include "platform/MetafilePainter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "graphics/Metafile.h"

namespace {

// Device sizes beyond any picture (MaxMetafileSide): a wider pen or a larger
// font only costs time and memory, it shows nothing more.
constexpr double MaxPenPixels = 2.0 * MaxMetafileSide;
constexpr double MaxFontPixels = 2.0 * MaxMetafileSide;
// A font of height 0 asks for the default size.
constexpr double DefaultFontPixels = 12;
// SaveDC past this many saved states keeps nothing more.
constexpr std::size_t MaxSavedStates = 1024;

QColor ToQColor(TColor Color) { return QColor(RedOf(Color), GreenOf(Color), BlueOf(Color)); }

// Logical coordinates stay in floating point from here on, so scaling does not round them before
// the painter does.
QPointF ToQPoint(const TMetaPoint& Point) { return QPointF(Point.X, Point.Y); }

// Corners may come in either order, as with a flipped axis. Normalizing turns left 30, right 10
// into a box from 10 to 30, where Qt would otherwise see a negative width.
QRectF ToQRect(const TMetaRect& Rect) {
  return QRectF(QPointF(Rect.Left, Rect.Top), QPointF(Rect.Right, Rect.Bottom)).normalized();
}

QPolygonF ToQPolygon(std::span<const TMetaPoint> Points) {
  QPolygonF Polygon;
  Polygon.reserve(static_cast<qsizetype>(Points.size()));
  for (const TMetaPoint& Point : Points) Polygon.append(ToQPoint(Point));
  return Polygon;
}

// Cubic segments from the first point, three points each; an incomplete last
// segment is left out.
QPainterPath BezierPath(const QPolygonF& Points) {
  QPainterPath Path;
  if (Points.isEmpty()) return Path;
  Path.moveTo(Points[0]);
  // With 8 points, the segments take points 1 to 3 and 4 to 6. At point 7 one point remains, fewer
  // than three, and the loop stops.
  for (qsizetype At = 1; Points.size() - At >= 3; At += 3) {
    Path.cubicTo(Points[At], Points[At + 1], Points[At + 2]);
  }
  return Path;
}

// Zero extents or huge matrices give infinities or NaN, which would spread through every mapped
// coordinate. Callers test the whole transform once instead of each point.
bool IsFinite(const QTransform& Transform) {
  for (const qreal Element :
       {Transform.m11(), Transform.m12(), Transform.m13(), Transform.m21(), Transform.m22(),
        Transform.m23(), Transform.m31(), Transform.m32(), Transform.m33()}) {
    if (!std::isfinite(Element)) return false;
  }
  return true;
}

// The drawing state: what SaveDC keeps and RestoreDC brings back.
struct TDcState {
  int MapMode = Meta::MM_TEXT;
  // The extents default to 1 because PageTransform divides by WindowExt. The player's constructor
  // replaces the mapping mode, origins and extents with the metafile's own.
  QPointF WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
  QTransform World;
  // Pen, brush and font are held by value, so a saved state keeps them even if their table entries
  // are deleted later.
  TMetaPen Pen;      // the stock black pen
  TMetaBrush Brush;  // the stock white brush
  TMetaFont Font;
  TColor TextColor = clBlack;
  TColor BkColor = clWhite;
  std::uint32_t BkMode = Meta::OPAQUE;
  std::uint32_t PolyFillMode = Meta::ALTERNATE;
  std::uint32_t TextAlign = 0;
  QPointF Position;  // the current position, logical
};

// The objects created and not deleted, by their place. A WMF object takes the
// lowest free place; a full table takes no more, as the system fails such a
// creation.
class TObjectTable {
public:
  explicit TObjectTable(std::uint32_t Size) : FSize(Size) {}

  void Create(std::uint32_t Index, const TMetaObject& Object) {
    // LowestFreeIndex is a marker asking the table to choose the place. A given index is used as
    // it stands and replaces what was there. A full table makes TakeLowestFree return FSize, which
    // the range check below then turns away.
    if (Index == LowestFreeIndex) Index = TakeLowestFree();
    if (Index < FSize) FObjects[Index] = Object;
  }
  void Delete(std::uint32_t Index) {
    // Erasing an empty place returns 0, so deleting twice does not free a place twice. Places at
    // or above FNextUnused are left out of FFreed, since they have not been handed out by
    // TakeLowestFree.
    if (FObjects.erase(Index) != 0 && Index < FNextUnused) FFreed.insert(Index);
  }
  // Returns null for a place that holds nothing. The pointer is into the table and is good until
  // that entry is deleted.
  const TMetaObject* Find(std::uint32_t Index) const {
    const auto Found = FObjects.find(Index);
    return Found == FObjects.end() ? nullptr : &Found->second;
  }

private:
  std::uint32_t TakeLowestFree() {
    // Freed places lie below FNextUnused and the set is sorted, so its first element is the lowest
    // free one. With a size of 3 and places 0 to 2 taken, deleting 1 makes the next creation reuse
    // 1; the one after gets 3, which is the size, and is dropped.
    if (!FFreed.empty()) {
      const std::uint32_t Index = *FFreed.begin();
      FFreed.erase(FFreed.begin());
      return Index;
    }
    return FNextUnused < FSize ? FNextUnused++ : FSize;
  }

  std::uint32_t FSize;
  std::map<std::uint32_t, TMetaObject> FObjects;
  // Places below FNextUnused that were used and freed again.
  std::set<std::uint32_t> FFreed;
  std::uint32_t FNextUnused = 0;
};

// Plays one command at a time; std::visit picks the overload.
class TPlayer {
public:
  TPlayer(QPainter& Painter, const TMetafile& Metafile, const QRect& Target)
      : FPainter(Painter), FMetafile(Metafile), FObjects(Metafile.Playback().ObjectCount) {
    // The frame sizes are divisors below, so they must be above zero; DrawMetafile checks this
    // before making a player.
    const TMetaPlayback& Playback = Metafile.Playback();
    const double ScaleX = Target.width() / Playback.FrameWidth;
    const double ScaleY = Target.height() / Playback.FrameHeight;
    // Maps the frame's top-left to the target's. With a frame 100 wide starting at 5 and a target
    // 200 wide starting at 10, the scale is 2 and the shift is 10 - 5 * 2 = 0, so device x 5 lands
    // on 10. The painter's own transform is taken in here, once, because drawing replaces it
    // later.
    FDeviceToPainter = QTransform(ScaleX, 0, 0, ScaleY, Target.left() - Playback.FrameLeft * ScaleX,
                                  Target.top() - Playback.FrameTop * ScaleY) *
                       Painter.transform();
    FState.MapMode = Playback.MapMode;
    FState.WindowOrg = ToQPoint(Playback.WindowOrg);
    FState.WindowExt = ToQPoint(Playback.WindowExt);
    FState.ViewportOrg = ToQPoint(Playback.ViewportOrg);
    FState.ViewportExt = ToQPoint(Playback.ViewportExt);
  }

  void Play() {
    // The load decoded every kept record from these same bytes: decoding one again cannot fail.
    for (std::size_t Index = 0; Index < FMetafile.CommandCount(); ++Index) {
      std::visit(*this, FMetafile.Command(Index));
    }
  }

  // --- Objects ---

  void operator()(const TMetaCreateObject& Command) {
    FObjects.Create(Command.Index, Command.Object);
  }
  void operator()(const TMetaDeleteObject& Command) { FObjects.Delete(Command.Index); }
  void operator()(const TMetaSelectObject& Command) {
    // The stock bit has this meaning in EMF. In a WMF the index goes straight to the table.
    if (FMetafile.Kind() == TMetafileKind::Emf && (Command.Index & Meta::STOCK_OBJECT)) {
      SelectStockObject(Command.Index & ~Meta::STOCK_OBJECT);
      return;
    }
    // The object is copied into the state, so deleting it afterwards does not change what is
    // drawn. An empty place leaves the current selection as it was, and an object that is neither
    // pen, brush nor font has no effect.
    const TMetaObject* Object = FObjects.Find(Command.Index);
    if (!Object) return;
    if (const auto* Pen = std::get_if<TMetaPen>(Object)) FState.Pen = *Pen;
    if (const auto* Brush = std::get_if<TMetaBrush>(Object)) FState.Brush = *Brush;
    if (const auto* Font = std::get_if<TMetaFont>(Object)) FState.Font = *Font;
  }

  // --- Mapping ---

  void operator()(const TMetaSetMapMode& Command) {
    // A mode outside the known range leaves the current one in force.
    if (Command.Mode >= Meta::MM_TEXT && Command.Mode <= Meta::MM_ANISOTROPIC) {
      FState.MapMode = Command.Mode;
    }
  }
  void operator()(const TMetaSetMapping& Command) {
    const QPointF Value = ToQPoint(Command.Value);
    switch (Command.Field) {
      case TMetaMappingField::WindowOrg: FState.WindowOrg = Value; break;
      case TMetaMappingField::ViewportOrg: FState.ViewportOrg = Value; break;
      // The system refuses an extent of zero: the previous one stays.
      case TMetaMappingField::WindowExt: SetExtent(FState.WindowExt, Value); break;
      case TMetaMappingField::ViewportExt: SetExtent(FState.ViewportExt, Value); break;
    }
  }
  void operator()(const TMetaOffsetOrigin& Command) {
    (Command.Viewport ? FState.ViewportOrg : FState.WindowOrg) += ToQPoint(Command.Delta);
  }
  void operator()(const TMetaScaleExtent& Command) {
    // Either denominator being zero refuses the whole command, so one axis is not scaled without
    // the other.
    if (Command.XDenom == 0 || Command.YDenom == 0) return;
    QPointF& Extent = Command.Viewport ? FState.ViewportExt : FState.WindowExt;
    // Multiplies before dividing, in floating point: an extent of 100 scaled by 3/4 becomes 75.
    // SetExtent then refuses a result of zero, as a numerator of 0 would give.
    SetExtent(Extent, QPointF(Extent.x() * Command.XNum / Command.XDenom,
                              Extent.y() * Command.YNum / Command.YDenom));
  }
  void operator()(const TMetaWorldTransform& Command) {
    const auto& M = Command.Matrix;
    const QTransform Given(M[0], M[1], M[2], M[3], M[4], M[5]);
    QTransform World = FState.World;
    // In Qt the left factor of a product is applied first. A left multiply therefore puts the
    // given matrix before the present world transform, and a right multiply puts it after.
    switch (Command.Mode) {
      case Meta::MWT_IDENTITY: World = QTransform(); break;
      case Meta::MWT_LEFTMULTIPLY: World = Given * World; break;
      case Meta::MWT_RIGHTMULTIPLY: World = World * Given; break;
      case Meta::MWT_SET: World = Given; break;
      default: return;
    }
    // Repeated multiplication can overflow. Such a product is dropped and the last finite
    // transform stays, so later drawing can still go on.
    if (IsFinite(World)) FState.World = World;
  }
  void operator()(const TMetaSaveDC&) {
    if (FSaved.size() < MaxSavedStates) FSaved.push_back(FState);
  }
  void operator()(const TMetaRestoreDC& Command) {
    // Negative: that many states back; positive: the state of that number.
    const std::int64_t Which = Command.Which;
    const auto Saved = static_cast<std::int64_t>(FSaved.size());
    // Keep is both the place of the wanted state and the number of states left below it. With 3
    // saved, -1 gives 2, the newest, and 1 gives 0, the oldest. Zero and numbers beyond the stack
    // are ignored.
    const std::int64_t Keep = Which < 0 ? Saved + Which : Which - 1;
    if (Which == 0 || Keep < 0 || Keep >= Saved) return;
    // Copy first, then shrink: the resize discards this saved state together with the newer ones.
    FState = FSaved[static_cast<std::size_t>(Keep)];
    FSaved.resize(static_cast<std::size_t>(Keep));
  }

  // --- Attributes ---

  void operator()(const TMetaSetColor& Command) {
    (Command.Field == TMetaColorField::Text ? FState.TextColor : FState.BkColor) = Command.Color;
  }
  void operator()(const TMetaSetMode& Command) {
    // Values are stored unchecked. The readers compare them with one known value, so a background
    // mode other than OPAQUE draws as transparent and a fill mode other than WINDING as alternate.
    switch (Command.Field) {
      case TMetaModeField::BackgroundMode: FState.BkMode = Command.Value; break;
      case TMetaModeField::PolyFillMode: FState.PolyFillMode = Command.Value; break;
      case TMetaModeField::TextAlign: FState.TextAlign = Command.Value; break;
    }
  }

  // --- Drawing ---

  void operator()(const TMetaMoveTo& Command) { FState.Position = ToQPoint(Command.Point); }
  void operator()(const TMetaLineTo& Command) {
    // The position moves even when Prepare refuses to draw, so that following lines still start
    // from the right place.
    const QPointF From = FState.Position;
    FState.Position = ToQPoint(Command.Point);
    if (Prepare(false)) FPainter.drawLine(From, FState.Position);
  }
  void operator()(const TMetaShape& Command) {
    if (!Prepare(true)) return;
    const QRectF Box = ToQRect(Command.Box);
    switch (Command.Kind) {
      case TMetaShapeKind::Rectangle: FPainter.drawRect(Box); break;
      case TMetaShapeKind::Ellipse: FPainter.drawEllipse(Box); break;
      case TMetaShapeKind::RoundRect:
        // The corner gives the full width and height of the rounding ellipse, while Qt wants
        // radii: a corner of 20 by 10 becomes 10 and 5. The sign is dropped because a radius
        // cannot be negative.
        FPainter.drawRoundedRect(Box, std::fabs(static_cast<double>(Command.Corner.X)) / 2,
                                 std::fabs(static_cast<double>(Command.Corner.Y)) / 2,
                                 Qt::AbsoluteSize);
        break;
    }
  }
  void operator()(const TMetaPoly& Command) {
    QPolygonF Points = ToQPolygon(Command.Points);
    const bool FromPosition =
        Command.Kind == TMetaPolyKind::PolylineTo || Command.Kind == TMetaPolyKind::PolyBezierTo;
    if (FromPosition) {
      // The current position becomes the first point, so Points is not empty below. A command
      // without points of its own leaves the position where it was.
      Points.prepend(FState.Position);
      // A polyline ends at its last point, curves at the end of the last complete one.
      FState.Position = Command.Kind == TMetaPolyKind::PolylineTo
                            ? Points.last()
                            : Points[(Points.size() - 1) / 3 * 3];
    }
    // Closed polygons take the brush and the fill rule; the open kinds are drawn with the pen
    // alone.
    switch (Command.Kind) {
      case TMetaPolyKind::Polygon:
        if (Prepare(true)) FPainter.drawPolygon(Points, FillRule());
        break;
      case TMetaPolyKind::Polyline:
      case TMetaPolyKind::PolylineTo:
        if (Prepare(false)) FPainter.drawPolyline(Points);
        break;
      case TMetaPolyKind::PolyBezier:
      case TMetaPolyKind::PolyBezierTo:
        if (Prepare(false)) FPainter.drawPath(BezierPath(Points));
        break;
    }
  }
  void operator()(const TMetaPolyPoly& Command) {
    const std::span<const TMetaPoint> All(Command.Points);
    std::vector<QPolygonF> Polygons;
    std::size_t At = 0;
    for (const std::uint32_t Count : Command.Counts) {
      // At does not pass the number of points, so the subtraction cannot wrap round. A count
      // larger than what remains ends the splitting, and the polygons gathered before it are still
      // drawn.
      if (Count > All.size() - At) break;
      Polygons.push_back(ToQPolygon(All.subspan(At, Count)));
      At += Count;
    }
    if (!Prepare(Command.Closed)) return;
    if (!Command.Closed) {
      for (const QPolygonF& Polygon : Polygons) FPainter.drawPolyline(Polygon);
      return;
    }
    // The polygons share one path so that the fill rule works across them: with the alternate
    // rule, a ring inside another cuts a hole. Drawn one by one, the inner ring would be filled
    // over the outer.
    QPainterPath Path;
    Path.setFillRule(FillRule());
    for (const QPolygonF& Polygon : Polygons) {
      Path.addPolygon(Polygon);
      Path.closeSubpath();
    }
    FPainter.drawPath(Path);
  }
  void operator()(const TMetaSetPixel& Command) {
    const QTransform Transform = LogicalToPainter();
    if (!IsFinite(Transform)) return;
    const QPointF At = Transform.map(ToQPoint(Command.Point));
    // The point is already in painter coordinates, so the transform is reset to keep the square
    // one unit wide at any picture scale. A point mapped to (10.7, 4.2) fills the square at (10,
    // 4). The next drawing command sets its own transform again.
    FPainter.setTransform(QTransform());
    FPainter.fillRect(QRectF(std::floor(At.x()), std::floor(At.y()), 1, 1),
                      ToQColor(Command.Color));
  }
  void operator()(const TMetaText& Command) {
    const QTransform Transform = LogicalToPainter();
    if (!IsFinite(Transform)) return;
    // Text may narrow the clip, which must not reach later commands; the restore below brings back
    // the clip that DrawMetafile set.
    FPainter.save();
    FPainter.setTransform(Transform);
    if (Command.HasRect && (Command.Options & Meta::ETO_OPAQUE)) {
      // The rectangle is filled before the font is chosen, so it appears even when the text is too
      // small to draw.
      FPainter.fillRect(ToQRect(Command.Rect), ToQColor(FState.BkColor));
    }
    if (Command.HasRect && (Command.Options & Meta::ETO_CLIPPED)) {
      FPainter.setClipRect(ToQRect(Command.Rect), Qt::IntersectClip);
    }
    if (const std::optional<QFont> Font = CurrentFont(Transform)) {
      DrawText(Command, *Font, Transform);
    }
    FPainter.restore();
  }

private:
  // PageTransform divides by the window extent, so a zero or non-finite value on either axis
  // refuses the pair and keeps the previous one.
  static void SetExtent(QPointF& Extent, QPointF Value) {
    if (Value.x() != 0 && Value.y() != 0 && std::isfinite(Value.x()) && std::isfinite(Value.y())) {
      Extent = Value;
    }
  }

  void SelectStockObject(std::uint32_t Stock) {
    using namespace Meta;
    switch (Stock) {
      case WHITE_BRUSH:
      case DC_BRUSH: FState.Brush = {BS_SOLID, clWhite, 0}; break;
      case LTGRAY_BRUSH: FState.Brush = {BS_SOLID, RGB(0xC0, 0xC0, 0xC0), 0}; break;
      case GRAY_BRUSH: FState.Brush = {BS_SOLID, RGB(0x80, 0x80, 0x80), 0}; break;
      case DKGRAY_BRUSH: FState.Brush = {BS_SOLID, RGB(0x40, 0x40, 0x40), 0}; break;
      case BLACK_BRUSH: FState.Brush = {BS_SOLID, clBlack, 0}; break;
      case NULL_BRUSH: FState.Brush = {BS_NULL, clBlack, 0}; break;
      case WHITE_PEN: FState.Pen = {PS_SOLID, 0, clWhite}; break;
      case BLACK_PEN:
      case DC_PEN: FState.Pen = {PS_SOLID, 0, clBlack}; break;
      case NULL_PEN: FState.Pen = {PS_NULL, 0, clBlack}; break;
      case 0x0F: break;  // the default palette
      default:
        // The stock fonts are not told apart: each selects the default TMetaFont, with the default
        // height and face. Other unknown numbers change nothing.
        if (Stock >= 0x0A && Stock <= 0x11) FState.Font = TMetaFont{};  // the stock fonts
        break;
    }
  }

  // Logical to device by the window and viewport, at fixed scales in the
  // metric modes (whose y axis points up).
  QTransform PageTransform() const {
    const TMetaPlayback& Playback = FMetafile.Playback();
    double ScaleX = 1;
    double ScaleY = 1;
    const auto Metric = [&](double MillimetresPerUnit) {
      // With 4 device units per millimetre and 0.1 mm per logical unit, the scale is 0.4, so 100
      // logical units cover 40 device units. The minus sign on y makes larger logical values go
      // up.
      ScaleX = Playback.DevicePerMmX * MillimetresPerUnit;
      ScaleY = -Playback.DevicePerMmY * MillimetresPerUnit;
    };
    switch (FState.MapMode) {
      case Meta::MM_LOMETRIC: Metric(0.1); break;
      case Meta::MM_HIMETRIC: Metric(0.01); break;
      case Meta::MM_LOENGLISH: Metric(0.254); break;
      case Meta::MM_HIENGLISH: Metric(0.0254); break;
      case Meta::MM_TWIPS: Metric(25.4 / 1440); break;
      case Meta::MM_ISOTROPIC:
      case Meta::MM_ANISOTROPIC:
        // A window 100 by 100 on a viewport 200 by 100 gives scales 2 and 1; the isotropic mode
        // then uses 1 for both. Extents of opposite sign give a negative scale, which flips that
        // axis.
        ScaleX = FState.ViewportExt.x() / FState.WindowExt.x();
        ScaleY = FState.ViewportExt.y() / FState.WindowExt.y();
        if (FState.MapMode == Meta::MM_ISOTROPIC) {
          // Both axes at the smaller scale, each keeping its direction.
          const double Scale = std::min(std::fabs(ScaleX), std::fabs(ScaleY));
          ScaleX = std::copysign(Scale, ScaleX);
          ScaleY = std::copysign(Scale, ScaleY);
        }
        break;
      default: break;
    }
    // The shift puts the window origin on the viewport origin. The origins count in every mode,
    // also where the extents do not.
    return QTransform(ScaleX, 0, 0, ScaleY, FState.ViewportOrg.x() - FState.WindowOrg.x() * ScaleX,
                      FState.ViewportOrg.y() - FState.WindowOrg.y() * ScaleY);
  }

  // Applied from left to right: world, then page, then device to painter.
  QTransform LogicalToPainter() const { return FState.World * PageTransform() * FDeviceToPainter; }

  Qt::FillRule FillRule() const {
    return FState.PolyFillMode == Meta::WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  }

  // Sets the transform, the pen and, for a filled figure, the brush; false
  // when the mapping has degenerated so that nothing can be drawn.
  bool Prepare(bool Filled) {
    const QTransform Transform = LogicalToPainter();
    if (!IsFinite(Transform)) return false;
    // Replaces the painter's transform and does not combine with it, so nothing accumulates from
    // one command to the next.
    FPainter.setTransform(Transform);
    FPainter.setPen(CurrentPen(Transform));
    FPainter.setBrush(Filled ? CurrentBrush() : QBrush(Qt::NoBrush));
    // The background fills the gaps of dashed pens and hatched brushes.
    FPainter.setBackgroundMode(FState.BkMode == Meta::OPAQUE ? Qt::OpaqueMode
                                                             : Qt::TransparentMode);
    FPainter.setBackground(ToQColor(FState.BkColor));
    return true;
  }

  // A pen's width is in logical units along x; 0 is one pixel. It is given
  // to Qt in pixels, so that an axis scaled unlike the other does not make
  // lines thicker one way.
  QPen CurrentPen(const QTransform& Transform) const {
    using namespace Meta;
    const TMetaPen& Pen = FState.Pen;
    const std::uint32_t Style = Pen.Style & PS_STYLE_MASK;
    if (Style == PS_NULL) return QPen(Qt::NoPen);
    QPen Result(ToQColor(Pen.Color));
    // The length in pixels of one logical unit along x, which stays right under rotation, where
    // m11 alone would shrink. A width of 3 at scale 2 gives 6 pixels; width 0 is raised to 1 by
    // the clamp.
    const double Scale = std::hypot(Transform.m11(), Transform.m12());
    // A cosmetic pen keeps its width whatever the painter's transform. Without this the scale
    // computed here would be applied a second time.
    Result.setCosmetic(true);
    Result.setWidthF(
        std::clamp(std::fabs(static_cast<double>(Pen.Width)) * Scale, 1.0, MaxPenPixels));
    switch (Style) {
      case PS_DASH: Result.setStyle(Qt::DashLine); break;
      case PS_DOT: Result.setStyle(Qt::DotLine); break;
      case PS_DASHDOT: Result.setStyle(Qt::DashDotLine); break;
      case PS_DASHDOTDOT: Result.setStyle(Qt::DashDotDotLine); break;
      default: break;  // solid, inside frame, and the styles drawn as solid
    }
    switch (Pen.Style & PS_ENDCAP_MASK) {
      case PS_ENDCAP_SQUARE: Result.setCapStyle(Qt::SquareCap); break;
      case PS_ENDCAP_FLAT: Result.setCapStyle(Qt::FlatCap); break;
      default: Result.setCapStyle(Qt::RoundCap); break;
    }
    switch (Pen.Style & PS_JOIN_MASK) {
      case PS_JOIN_BEVEL: Result.setJoinStyle(Qt::BevelJoin); break;
      case PS_JOIN_MITER: Result.setJoinStyle(Qt::MiterJoin); break;
      default: Result.setJoinStyle(Qt::RoundJoin); break;
    }
    return Result;
  }

  QBrush CurrentBrush() const {
    using namespace Meta;
    const TMetaBrush& Brush = FState.Brush;
    const QColor Color = ToQColor(Brush.Color);
    // Styles other than solid and hatched leave the figure unfilled, with its outline still drawn.
    // An unknown hatch falls back to the plain colour.
    if (Brush.Style == BS_SOLID) return QBrush(Color);
    if (Brush.Style != BS_HATCHED) return QBrush(Qt::NoBrush);
    switch (Brush.Hatch) {
      case HS_HORIZONTAL: return QBrush(Color, Qt::HorPattern);
      case HS_VERTICAL: return QBrush(Color, Qt::VerPattern);
      case HS_FDIAGONAL: return QBrush(Color, Qt::FDiagPattern);
      case HS_BDIAGONAL: return QBrush(Color, Qt::BDiagPattern);
      case HS_CROSS: return QBrush(Color, Qt::CrossPattern);
      case HS_DIAGCROSS: return QBrush(Color, Qt::DiagCrossPattern);
      default: return QBrush(Color);
    }
  }

  // The font at its size in pixels; none when it would be less than a pixel.
  std::optional<QFont> CurrentFont(const QTransform& Transform) const {
    const TMetaFont& Wanted = FState.Font;
    QFont Font;
    if (!Wanted.Face.empty()) {
      Font.setFamily(
          QString::fromUtf16(Wanted.Face.data(), static_cast<qsizetype>(Wanted.Face.size())));
    }
    // Font heights follow the logical y axis, unlike pen widths, which follow x. The default
    // height of 12 is already in pixels and is not scaled.
    const double Scale = std::hypot(Transform.m21(), Transform.m22());
    double Pixels = Wanted.Height == 0 ? DefaultFontPixels
                                       : std::fabs(static_cast<double>(Wanted.Height)) * Scale;
    if (Wanted.Height > 0) {
      // A positive height is the whole cell, of which the character height
      // is the part without the internal leading.
      Font.setPixelSize(100);
      // Measuring at 100 pixels gives the ratio of character height to cell height. If the cell
      // then measures 120, a wanted cell of 24 pixels gives a font of 24 * 100 / 120 = 20.
      Pixels *= 100 / QFontMetricsF(Font).height();
    }
    // Written as a negation so that NaN is turned away too.
    if (!(Pixels >= 1)) return std::nullopt;
    // The upper limit comes before the rounding, so the value fits the int that Qt takes.
    Font.setPixelSize(static_cast<int>(std::lround(std::min(Pixels, MaxFontPixels))));
    // A weight of zero or less stands for normal, and 1000 is the largest weight QFont takes.
    Font.setWeight(Wanted.Weight <= 0 ? QFont::Normal
                                      : static_cast<QFont::Weight>(std::min(Wanted.Weight, 1000)));
    Font.setItalic(Wanted.Italic);
    Font.setUnderline(Wanted.Underline);
    Font.setStrikeOut(Wanted.StrikeOut);
    return Font;
  }

  // Glyphs stand upright at the mapped reference point whatever the signs of
  // the mapping, turned only by the font's escapement.
  void DrawText(const TMetaText& Command, const QFont& Font, const QTransform& Transform) {
    using namespace Meta;
    const QString Text =
        QString::fromUtf16(Command.Text.data(), static_cast<qsizetype>(Command.Text.size()));
    // With this flag the text starts from the current position and the command's own reference
    // point is ignored.
    const bool UpdatesPosition = (FState.TextAlign & TA_UPDATECP) != 0;
    const QPointF Anchor =
        Transform.map(UpdatesPosition ? FState.Position : ToQPoint(Command.Reference));
    FPainter.setTransform(QTransform::fromTranslate(Anchor.x(), Anchor.y()));
    // Escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise for
    // positive angles: 900 becomes -90, text running upwards.
    FPainter.rotate(-static_cast<double>(FState.Font.Escapement) / 10);

    const QFontMetricsF Metrics(Font);
    const double Advance = Metrics.horizontalAdvance(Text);
    // X and Baseline are offsets from the anchor in pixels, along the turned text. An advance of
    // 80 starts centred text at -40 and right-aligned text at -80.
    double X = 0;
    if ((FState.TextAlign & TA_HORIZONTAL) == TA_CENTER)
      X = -Advance / 2;
    else if ((FState.TextAlign & TA_HORIZONTAL) == TA_RIGHT)
      X = -Advance;
    // Baseline is measured downwards from the anchor. With ascent 12 and descent 4, top alignment
    // gives 12, baseline 0 and bottom -4.
    double Baseline = Metrics.ascent();
    if ((FState.TextAlign & TA_VERTICAL) == TA_BASELINE)
      Baseline = 0;
    else if ((FState.TextAlign & TA_VERTICAL) == TA_BOTTOM)
      Baseline = -Metrics.descent();

    if (FState.BkMode == OPAQUE) {
      // Filled before the glyphs are drawn, or it would cover them.
      FPainter.fillRect(QRectF(X, Baseline - Metrics.ascent(), Advance, Metrics.height()),
                        ToQColor(FState.BkColor));
    }
    FPainter.setFont(Font);
    FPainter.setPen(ToQColor(FState.TextColor));
    FPainter.drawText(QPointF(X, Baseline), Text);

    if (UpdatesPosition) {
      // Left-aligned text moves the position to its end, right-aligned to its start.
      const double Moved = X == 0 ? Advance : X == -Advance ? -Advance : 0;
      // The end point is in the turned text frame. The painter's transform takes it to painter
      // coordinates and the inverse mapping back to logical ones. Without an inverse the position
      // stays. For centred text Moved is 0, which leads back to the starting point.
      bool Invertible = false;
      const QTransform Back = Transform.inverted(&Invertible);
      if (Invertible) FState.Position = Back.map(FPainter.transform().map(QPointF(Moved, 0)));
    }
  }

  QPainter& FPainter;
  const TMetafile& FMetafile;
  // Fixed for the whole playback; the world and page parts are computed anew from FState for each
  // drawing.
  QTransform FDeviceToPainter;
  TDcState FState;
  std::vector<TDcState> FSaved;
  TObjectTable FObjects;
};

}  // namespace

void DrawMetafile(QPainter& Painter, const TMetafile& Metafile, const QRect& Target) {
  const TMetaPlayback& Playback = Metafile.Playback();
  // The frame tests are negated so that NaN also counts as nothing to draw.
  if (Metafile.Empty() || Target.isEmpty() || !(Playback.FrameWidth > 0) ||
      !(Playback.FrameHeight > 0)) {
    return;
  }
  Painter.save();
  // Set before playing, while the painter still has the caller's transform, because Target is in
  // those coordinates. The player changes the transform afterwards, and the clip stays where it
  // was set.
  Painter.setClipRect(Target, Qt::IntersectClip);
  Painter.setRenderHint(QPainter::Antialiasing, false);
  TPlayer(Painter, Metafile, Target).Play();
  Painter.restore();
}
