// The bar search. A bar is found as columns first: for each pair of
// neighbouring columns, the runs of rows where the two agree (within JPEG
// noise) and each row follows the one above it without a jump. Only runs that
// travel far through colour space can belong to a bar; neighbouring columns'
// runs over the same rows are grown into one strip, whose rows are then taken
// as the per-channel median across it, split at any edge along it, freed of
// its frame by the end analysis and judged as a whole. A horizontal bar is a
// vertical one of the transposed picture. A box given as the bar is judged
// by the same analysis and tests.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "barfind/Plane.h"

namespace {

constexpr int MinAcross = 2;
constexpr int MinLength = 48;
// Two pixels of one bar row differ by no more than this in any channel: JPEG
// at quality 75 with halved chroma stays within it inside a bar.
constexpr int AcrossNoise = 28;
// The largest change in any channel from one bar row to the next: a rainbow
// through six hues over 48 rows needs about 32.
constexpr int MaxStep = 56;
// Travel along a run is counted in steps of this size, measured from the last
// colour counted, so that noise on a flat stretch counts nothing.
constexpr int TravelStep = 12;
// A bar passes through at least this many such steps (96 levels of one channel).
constexpr int MinTravel = 8;
// ... and, measured between evenly spread rows, ranges at least this far.
constexpr int MinCoarsePath = 150;
constexpr std::size_t CoarseSamples = 16;
// A strip is at least this many times longer than it is wide.
constexpr int MinAspect = 3;
// On average a strip's pixels lie within this of their row's colour: a bar
// is flat across, where a scene's smooth patch still has texture. At JPEG
// quality 75 a bar's pixels stay within 8; a picture saved again at quality
// 60, as users' pipelines do, has coefficients quantised 1.6 times as
// coarsely (the quantiser's step grows as 100 - quality above 50): 13.
constexpr double MaxSpread = 13.0;

struct TSeed {
  int Column;  // the pair Column, Column + 1
  int First;
  int Last;
};

// A colour spread into three 16-bit lanes, one a channel, so that one
// 64-bit subtraction compares all three channels without borrows between them.
constexpr std::uint64_t Lanes(TColor Color) noexcept {
  const std::uint64_t Word = static_cast<std::uint32_t>(Color);
  return (Word & 0xFFu) | (Word & 0xFF00u) << 8 | (Word & 0xFF0000u) << 16;
}

constexpr std::uint64_t EachLane(std::uint64_t Value) noexcept { return Value | Value << 16 | Value << 32; }

// Whether every channel of A and B differs by at most Limit: each lane of
// A + 256 + Limit - B lies in 1..1023 and must lie in 256..256 + 2 Limit;
// adding a bias to each lane moves either bound onto the lane's top bit.
template <int Limit>
constexpr bool WithinLanes(std::uint64_t A, std::uint64_t B) noexcept {
  constexpr std::uint64_t TopBits = EachLane(0x8000);
  const std::uint64_t Shifted = A + EachLane(256 + Limit) - B;
  const std::uint64_t AtLeastLow = Shifted + EachLane(0x8000 - 256);
  const std::uint64_t AboveHigh = Shifted + EachLane(0x8000 - 256 - 2 * Limit - 1);
  return (AtLeastLow & ~AboveHigh & TopBits) == TopBits;
}

// Walks the rows top to bottom, keeping each column pair's open run, so that
// the picture is read in memory order. The tests of a row are taken for all
// its columns at once; only the bookkeeping of the runs that are open is done
// column by column.
std::vector<TSeed> ColumnSeeds(const TPlane& Plane) {
  std::vector<TSeed> Seeds;
  if (Plane.Width < MinAcross) return Seeds;
  const auto Width = static_cast<std::size_t>(Plane.Width);
  const std::size_t Pairs = Width - 1;
  std::vector<int> First(Pairs, -1);
  std::vector<int> Travel(Pairs, 0);
  std::vector<std::uint64_t> Reference(Pairs, 0);
  std::vector<std::uint64_t> Spread(Width);
  std::vector<std::uint64_t> SpreadAbove(Width);
  std::vector<std::uint8_t> Across(Pairs);
  auto Close = [&](std::size_t Column, int Last) {
    if (Last - First[Column] + 1 >= MinLength && Travel[Column] >= MinTravel) {
      Seeds.push_back({static_cast<int>(Column), First[Column], Last});
    }
    First[Column] = -1;
  };
  for (int Y = 0; Y < Plane.Height; ++Y) {
    const TColor* Row = &Plane.Pixels[static_cast<std::size_t>(Y) * Width];
    std::swap(Spread, SpreadAbove);
    for (std::size_t X = 0; X < Width; ++X) Spread[X] = Lanes(Row[X]);
    for (std::size_t X = 0; X < Pairs; ++X) Across[X] = WithinLanes<AcrossNoise>(Spread[X], Spread[X + 1]);
    for (std::size_t X = 0; X < Pairs; ++X) {
      if (First[X] >= 0) {
        if (Across[X] && WithinLanes<MaxStep>(SpreadAbove[X], Spread[X])) {
          if (!WithinLanes<TravelStep - 1>(Reference[X], Spread[X])) {
            Reference[X] = Spread[X];
            ++Travel[X];
          }
          continue;
        }
        Close(X, Y - 1);
      }
      if (Across[X]) {
        First[X] = Y;
        Reference[X] = Spread[X];
        Travel[X] = 0;
      }
    }
  }
  for (std::size_t X = 0; X < Pairs; ++X) {
    if (First[X] >= 0) Close(X, Plane.Height - 1);
  }
  return Seeds;
}

struct TStrip {
  int Left;   // first column
  int Right;  // last column
  int First;  // first row
  int Last;   // last row
};

int Overlap(const TSeed& A, const TSeed& B) { return std::min(A.Last, B.Last) - std::max(A.First, B.First) + 1; }

// Seeds of neighbouring column pairs that cover mostly the same rows are one
// strip. Its rows are those covered by at least half its column pairs.
std::vector<TStrip> GrowStrips(std::vector<TSeed> Seeds) {
  std::sort(Seeds.begin(), Seeds.end(), [](const TSeed& A, const TSeed& B) {
    return A.Column != B.Column ? A.Column < B.Column : A.First < B.First;
  });
  struct TCluster {
    std::vector<TSeed> Members;
  };
  std::vector<TCluster> Clusters;
  std::vector<std::size_t> Active;
  for (const TSeed& Seed : Seeds) {
    std::size_t Best = Clusters.size();
    int BestOverlap = 0;
    for (std::size_t Index : Active) {
      const TSeed& Last = Clusters[Index].Members.back();
      if (Last.Column != Seed.Column - 1) continue;
      const int Shared = Overlap(Last, Seed);
      const int Shorter = std::min(Last.Last - Last.First, Seed.Last - Seed.First) + 1;
      if (2 * Shared >= Shorter && Shared > BestOverlap) {
        Best = Index;
        BestOverlap = Shared;
      }
    }
    if (Best == Clusters.size()) {
      Clusters.push_back({{Seed}});
      Active.push_back(Best);
    } else {
      Clusters[Best].Members.push_back(Seed);
    }
    // Clusters that can grow no further leave the active list.
    std::erase_if(Active, [&](std::size_t Index) { return Clusters[Index].Members.back().Column < Seed.Column - 1; });
  }

  std::vector<TStrip> Strips;
  for (const TCluster& Cluster : Clusters) {
    int Low = Cluster.Members.front().First;
    int High = Cluster.Members.front().Last;
    for (const TSeed& Seed : Cluster.Members) {
      Low = std::min(Low, Seed.First);
      High = std::max(High, Seed.Last);
    }
    std::vector<int> Coverage(static_cast<std::size_t>(High - Low + 2), 0);
    for (const TSeed& Seed : Cluster.Members) {
      ++Coverage[static_cast<std::size_t>(Seed.First - Low)];
      --Coverage[static_cast<std::size_t>(Seed.Last - Low + 1)];
    }
    const int Left = Cluster.Members.front().Column;
    const int Right = Cluster.Members.back().Column + 1;
    const int Needed = (Right - Left + 1) / 2;
    int Count = 0;
    int RunStart = -1;
    TStrip Best{Left, Right, 0, -1};
    for (int Row = Low; Row <= High + 1; ++Row) {
      Count += Coverage[static_cast<std::size_t>(Row - Low)];
      const bool Covered = Row <= High && Count >= Needed;
      if (Covered && RunStart < 0) RunStart = Row;
      if (!Covered && RunStart >= 0) {
        if (Row - RunStart > Best.Last - Best.First + 1) {
          Best.First = RunStart;
          Best.Last = Row - 1;
        }
        RunStart = -1;
      }
    }
    if (Best.Last >= Best.First) Strips.push_back(Best);
  }
  return Strips;
}

// Each bar row is the per-channel median across the strip, so that JPEG
// noise and blended edge columns do not move it. Of a wide strip 16 columns
// spread across it are enough for that.
std::vector<TColor> RowColors(const TPlane& Plane, const TStrip& Strip) {
  std::vector<TColor> Colors;
  Colors.reserve(static_cast<std::size_t>(Strip.Last - Strip.First + 1));
  std::array<std::vector<int>, 3> Channels;
  const int Across = Strip.Right - Strip.Left + 1;
  const int Step = (Across + 15) / 16;
  const auto Middle = static_cast<std::ptrdiff_t>((Across + Step - 1) / Step / 2);
  for (int Row = Strip.First; Row <= Strip.Last; ++Row) {
    for (auto& Channel : Channels) Channel.clear();
    for (int X = Strip.Left; X <= Strip.Right; X += Step) {
      const TColor Pixel = Plane.At(X, Row);
      Channels[0].push_back(RedOf(Pixel));
      Channels[1].push_back(GreenOf(Pixel));
      Channels[2].push_back(BlueOf(Pixel));
    }
    std::array<int, 3> Median{};
    for (std::size_t Index = 0; Index < Channels.size(); ++Index) {
      std::vector<int>& Channel = Channels[Index];
      std::nth_element(Channel.begin(), Channel.begin() + Middle, Channel.end());
      Median[Index] = Channel[static_cast<std::size_t>(Middle)];
    }
    Colors.push_back(RGB(Median[0], Median[1], Median[2]));
  }
  return Colors;
}

// Most strips are a scene's flat patches: a look at every fourth row against
// the strip's middle column rules them out before any median is taken.
bool RoughlyFlatAcross(const TPlane& Plane, const TStrip& Strip) {
  const int Centre = (Strip.Left + Strip.Right) / 2;
  long Sum = 0;
  long Count = 0;
  for (int Row = Strip.First; Row <= Strip.Last; Row += 4) {
    const TColor Reference = Plane.At(Centre, Row);
    for (int X = Strip.Left; X <= Strip.Right; ++X) Sum += ChannelDistance(Reference, Plane.At(X, Row));
    Count += Strip.Right - Strip.Left + 1;
  }
  return static_cast<double>(Sum) <= 2 * MaxSpread * static_cast<double>(Count);
}

// The middle column's path between the coarse samples: what the medians'
// path will be, give or take noise.
int RoughCoarsePath(const TPlane& Plane, const TStrip& Strip) {
  const int Centre = (Strip.Left + Strip.Right) / 2;
  const int Length = Strip.Last - Strip.First + 1;
  const int Samples = static_cast<int>(CoarseSamples);
  int Coarse = 0;
  for (int Index = 1; Index < Samples; ++Index) {
    Coarse += ChannelDistance(Plane.At(Centre, Strip.First + (Index - 1) * (Length - 1) / (Samples - 1)),
                              Plane.At(Centre, Strip.First + Index * (Length - 1) / (Samples - 1)));
  }
  return Coarse;
}

// Sixteen pixels tell a strip that ranges too little, before any other look.
bool RoughlyRanging(const TPlane& Plane, const TStrip& Strip) { return 2 * RoughCoarsePath(Plane, Strip) >= MinCoarsePath; }

// The middle column alone, looser than the test of the medians: most strips
// that are flat across are a scene's patches whose colour zigzags along.
bool RoughlySmooth(const TPlane& Plane, const TStrip& Strip) {
  const int Centre = (Strip.Left + Strip.Right) / 2;
  const int Coarse = RoughCoarsePath(Plane, Strip);
  int Fine = 0;
  for (int Row = Strip.First + 1; Row <= Strip.Last; ++Row) {
    Fine += std::max(0, ChannelDistance(Plane.At(Centre, Row - 1), Plane.At(Centre, Row)) - 4);
  }
  return Fine <= 3 * Coarse;
}

// The end analysis, for found strips and given boxes alike. A frame, a
// border, a band of label ground or JPEG's ringing at a bar's end is a few
// rows whose colour jumps away from the bar's progression: a frame is one or
// two pixels thick, and JPEG, which keeps colour at half resolution, blends
// one or two rows more; so only the last EndReach steps at each end are
// looked at, and the deepest jump among them cuts the end off. A jump is a
// step of at least JumpFactor times the bar's median step: a palette's steps
// vary along it, an iron bar's near its white end are up to three times its
// median, and a fourth time is left for JPEG's noise on them. It is also
// at least EdgeFactor times the step next to it on the bar's side: an edge
// is one sharp step, where a palette's steps grow gradually. A step under
// MinJump (three times the 8 levels a flat row carries at quality 75) is
// never a jump, so that a bar of tiny steps keeps its rows. The analysis is
// repeated until it cuts nothing: a box given with a margin beyond its frame
// loses the margin first, then the frame; and a strip it has settled is
// settled for good, so that a found box given back is cut exactly as found.
constexpr std::size_t EndReach = 4;
constexpr int JumpFactor = 4;
constexpr int EdgeFactor = 2;
constexpr int MinJump = 3 * 8;

// The rows to drop at each end of Colors, and the jumps that cut them.
struct TEndCut {
  int Start = 0;
  int End = 0;
  int StartJump = 0;
  int EndJump = 0;
  int Median = 0;
};

std::vector<int> StepsOf(const std::vector<TColor>& Colors) {
  std::vector<int> Steps;
  for (std::size_t Index = 1; Index < Colors.size(); ++Index) Steps.push_back(ChannelDistance(Colors[Index - 1], Colors[Index]));
  return Steps;
}

int MedianStep(std::vector<int> Steps) {
  std::nth_element(Steps.begin(), Steps.begin() + static_cast<std::ptrdiff_t>(Steps.size() / 2), Steps.end());
  return Steps[Steps.size() / 2];
}

// Whether a step of Size next to one of Beside, on a bar whose median step
// is Median, is an edge rather than the bar's own.
bool IsEdge(int Size, int Beside, int Median) noexcept {
  return Size >= std::max(MinJump, JumpFactor * Median) && Size >= EdgeFactor * Beside;
}

// Whether the steps Steps[Step], Steps[Step + Outward], ... towards the end
// the walk outward heads to are an edge: a step that is one (IsEdge against
// its neighbour inward) with the run of jumps it ends beyond it, standing out
// from the step outside that run too. A frame meets the bar in one sharp
// change, or two where JPEG blended a row, between two smooth stretches; a
// palette's steep end (a rainbow's black into blue) changes fast on both
// sides of any one of its steps.
bool EndEdge(const std::vector<int>& Steps, std::size_t Step, int Outward, int Median) {
  const int Inward = -Outward;
  const auto At = [&](std::ptrdiff_t Index) { return Steps[static_cast<std::size_t>(Index)]; };
  const auto Here = static_cast<std::ptrdiff_t>(Step);
  const std::ptrdiff_t Inner = Here + Inward;
  if (Inner < 0 || Inner >= static_cast<std::ptrdiff_t>(Steps.size()) || !IsEdge(At(Here), At(Inner), Median)) return false;
  const int Jump = std::max(MinJump, JumpFactor * Median);
  int Run = 0;
  std::ptrdiff_t Index = Here;
  for (; Index >= 0 && Index < static_cast<std::ptrdiff_t>(Steps.size()) && At(Index) >= Jump; Index += Outward) Run += At(Index);
  return Index < 0 || Index >= static_cast<std::ptrdiff_t>(Steps.size()) || Run >= EdgeFactor * At(Index);
}

// Whether the colours past a jump at Steps[Step] go on the way the bar was
// going: each channel that jumps (by more than the 16 levels within which
// rows count as one colour) moves as it did over the bar's last four rows,
// and two rows further out it has moved on the same way by more than that
// again, while no other channel has moved by more than that against its way
// there: a palette's steep end (iron's yellow into white, steeper still in
// a shrunk picture), where a frame or label ground stands still or turns
// back.
bool GoesOn(const std::vector<TColor>& Colors, std::size_t Step, int Outward) {
  const auto Inner = static_cast<std::ptrdiff_t>(Step) + (Outward < 0 ? 1 : 0);
  const std::ptrdiff_t Outer = Inner + Outward;
  const std::ptrdiff_t Before = Inner - 4 * Outward;
  const std::ptrdiff_t Beyond = Outer + 2 * Outward;
  const auto Size = static_cast<std::ptrdiff_t>(Colors.size());
  if (Before < 0 || Before >= Size || Beyond < 0 || Beyond >= Size) return false;
  const auto At = [&](std::ptrdiff_t Row) { return Colors[static_cast<std::size_t>(Row)]; };
  bool Jumped = false;
  for (const auto Channel : {RedOf, GreenOf, BlueOf}) {
    const int Jump = Channel(At(Outer)) - Channel(At(Inner));
    const int Along = Channel(At(Inner)) - Channel(At(Before));
    const int On = Channel(At(Beyond)) - Channel(At(Outer));
    if (std::abs(Jump) <= 16) {
      if (std::abs(On) > 16 && (Along == 0 || (On > 0) != (Along > 0))) return false;
      continue;
    }
    if ((Along > 0) != (Jump > 0) || Along == 0 || (On > 0) != (Jump > 0) || std::abs(On) <= 16) return false;
    Jumped = true;
  }
  return Jumped;
}

// The picture's rows just past a strip's ends, as many as GoesOn looks
// beyond its outermost row, nearest the strip first: Before the first row,
// After the last. The end analysis cut a steep end's jumps one pass after
// another where it could not see the rows past the strip go on.
constexpr int PastLooked = 2;

struct TPastRows {
  std::vector<TColor> Before;
  std::vector<TColor> After;
};

// Up to Count rows past each end of Strip on the picture, each taken as the
// strip's own rows are.
TPastRows PastRows(const TPlane& Plane, const TStrip& Strip, int Count = PastLooked) {
  TPastRows Past;
  for (int Row = Strip.First - 1; Row >= std::max(0, Strip.First - Count); --Row) {
    Past.Before.push_back(RowColors(Plane, {Strip.Left, Strip.Right, Row, Row}).front());
  }
  for (int Row = Strip.Last + 1; Row <= std::min(Plane.Height - 1, Strip.Last + Count); ++Row) {
    Past.After.push_back(RowColors(Plane, {Strip.Left, Strip.Right, Row, Row}).front());
  }
  return Past;
}

// The strip's colours with the rows past them: Before reversed, Colors, After.
std::vector<TColor> WithPast(const std::vector<TColor>& Colors, const TPastRows& Past) {
  std::vector<TColor> Along(Past.Before.rbegin(), Past.Before.rend());
  Along.insert(Along.end(), Colors.begin(), Colors.end());
  Along.insert(Along.end(), Past.After.begin(), Past.After.end());
  return Along;
}

TEndCut CutEnds(const std::vector<TColor>& Colors, const TPastRows& Past) {
  TEndCut Cut;
  const std::vector<int> Steps = StepsOf(Colors);
  if (Steps.size() < 2) return Cut;
  const std::vector<TColor> Along = WithPast(Colors, Past);
  const std::size_t Offset = Past.Before.size();
  Cut.Median = MedianStep(Steps);
  // Of a short strip at most a quarter of its steps at each end, so that
  // half of it always stays.
  const std::size_t Reach = std::min<std::size_t>(EndReach, Steps.size() / 4);
  for (std::size_t Step = Reach; Step-- > 0;) {
    if (EndEdge(Steps, Step, -1, Cut.Median) && !GoesOn(Along, Step + Offset, -1)) {
      Cut.Start = static_cast<int>(Step) + 1;
      Cut.StartJump = Steps[Step];
      break;
    }
  }
  for (std::size_t Step = Steps.size() - Reach; Step < Steps.size(); ++Step) {
    if (EndEdge(Steps, Step, 1, Cut.Median) && !GoesOn(Along, Step + Offset, 1)) {
      Cut.End = static_cast<int>(Steps.size() - Step);
      Cut.EndJump = Steps[Step];
      break;
    }
  }
  return Cut;
}

// A bar's colour changes along it without an edge: a strip that holds one
// with a bar's length of rows on either side (a bar run on through a light
// frame into a light scene) is two strips, each judged for itself. Edges
// nearer an end are the end analysis's.
std::vector<TStrip> SplitAtEdges(const std::vector<TColor>& Colors, const TStrip& Strip) {
  const std::vector<int> Steps = StepsOf(Colors);
  if (Steps.size() < 2 * static_cast<std::size_t>(MinLength)) return {Strip};
  const int Median = MedianStep(Steps);
  std::vector<TStrip> Pieces;
  TStrip Piece = Strip;
  for (std::size_t Step = MinLength - 1; Step + MinLength < Steps.size(); ++Step) {
    const int Row = Strip.First + static_cast<int>(Step);  // the row above the step
    if (Row - Piece.First + 1 < MinLength) continue;
    if (!IsEdge(Steps[Step], std::max(Steps[Step - 1], Steps[Step + 1]), Median)) continue;
    Pieces.push_back({Piece.Left, Piece.Right, Piece.First, Row});
    Piece.First = Row + 1;
  }
  Pieces.push_back(Piece);
  return Pieces;
}

// The colour distance travelled through 16 rows spread evenly along the bar:
// how far its colours range, blind to noise.
int CoarsePath(const std::vector<TColor>& Colors) {
  int Path = 0;
  for (std::size_t Index = 1; Index < CoarseSamples; ++Index) {
    Path += ChannelDistance(Colors[(Index - 1) * (Colors.size() - 1) / (CoarseSamples - 1)],
                            Colors[Index * (Colors.size() - 1) / (CoarseSamples - 1)]);
  }
  return Path;
}

// A bar's colour changes smoothly: row by row it travels little further than
// between the coarse samples, where a textured scene zigzags. It also ranges
// far: a flat or faint strip is no bar.
bool Smooth(const std::vector<TColor>& Colors) {
  const int Coarse = CoarsePath(Colors);
  int Fine = 0;
  // Steps within the quantisation of 16-bit colour (4 levels) are not counted:
  // a bar stored at 5-6-5 bits zigzags by them.
  for (std::size_t Index = 1; Index < Colors.size(); ++Index) {
    Fine += std::max(0, ChannelDistance(Colors[Index - 1], Colors[Index]) - 4);
  }
  return Coarse >= MinCoarsePath && 5 * Fine <= 8 * Coarse;
}

// A bar stands out from what lies beside it (a frame, a border, the scene)
// along most of its length. A frame may be one pixel thin and JPEG blends
// the column next to an edge with both sides, so of the two columns out on
// each side the one that differs more counts; the columns the trim took off
// its sides (Beside) are its blended edge, not what lies beside it, and are
// passed over.
bool Distinct(const TPlane& Plane, const TStrip& Strip, const std::vector<TColor>& Colors,
              const TBarTrim& Beside) {
  int Sides = 0;
  int Differing = 0;
  for (const int Outward : {-1, 1}) {
    const int Edge = (Outward < 0 ? Strip.Left : Strip.Right) + Outward * (Outward < 0 ? Beside.SideStart : Beside.SideEnd);
    if (Edge + Outward < 0 || Edge + Outward >= Plane.Width) continue;
    ++Sides;
    int Most = 0;
    for (const int Gap : {1, 2}) {
      const int X = Edge + Outward * Gap;
      if (X < 0 || X >= Plane.Width) continue;
      int Count = 0;
      for (int Row = Strip.First; Row <= Strip.Last; ++Row) {
        Count += ChannelDistance(Colors[static_cast<std::size_t>(Row - Strip.First)], Plane.At(X, Row)) > 2 * AcrossNoise;
      }
      Most = std::max(Most, Count);
    }
    Differing += Most;
  }
  return Sides > 0 && 2 * Differing >= Sides * static_cast<int>(Colors.size());
}

// A bar never comes back to a colour it left: rows a quarter of its length
// apart differ clearly. (A scene's gradient up to a hot spot and down again
// does come back.) A tenth of the pairs may fail, for a flat saturated end.
bool ComesBack(const std::vector<TColor>& Colors) {
  constexpr int Samples = 16;
  std::array<TColor, Samples> Picked{};
  for (int Index = 0; Index < Samples; ++Index) {
    Picked[static_cast<std::size_t>(Index)] =
        Colors[static_cast<std::size_t>(Index) * (Colors.size() - 1) / (Samples - 1)];
  }
  int Pairs = 0;
  int Close = 0;
  for (int A = 0; A < Samples; ++A) {
    for (int B = A + Samples / 4; B < Samples; ++B) {
      ++Pairs;
      if (ChannelDistance(Picked[static_cast<std::size_t>(A)], Picked[static_cast<std::size_t>(B)]) < 16) ++Close;
    }
  }
  return Close * 10 > Pairs;
}

// How far a strip's pixels lie from their row's colour, on average. The
// outermost columns are left out where the strip is wide enough, since JPEG
// blends them with what lies beside.
double Spread(const TPlane& Plane, const TStrip& Strip, const std::vector<TColor>& Colors) {
  const int Inset = Strip.Right - Strip.Left + 1 >= 4 ? 1 : 0;
  long Sum = 0;
  long Count = 0;
  for (int Row = Strip.First; Row <= Strip.Last; ++Row) {
    for (int X = Strip.Left + Inset; X <= Strip.Right - Inset; ++X) {
      Sum += ChannelDistance(Colors[static_cast<std::size_t>(Row - Strip.First)], Plane.At(X, Row));
      ++Count;
    }
  }
  return static_cast<double>(Sum) / static_cast<double>(Count);
}

// A given box may hold the bar's frame, or a column JPEG blended with it,
// at its sides: an outer column is the bar's when at least half of its
// pixels lie within JPEG's noise of their row's colour, as the columns of a
// found strip agree pairwise. The others are dropped before the ends are
// looked at.
bool OfTheBar(const TPlane& Plane, const TStrip& Strip, const std::vector<TColor>& Colors, int X) {
  int Near = 0;
  for (int Row = Strip.First; Row <= Strip.Last; ++Row) {
    Near += ChannelDistance(Colors[static_cast<std::size_t>(Row - Strip.First)], Plane.At(X, Row)) <= AcrossNoise;
  }
  return 2 * Near >= Strip.Last - Strip.First + 1;
}

struct TSettled {
  TStrip Strip;
  std::vector<TColor> Colors;
  TBarTrim Trim;
  // Whether rows were cut at the start (end) as the scene the strip ran on into.
  bool RanOnStart = false;
  bool RanOnEnd = false;
  // The strip's first and last rows before the run-on rule first cut there.
  int RanOnFirst = 0;
  int RanOnLast = 0;
};

// A bar runs through its palette once, and the scene is painted through the
// same palette: rows past a bar's end where the strip ran on into the scene
// (a frameless bar, or a frame that resampling spread over more rows than
// the end analysis looks at) show colours the bar shows further in, after
// its path had clearly left them (by twice JPEG's noise across a bar), to
// within the 16 levels by which the bar never comes back. The rows to drop
// at each end, of at most an eighth of the strip, so that the scene's rows
// are told by the bar they run on from.
struct TReturning {
  int Start = 0;
  int End = 0;
};

bool Returns(const std::vector<TColor>& Colors, std::size_t Row, int Inward) {
  bool Left = false;
  for (auto Other = static_cast<std::ptrdiff_t>(Row) + Inward;
       Other >= 0 && Other < static_cast<std::ptrdiff_t>(Colors.size()); Other += Inward) {
    const int Distance = ChannelDistance(Colors[Row], Colors[static_cast<std::size_t>(Other)]);
    if (Distance > 2 * AcrossNoise) Left = true;
    if (Left && Distance < 16) return true;
  }
  return false;
}

TReturning ReturningEnds(const std::vector<TColor>& Colors) {
  TReturning Ends;
  const std::size_t Reach = Colors.size() / 8;
  for (std::size_t Row = 0; Row < Reach; ++Row) {
    if (Returns(Colors, Row, 1)) Ends.Start = static_cast<int>(Row) + 1;
    if (Returns(Colors, Colors.size() - 1 - Row, -1)) Ends.End = static_cast<int>(Row) + 1;
  }
  return Ends;
}

// A bar's end that lies on a ground of its own end colour (a white-hot grey
// bar's black end on a black background), or whose frame resampling blurred
// over more rows than the end analysis looks at, lets a found strip run on
// over rows that are simply what lies beside it: the background, then the
// ground the end's number is printed on. Such rows match the columns beside
// the strip within JPEG's noise across a bar; where the bar's own end rows
// match them too, only the bar's progression tells them apart. A palette
// drawn over a bar's rows holds each of its colours over about as many rows
// as any other, so the bar stands still (within StillNoise, the rounding by
// which resampling moves a flat colour) no longer than the longest such run
// in its middle half; and it never turns back from the way it was heading
// into its end by more than the 16 levels within which rows count as one
// colour. So the walk outward starts a little way inside (EndReach rows, a
// blended edge's, before the matching rows), with each channel's way taken
// from the rows before that, and the first matching row that stands still
// longer than the bar does, or turns back, is where the cut starts: of the
// bar's own end colour as many rows stay as the bar holds any colour, a
// label ground past a blurred edge goes whole, and the end analysis then
// takes the blurred edge. At most an eighth of the strip, as for rows
// returning to the bar's colours.
constexpr int StillNoise = 2;
constexpr int TurnBack = 16;

// Channel 0, 1, 2 of Color: red, green, blue.
int ChannelOf(TColor Color, int C) { return C == 0 ? RedOf(Color) : C == 1 ? GreenOf(Color) : BlueOf(Color); }

int LongestStill(const std::vector<TColor>& Colors, std::size_t First, std::size_t Last) {
  int Longest = 0;
  std::size_t Start = First;
  for (std::size_t Row = First; Row <= Last; ++Row) {
    if (ChannelDistance(Colors[Start], Colors[Row]) > StillNoise) Start = Row;
    Longest = std::max(Longest, static_cast<int>(Row - Start) + 1);
  }
  return Longest;
}

// Whether the strip's row Row matches what lies beside it on every side the
// picture has: of the two columns out (past the columns trimmed off its
// sides), the one that differs more, as Distinct looks, lies within JPEG's
// noise across a bar (or Within).
bool LikeItsSides(const TPlane& Plane, const TStrip& Strip, const TBarTrim& Beside, TColor Color, int Row,
                  int Within = AcrossNoise) {
  int Sides = 0;
  for (const int Outward : {-1, 1}) {
    const int Edge = Outward < 0 ? Strip.Left - Beside.SideStart : Strip.Right + Beside.SideEnd;
    if (Edge + Outward < 0 || Edge + Outward >= Plane.Width) continue;
    for (const int Gap : {1, 2}) {
      const int X = Edge + Outward * Gap;
      if (X >= 0 && X < Plane.Width && ChannelDistance(Color, Plane.At(X, Row)) > Within) return false;
    }
    ++Sides;
  }
  return Sides > 0;
}

// The rows to drop at one end (Outward -1: the first rows, 1: the last).
int RunOnRows(const TPlane& Plane, const TStrip& Strip, const TBarTrim& Beside, const std::vector<TColor>& Colors,
              int Outward) {
  const auto Size = static_cast<std::ptrdiff_t>(Colors.size());
  const auto RowAt = [&](std::ptrdiff_t Index) { return Outward < 0 ? Index : Size - 1 - Index; };  // Index from the end
  const std::ptrdiff_t Reach = Size / 8;
  const auto Matches = [&](std::ptrdiff_t Index) {
    return LikeItsSides(Plane, Strip, Beside, Colors[static_cast<std::size_t>(RowAt(Index))],
                        Strip.First + static_cast<int>(RowAt(Index)));
  };
  // The outermost row or two may blend with what lies past the strip's end
  // (the number's ink): they go with the matching rows they end.
  std::ptrdiff_t Blended = 0;
  while (Blended < 2 && Blended < Size && !Matches(Blended)) ++Blended;
  std::ptrdiff_t Matching = Blended;  // rows from the end that match what lies beside, and those
  while (Matching < Size / 2 && Matches(Matching)) ++Matching;
  if (Matching == Blended) return 0;
  // The walk starts where the rows matching what lies beside begin, however
  // many there are, so that a strip cut settles: its end then stands still
  // no longer than the bar does.
  const std::ptrdiff_t Start = Matching + static_cast<std::ptrdiff_t>(EndReach);  // from the end
  const std::ptrdiff_t Before = Start + MinLength / 4;
  if (Before >= Size / 2) return 0;
  const int Still = LongestStill(Colors, Colors.size() / 4, 3 * Colors.size() / 4);
  // A turn is judged on the median of each row and its neighbours: JPEG's
  // noise moves one row's colour by as much as a label ground's step.
  const auto Steady = [&](std::ptrdiff_t Index, int C) {
    std::array<int, 3> Three{};
    for (std::ptrdiff_t Near = -1; Near <= 1; ++Near) {
      const std::ptrdiff_t At = std::clamp<std::ptrdiff_t>(Index + Near, 0, Size - 1);
      Three[static_cast<std::size_t>(Near + 1)] = ChannelOf(Colors[static_cast<std::size_t>(RowAt(At))], C);
    }
    std::sort(Three.begin(), Three.end());
    return Three[1];
  };
  std::array<int, 3> Way{};
  std::array<int, 3> Furthest{};
  // A channel goes one way when it moved so over both halves of the rows
  // before the walk; one that rose and fell there (a rainbow's red through
  // magenta) tells nothing.
  const std::ptrdiff_t Middle = (Start + Before) / 2;
  for (int C = 0; C < 3; ++C) {
    const int First = Steady(Middle, C) - Steady(Before, C);
    const int Second = Steady(Start, C) - Steady(Middle, C);
    const bool Moved = std::abs(First + Second) > StillNoise && (First > 0) == (Second > 0) && First != 0 && Second != 0;
    Way[static_cast<std::size_t>(C)] = Moved ? (Second > 0 ? 1 : -1) : 0;
    Furthest[static_cast<std::size_t>(C)] = Steady(Start, C);
  }
  std::ptrdiff_t RunStart = Start;
  for (std::ptrdiff_t Index = Start - 1; Index >= 0; --Index) {
    const TColor Color = Colors[static_cast<std::size_t>(RowAt(Index))];
    bool Back = false;
    for (int C = 0; C < 3; ++C) {
      const auto K = static_cast<std::size_t>(C);
      const int Value = Steady(Index, C);
      if (Way[K] > 0) Furthest[K] = std::max(Furthest[K], Value);
      if (Way[K] < 0) Furthest[K] = std::min(Furthest[K], Value);
      Back = Back || (Way[K] > 0 ? Furthest[K] - Value : Way[K] < 0 ? Value - Furthest[K] : 0) > TurnBack;
    }
    if (ChannelDistance(Colors[static_cast<std::size_t>(RowAt(RunStart))], Color) > StillNoise) RunStart = Index;
    // Only where the strip looks like its surroundings: before, a turn or a
    // stand is the bar's own.
    if (Index < Matching && (Back || RunStart - Index + 1 > Still)) return static_cast<int>(std::min(Index + 1, Reach));
  }
  return 0;
}

// The strip without its frame: the sides' columns and the ends' rows that
// are not the bar's, taken off until none is left to take. A found strip
// (Found) also loses the rows where it ran on into the scene; a box given as
// the bar is the user's word for where it ends.
TSettled Settle(const TPlane& Plane, TStrip Strip, bool Found = false) {
  TSettled Settled;
  TBarTrim& Trim = Settled.Trim;
  for (;;) {
    Settled.Colors = RowColors(Plane, Strip);
    bool Cut = false;
    while (Strip.Right > Strip.Left && !OfTheBar(Plane, Strip, Settled.Colors, Strip.Left)) {
      ++Strip.Left;
      ++Trim.SideStart;
      Cut = true;
    }
    while (Strip.Right > Strip.Left && !OfTheBar(Plane, Strip, Settled.Colors, Strip.Right)) {
      --Strip.Right;
      ++Trim.SideEnd;
      Cut = true;
    }
    if (Cut) continue;
    const TEndCut Ends = CutEnds(Settled.Colors, PastRows(Plane, Strip));
    if (Ends.Start + Ends.End == 0) {
      TReturning Scene = Found ? ReturningEnds(Settled.Colors) : TReturning{};
      if (Found) {
        Scene.Start = std::max(Scene.Start, RunOnRows(Plane, Strip, Trim, Settled.Colors, -1));
        Scene.End = std::max(Scene.End, RunOnRows(Plane, Strip, Trim, Settled.Colors, 1));
      }
      if (Scene.Start + Scene.End == 0) break;
      if (Scene.Start > 0 && !Settled.RanOnStart) Settled.RanOnFirst = Strip.First;
      if (Scene.End > 0 && !Settled.RanOnEnd) Settled.RanOnLast = Strip.Last;
      Strip.First += Scene.Start;
      Strip.Last -= Scene.End;
      Settled.RanOnStart = Settled.RanOnStart || Scene.Start > 0;
      Settled.RanOnEnd = Settled.RanOnEnd || Scene.End > 0;
      continue;
    }
    Strip.First += Ends.Start;
    Strip.Last -= Ends.End;
    Trim.Start += Ends.Start;
    Trim.End += Ends.End;
    Trim.StartJump = std::max(Trim.StartJump, Ends.StartJump);
    Trim.EndJump = std::max(Trim.EndJump, Ends.EndJump);
    Trim.MedianStep = Ends.Median;
  }
  Settled.Strip = Strip;
  return Settled;
}

std::string Decimal(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f", Value);
  return Text;
}

// The first of a bar's tests the settled strip fails, in words; "" when it
// passes them all.
std::string FailedTest(const TPlane& Plane, const TSettled& Settled) {
  const TStrip& Strip = Settled.Strip;
  const std::vector<TColor>& Colors = Settled.Colors;
  const int Across = Strip.Right - Strip.Left + 1;
  const int Length = Strip.Last - Strip.First + 1;
  if (Length < MinLength || Length < MinAspect * Across) {
    return "it is " + std::to_string(Length) + " rows long and " + std::to_string(Across) +
           " across: a bar is at least " + std::to_string(MinLength) + " rows long and " + std::to_string(MinAspect) +
           " times as long as it is across";
  }
  if (Across < MinAcross) {
    return "it is 1 pixel across: a bar is at least " + std::to_string(MinAcross) +
           ", to be seen to be of one colour across";
  }
  if (const double Spreads = Spread(Plane, Strip, Colors); Spreads > MaxSpread) {
    return "it is not of one colour across: its pixels lie " + Decimal(Spreads) +
           " levels from their row's colour on average, a bar's within " + Decimal(MaxSpread);
  }
  const int Coarse = CoarsePath(Colors);
  if (Coarse < MinCoarsePath) {
    return "its colours range too little: 16 rows spread along it lie " + std::to_string(Coarse) +
           " levels apart in all, a bar's at least " + std::to_string(MinCoarsePath);
  }
  if (!Smooth(Colors)) return "its colour does not change smoothly along it: row by row it zigzags";
  if (ComesBack(Colors)) return "it comes back to colours it has left, as a bar never does";
  return "";
}

// A false-colour palette shows temperature as lightness as much as hue, so
// that a picture keeps its contrast: iron and grey run from near black to
// near white, a rainbow from black or deep blue through yellow to white or
// red; and the bar prints the whole palette, its ends at the range's ends. A
// strip of the scene holds only the temperatures along it, a stretch of the
// palette: sky, a wall or the ground beside a label box span half to two
// thirds of the lightness scale. So a found strip's rows span at least two
// thirds of it (170 levels of Rec. 601 luma); JPEG at quality 50 and
// resampling to half the size blend a bar's end rows with its frame, which
// costs it 10 to 15 levels of the 180 to 250 a camera's palette spans.
constexpr int MinLightnessSpan = 170;

bool SpansThePalette(const std::vector<TColor>& Colors) {
  int Darkest = 255;
  int Lightest = 0;
  for (const TColor Color : Colors) {
    Darkest = std::min(Darkest, LumaOf(Color));
    Lightest = std::max(Lightest, LumaOf(Color));
  }
  return Lightest - Darkest >= MinLightnessSpan;
}

// Whether a found strip's bar goes on past its end at Outward (-1: the
// first row, 1: the last), so that the picture does not say where it ends.
// A camera's bar ends where its palette meets its frame, the ground its
// numbers are printed on, or the picture's edge, in an edge: a jump that
// does not go on the way the bar was going (GoesOn). JPEG, which keeps
// colour at half resolution, may leave the bar's last row or two blended
// towards the frame with steps no larger than the bar's, which the search
// may stop short of; so the edge is looked for among the first PastBlend + 1
// rows past the end, read as the strip's rows are. The bar goes on past the
// end where none of them is an edge: JPEG's noise across a near-flat end
// (8x8 blocks coded apart, each with its own error) broke the column pairs'
// agreement further in, and the rows past still step as the bar does, or
// zigzag by a jump's size yet stay within that noise (AcrossNoise) of the
// end's colour, which no frame or ground past a jump does; or
// where the jump among them goes on the bar's way and, two rows on, is
// still unlike what lies beside the bar (LikeItsSides): a palette's steep
// end, which a shrunk picture makes steeper still, and which the end
// analysis cut for want of the rows past the strip's end to see it go on.
// A ground or the scene past a frameless end turns to what lies beside.
// The readings near such an end would be off by the rows lost.
constexpr int PastBlend = 2;

bool GoesOnPast(const TPlane& Plane, const TStrip& Strip, const TBarTrim& Beside, const std::vector<TColor>& Colors,
                int Outward) {
  // The rows past the end, as far as the walk and GoesOn's look two rows
  // beyond a jump go; the end itself at End, the rows past it after it.
  const TPastRows Rows = PastRows(Plane, Strip, PastBlend + 3);
  const std::vector<TColor>& Past = Outward < 0 ? Rows.Before : Rows.After;
  if (Past.empty() || Colors.size() < 2) return false;
  std::vector<TColor> Along = Colors;
  if (Outward < 0) std::reverse(Along.begin(), Along.end());
  const std::size_t End = Along.size() - 1;
  Along.insert(Along.end(), Past.begin(), Past.end());
  const int Next = Outward < 0 ? Strip.First - 1 : Strip.Last + 1;  // the picture's row at End + 1
  const int Jump = std::max(MinJump, JumpFactor * MedianStep(StepsOf(Colors)));
  for (std::size_t At = End + 1; At <= End + 1 + PastBlend; ++At) {
    if (At >= Along.size()) return false;
    const int Step = ChannelDistance(Along[At - 1], Along[At]);
    if ((Step < Jump && Step <= MaxStep) || ChannelDistance(Along[End], Along[At]) <= AcrossNoise) continue;
    const std::size_t Beyond = At + 2;
    return GoesOn(Along, At - 1, 1) &&
           !LikeItsSides(Plane, Strip, Beside, Along[Beyond], Next + Outward * static_cast<int>(Beyond - End - 1));
  }
  return true;
}

// Whether the rows the run-on rule cut at a found strip's end at Outward
// (-1: the first row, 1: the last) go on the bar's way past the end it
// kept into what lies beside the bar, so that the picture does not say
// where among them the bar ends. The rule cuts where rows like what lies
// beside stand still longer than the bar does or turn back; but a bar
// whose end colour is the ground's (a white-hot grey bar's black end on a
// black background) holds near-flat rows there, and JPEG, coding each 8x8
// block apart with its own error (its colour at half resolution), makes a
// few of them stand within StillNoise of one another, or turn, inside the
// bar. A ground, frame or scene past a bar's end stands still, turns back
// or jumps aside; the bar's own rows go on towards its end colour. So the
// rows cut are walked out from the end kept: one that falls back from the
// way more than the noise of two rows that each stand within StillNoise
// (2 * StillNoise) says the cut was right; once they have got further
// along the way than the rows kept by more than that, one that is what
// lies beside the bar within that noise on every side (LikeItsSides) says
// the bar's colour ran on into the ground's: its end lies somewhere among
// rows of the ground's colour, which the picture does not tell apart. A
// frame blended into the end is unlike its sides by more than a flat
// colour's noise. Each channel's way is the bar's over the MinLength / 4
// rows into the end kept, short of the EndReach rows a blended edge takes,
// each row taken as the median of it and its neighbours as the rule takes
// them; a channel that moved no more than StillNoise there has none.
bool CutGoesOn(const TPlane& Plane, const TSettled& Bar, int Outward) {
  const TStrip& S = Bar.Strip;
  const int Outer = Outward < 0 ? Bar.RanOnFirst : Bar.RanOnLast;
  const int End = Outward < 0 ? S.First : S.Last;
  const int Length = S.Last - S.First + 1;
  if ((Outer - End) * Outward <= 0 || Length < MinLength) return false;
  // The picture's rows from MinLength / 4 into the end kept out to the
  // outermost row cut, with one more on each side for the medians, in the
  // way out from the end.
  const int Into = MinLength / 4;
  std::vector<TColor> Rows;
  for (int Row = End - Outward * (Into + 1); Row != Outer + 2 * Outward; Row += Outward) {
    const int At = std::clamp(Row, 0, Plane.Height - 1);
    Rows.push_back(RowColors(Plane, {S.Left, S.Right, At, At}).front());
  }
  const auto Steady = [&](std::size_t Index, int C) {
    std::array<int, 3> Three{ChannelOf(Rows[Index - 1], C), ChannelOf(Rows[Index], C), ChannelOf(Rows[Index + 1], C)};
    std::sort(Three.begin(), Three.end());
    return Three[1];
  };
  const std::size_t Kept = static_cast<std::size_t>(Into) + 1;  // the end kept
  std::array<int, 3> Along{};     // each channel's way: 1, -1, or 0 for none
  std::array<int, 3> Furthest{};  // how far along it the rows kept got
  for (int C = 0; C < 3; ++C) {
    const int Way = Steady(Kept - EndReach, C) - Steady(1, C);
    const auto K = static_cast<std::size_t>(C);
    Along[K] = std::abs(Way) <= StillNoise ? 0 : Way > 0 ? 1 : -1;
    Furthest[K] = Along[K] * Steady(1, C);
    for (std::size_t Row = 2; Row <= Kept; ++Row) Furthest[K] = std::max(Furthest[K], Along[K] * Steady(Row, C));
  }
  bool On = false;
  for (std::size_t Cut = Kept + 1; Cut + 1 < Rows.size(); ++Cut) {
    for (int C = 0; C < 3; ++C) {
      const auto K = static_cast<std::size_t>(C);
      if (Along[K] == 0) continue;
      const int Past = Along[K] * Steady(Cut, C) - Furthest[K];
      if (Past < -2 * StillNoise) return false;
      On = On || Past > 2 * StillNoise;
    }
    const int Row = End + Outward * static_cast<int>(Cut - Kept);
    if (On && LikeItsSides(Plane, S, Bar.Trim, Rows[Cut], Row, 2 * StillNoise)) return true;
  }
  return false;
}

struct TScored {
  TStrip Strip;
  int Score;
  std::optional<THotEnd> UnplacedEnd;
};

// A camera prints its bar inside the picture, with the end values beyond or
// beside its ends: a strip that runs from one edge of the picture to the
// other is the scene's.
bool EdgeToEdge(const TPlane& Plane, const TStrip& Strip) { return Strip.First == 0 && Strip.Last == Plane.Height - 1; }

// Whether a found strip, settled, is a bar by every test.
bool Passes(const TPlane& Plane, const TSettled& Settled) {
  return FailedTest(Plane, Settled).empty() && Distinct(Plane, Settled.Strip, Settled.Colors, Settled.Trim) &&
         !EdgeToEdge(Plane, Settled.Strip) && SpansThePalette(Settled.Colors);
}

std::vector<TScored> Candidates(const TPlane& Plane) {
  std::vector<TScored> Passed;
  for (const TStrip& Grown : GrowStrips(ColumnSeeds(Plane))) {
    const int Across = Grown.Right - Grown.Left + 1;
    const int Untrimmed = Grown.Last - Grown.First + 1;
    if (Across < MinAcross || Untrimmed < MinLength || Untrimmed < MinAspect * Across) continue;
    if (!RoughlyRanging(Plane, Grown) || !RoughlyFlatAcross(Plane, Grown) || !RoughlySmooth(Plane, Grown)) continue;
    for (const TStrip& Piece : SplitAtEdges(RowColors(Plane, Grown), Grown)) {
      const TSettled Settled = Settle(Plane, Piece);
      if (!Passes(Plane, Settled)) continue;
      // Only a strip that is a bar as it stands loses the rows it ran on
      // into the scene: cutting a scene's strip to the piece that looks
      // like one would make a bar of it.
      TSettled Cut = Settle(Plane, Settled.Strip, true);
      Cut.Trim.SideStart += Settled.Trim.SideStart;
      Cut.Trim.SideEnd += Settled.Trim.SideEnd;
      const TSettled& Bar = Passes(Plane, Cut) ? Cut : Settled;
      std::optional<THotEnd> Unplaced;
      if (Bar.RanOnStart ? CutGoesOn(Plane, Bar, -1) : GoesOnPast(Plane, Bar.Strip, Bar.Trim, Bar.Colors, -1)) {
        Unplaced = THotEnd::Start;
      }
      if (Bar.RanOnEnd ? CutGoesOn(Plane, Bar, 1) : GoesOnPast(Plane, Bar.Strip, Bar.Trim, Bar.Colors, 1)) {
        Unplaced = THotEnd::End;
      }
      Passed.push_back({Bar.Strip, CoarsePath(Bar.Colors), Unplaced});
    }
  }
  return Passed;
}

TPlane Cropped(const TPlane& Plane, const TPixelBox& Box) {
  TPlane Part;
  Part.Width = Box.Width;
  Part.Height = Box.Height;
  Part.Pixels.reserve(static_cast<std::size_t>(Box.Width) * static_cast<std::size_t>(Box.Height));
  for (int Y = Box.Y; Y < Box.Y + Box.Height; ++Y) {
    for (int X = Box.X; X < Box.X + Box.Width; ++X) Part.Pixels.push_back(Plane.At(X, Y));
  }
  return Part;
}

}  // namespace

