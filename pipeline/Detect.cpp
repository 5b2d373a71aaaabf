/*
 * Runs the bar finder, the range reader and the cut in that order, storing each result in Found
 * before the next step can throw.
 */
#include "pipeline/Detect.h"

#include "barfind/Plane.h"
#include "pipeline/Found.h"

void DetectBarAndRange(const TRaster& Picture, TDetection& Found) {
  // The finder and the range reader search one plane of the picture.
  const TPlane Plane = PlaneOf(Picture);
  TBar& Bar = Found.Bar.emplace(FindBarOrFail(Plane, true));
  try {
    Found.Range = ReadRangeOrFail(Plane, Bar.Box, std::nullopt);
    Found.StartSearch = Found.Range->StartSearch;
    Found.EndSearch = Found.Range->EndSearch;
    Bar.HotEnd = Found.Range->HotEnd;
  } catch (const ENoPrintedRange& Error) {
    Found.NoRange = Error;
    Found.StartSearch = Error.StartSearch();
    Found.EndSearch = Error.EndSearch();
  }
  // Bar refers into Found, so this replaces the uncut bar there.
  Bar = CutBar(Picture, Bar.Box, Bar.HotEnd, TBoxOrigin::Found);
}
