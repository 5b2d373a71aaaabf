#pragma once

#include <string>
#include <vector>

#include "graphics/PixelBox.h"
#include "graphics/PixelView.h"
#include "graphics/TColor.h"

std::string BoxText(const TPixelBox& Box);  // "X,Y,W,H"

// Whether the whole box lies on the picture.
bool BoxInside(const TPixelBox& Box, int Width, int Height) noexcept;

// A colour bar cut from a picture.
struct TBarCut {
  // One colour per bar row, hottest first, after the trim.
  std::vector<TColor> Colors;
  bool Horizontal = false;  // the box was wider than high
  int RowsCut = 0;          // bar rows across the box, before the trim
  int TrimmedHot = 0;       // rows dropped at the hot end
  int TrimmedCold = 0;      // and at the cold end
  std::string TrimReason;   // why, in words; "" when nothing was dropped
};

// Cuts the bar in Box out of the picture, every row of it. A box at least
// as high as wide is a vertical bar, hottest at the top; a wider one is
// horizontal, coldest at the left; Reversed swaps the ends. Each bar row is
// the per-channel median of the pixels across the bar (the lower middle one
// of an even count), so that noise across it does not move it. Which rows
// of a box are the bar's (its frame is not) is the bar finder's to say.
//
// Raises EUnfitBarBox (pipeline/Errors.h) when the box is not wholly on the
// picture or is one row long; Origin says whether the box was given or is
// the finder's, for the message a face makes of it.
enum class TBoxOrigin { Given, Found };
TBarCut CutBar(const TPixelView& Picture, const TPixelBox& Box, bool Reversed, TBoxOrigin Origin = TBoxOrigin::Given);

// The refusals of CutBar alone, for a box to be judged before it is cut.
void RefuseUnfitBox(const TPixelView& Picture, const TPixelBox& Box, TBoxOrigin Origin = TBoxOrigin::Given);

// The bar resampled to Rows rows (at least 2), hottest first: row i takes
// the colour at i (n - 1) / (Rows - 1) along the n given rows, each channel
// linear between the two rows around it and rounded to the nearest level.
std::vector<TColor> ResampleBar(const std::vector<TColor>& Colors, int Rows);

// The squared distance the nearest-colour search compares (top bytes
// ignored), and the distance in RGB units, its square root.
int SquaredColorDistance(TColor A, TColor B) noexcept;
double ColorDistance(TColor A, TColor B) noexcept;