std::vector<TBar> FindColorBars(const TPlane& Plane) {
  struct TCandidate {
    TBar Bar;
    int Score;
  };
  std::vector<TCandidate> All;
  const auto Add = [&All](const TPixelBox& Box, TBarAxis Axis, const TScored& Found) {
    TBar Bar;
    Bar.Box = Box;
    Bar.Axis = Axis;
    Bar.HotEnd = HotEndOf(Axis, false);
    Bar.UnplacedEnd = Found.UnplacedEnd;
    All.push_back({std::move(Bar), Found.Score});
  };
  for (const TScored& Found : Candidates(Plane)) {
    const TStrip& S = Found.Strip;
    Add({S.Left, S.First, S.Right - S.Left + 1, S.Last - S.First + 1}, TBarAxis::Vertical, Found);
  }
  for (const TScored& Found : Candidates(Transposed(Plane))) {
    const TStrip& S = Found.Strip;
    Add({S.First, S.Left, S.Last - S.First + 1, S.Right - S.Left + 1}, TBarAxis::Horizontal, Found);
  }
  // The longest-ranging first; of equal ones the vertical.
  std::stable_sort(All.begin(), All.end(), [](const TCandidate& A, const TCandidate& B) { return A.Score > B.Score; });
  std::vector<TBar> Bars;
  for (const TCandidate& Candidate : All) Bars.push_back(Candidate.Bar);
  return Bars;
}

