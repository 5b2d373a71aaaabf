#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/TColor.h"

std::string BoxText(const TPixelBox& Box);  // "X,Y,W,H"

// Whether the whole box lies on the picture.
bool BoxInside(const TPixelBox& Box, int Width, int Height) noexcept;

// Which way a bar runs: along its box's longer side, a box wider than high
// being a horizontal bar (a square one vertical).
enum class TBarAxis { Vertical, Horizontal };
TBarAxis AxisOf(const TPixelBox& Box) noexcept;

// Which end of a bar is hottest: its start (the top of a vertical bar, the
// left of a horizontal one) or its end.
enum class THotEnd { Start, End };

// The usual hot end of a bar along Axis (the top of a vertical bar, the
// right of a horizontal one), or the other one when Reversed: the words a
// caller gives it in.
THotEnd HotEndOf(TBarAxis Axis, bool Reversed) noexcept;

// "top", "bottom", "left" or "right".
const char* HotSideName(TBarAxis Axis, THotEnd HotEnd) noexcept;

// A colour bar: where it lies on the picture, which way it runs and which
// end is hot, its colours, and what a trim took off its ends. The finder's
// bar is its strip; a cut bar has its colours too; a bar of colours given
// (a colour map) has no box.
struct TBar {
  TPixelBox Box;  // the strip found, or the box given
  TBarAxis Axis = TBarAxis::Vertical;
  THotEnd HotEnd = THotEnd::Start;
  // One colour per bar row, hottest first, after the trim.
  std::vector<TColor> Colors;
  int RowsCut = 0;          // bar rows along the box, before the trim
  int TrimmedHot = 0;       // rows dropped at the hot end
  int TrimmedCold = 0;      // and at the cold end
  std::string TrimReason;   // why, in words; "" when nothing was dropped
  // A found bar whose colours go on past this end (its start or its end),
  // where the picture does not say the bar ends; none for a bar placed.
  std::optional<THotEnd> UnplacedEnd;

  bool Horizontal() const noexcept { return Axis == TBarAxis::Horizontal; }
  bool HotAtStart() const noexcept { return HotEnd == THotEnd::Start; }
  // The hot end not the usual one, as HotEndOf takes it.
  bool Reversed() const noexcept { return Horizontal() == HotAtStart(); }
  const char* HotSide() const noexcept { return HotSideName(Axis, HotEnd); }
};

// Cuts the bar in Box out of the picture, every row of it, hottest first.
// Each bar row is the per-channel median of the pixels across the bar (the
// lower middle one of an even count), so that noise across it does not move
// it. Which rows of a box are the bar's (its frame is not) is the bar
// finder's to say.
//
// Raises EUnfitBarBox (pipeline/Errors.h) when the box is not wholly on the
// picture or is one row long; Origin says whether the box was given or is
// the finder's, for the message a face makes of it.
enum class TBoxOrigin { Given, Found };
TBar CutBar(const TPixelView& Picture, const TPixelBox& Box, THotEnd HotEnd, TBoxOrigin Origin = TBoxOrigin::Given);

// The refusals of CutBar alone, for a box to be judged before it is cut.
void RefuseUnfitBox(const TPixelView& Picture, const TPixelBox& Box, TBoxOrigin Origin = TBoxOrigin::Given);

// The bar resampled to Rows rows (at least 2), hottest first: row i takes
// the colour at i (n - 1) / (Rows - 1) along the n given rows, each channel
// linear between the two rows around it and rounded to the nearest level.
std::vector<TColor> ResampleBar(const std::vector<TColor>& Colors, int Rows);