std::vector<TBar> FindColorBars(const TRaster& Picture) { return FindColorBars(PlaneOf(Picture)); }

std::optional<TBar> FindColorBar(const TRaster& Picture) {
  std::vector<TBar> Bars = FindColorBars(Picture);
  if (Bars.empty()) return std::nullopt;
  return Bars.front();
}

namespace {

// The box with the picture's rows just past its ends, which the end
// analysis reads as it does past a found strip's, so that a found box given
// back is cut as it was found: Lead of them before the box's start.
struct TReach {
  TPixelBox Box;
  int Lead = 0;
};

TReach ReachOf(const TPixelBox& Box, int PictureWidth, int PictureHeight) {
  const bool Horizontal = Box.Width > Box.Height;
  const int First = Horizontal ? Box.X : Box.Y;
  const int Length = Horizontal ? Box.Width : Box.Height;
  const int Lead = std::min(PastLooked, First);
  const int Tail = std::min(PastLooked, (Horizontal ? PictureWidth : PictureHeight) - First - Length);
  return {Horizontal ? TPixelBox{Box.X - Lead, Box.Y, Box.Width + Lead + Tail, Box.Height}
                     : TPixelBox{Box.X, Box.Y - Lead, Box.Width, Box.Height + Lead + Tail},
          Lead};
}

// Part: the pixels of the box's reach, its width per row.
TBarCheck CheckPart(TPlane Part, const TPixelBox& Box, int Lead) {
  const bool Horizontal = Box.Width > Box.Height;
  const int Length = Horizontal ? Box.Width : Box.Height;
  if (Horizontal) Part = Transposed(Part);
  const TSettled Settled = Settle(Part, {0, Part.Width - 1, Lead, Lead + Length - 1});
  TBarCheck Check;
  Check.Failed = FailedTest(Part, Settled);
  Check.Trim = Settled.Trim;
  const TStrip& S = Settled.Strip;
  const int Along = S.First - Lead;
  Check.Strip = Horizontal ? TPixelBox{Box.X + Along, Box.Y + S.Left, S.Last - S.First + 1, S.Right - S.Left + 1}
                           : TPixelBox{Box.X + S.Left, Box.Y + Along, S.Right - S.Left + 1, S.Last - S.First + 1};
  return Check;
}

}  // namespace

TBarCheck CheckColorBar(const TPixelView& Picture, const TPixelBox& Box) {
  const TReach Reach = ReachOf(Box, Picture.Width(), Picture.Height());
  return CheckPart(PlaneOf(Picture, Reach.Box), Box, Reach.Lead);
}

TBarCheck CheckColorBar(const TPlane& Plane, const TPixelBox& Box) {
  const TReach Reach = ReachOf(Box, Plane.Width, Plane.Height);
  return CheckPart(Cropped(Plane, Reach.Box), Box, Reach.Lead);
}
