#include "readings/Grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>

namespace {

// Where one row's values go: the temperatures, and the other planes asked
// for (TOtherPlanes, at the row's start).
struct TRowOut {
  float* Temperature = nullptr;
  float* Distance = nullptr;
  std::int32_t* Row = nullptr;
  std::uint8_t* Flags = nullptr;
};

// Rows First .. First + Count split into at most Threads bands of whole rows,
// band 0 on this thread, each other on a thread of its own:
// Work(FirstRow, RowCount, Band). A band's error is raised here once all are
// done.
template <class TWork>
void OverBands(int First, int Count, int Threads, TWork Work) {
  // Below this many rows a band costs more to start than it saves.
  constexpr int FewestRows = 64;
  const int Bands = std::max(1, std::min(Threads, Count / FewestRows));
  const auto Start = [&](int Band) { return First + static_cast<int>(std::int64_t{Count} * Band / Bands); };
  std::vector<std::future<void>> Others;
  for (int Band = 1; Band < Bands; ++Band) {
    Others.push_back(std::async(std::launch::async, [&, Band] { Work(Start(Band), Start(Band + 1) - Start(Band), Band); }));
  }
  Work(Start(0), Start(1) - Start(0), 0);
  for (std::future<void>& Other : Others) Other.get();
}

// A value and whether it is far as one key, and a word for each key met, in
// an open-addressing array at most half full: a bar gives few distinct
// values (one per row without interpolation), far fewer than the colours
// that read them.
template <class TWord>
class TValueMap {
public:
  static std::uint64_t KeyOf(TColorResult Result) noexcept {
    return std::bit_cast<std::uint32_t>(Result.Value) | (Result.Far ? FarKey : 0);
  }
  static TValueCount CountOf(std::uint64_t Key, std::uint64_t Pixels) noexcept {
    return {std::bit_cast<float>(static_cast<std::uint32_t>(Key)), Pixels, (Key & FarKey) != 0};
  }

  // Key's word, made First where the key is new.
  TWord& At(std::uint64_t Key, TWord First) {
    if (2 * (FUsed + 1) > FKeys.size()) Grow();
    const std::size_t Mask = FKeys.size() - 1;
    std::size_t Slot = HomeOf(Key);
    while (FKeys[Slot] != Key) {
      if (FKeys[Slot] == Empty) {
        FKeys[Slot] = Key;
        FWords[Slot] = First;
        ++FUsed;
        break;
      }
      Slot = (Slot + 1) & Mask;
    }
    return FWords[Slot];
  }

  template <class TVisit>
  void ForEach(TVisit Visit) const {
    for (std::size_t Slot = 0; Slot < FKeys.size(); ++Slot) {
      if (FKeys[Slot] != Empty) Visit(FKeys[Slot], FWords[Slot]);
    }
  }

  void Clear() {
    FKeys.assign(FKeys.size(), Empty);
    FUsed = 0;
  }

private:
  static constexpr std::uint64_t FarKey = std::uint64_t{1} << 32;
  static constexpr std::uint64_t Empty = ~std::uint64_t{0};

  std::size_t HomeOf(std::uint64_t Key) const noexcept {
    return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15u) >> (64 - FBits));
  }

  void Grow() {
    const std::vector<std::uint64_t> Keys = std::move(FKeys);
    const std::vector<TWord> Words = std::move(FWords);
    ++FBits;
    FKeys.assign(std::size_t{1} << FBits, Empty);
    FWords.assign(FKeys.size(), TWord{});
    const std::size_t Mask = FKeys.size() - 1;
    for (std::size_t From = 0; From < Keys.size(); ++From) {
      if (Keys[From] == Empty) continue;
      std::size_t Slot = HomeOf(Keys[From]);
      while (FKeys[Slot] != Empty) Slot = (Slot + 1) & Mask;
      FKeys[Slot] = Keys[From];
      FWords[Slot] = Words[From];
    }
  }

  int FBits = 8;
  std::vector<std::uint64_t> FKeys = std::vector<std::uint64_t>(std::size_t{1} << 8, Empty);
  std::vector<TWord> FWords = std::vector<TWord>(std::size_t{1} << 8, TWord{});
  std::size_t FUsed = 0;
};

// The pixels of a region counted by the value they read and whether it is
// far, folded from the counts of their colours, so that there are few to
// sort.
class TValueTally {
public:
  static std::uint64_t KeyOf(TColorResult Result) noexcept { return TValueMap<std::uint64_t>::KeyOf(Result); }

  void Add(std::uint64_t Key, std::uint64_t Count) { FCounts.At(Key, 0) += Count; }

  void AppendTo(std::vector<TValueCount>& Out) const {
    FCounts.ForEach([&Out](std::uint64_t Key, std::uint64_t Pixels) {
      Out.push_back(TValueMap<std::uint64_t>::CountOf(Key, Pixels));
    });
  }

private:
  TValueMap<std::uint64_t> FCounts;
};

// A value's index among the distinct values a front table holds, keyed as
// TValueTally keys them.
using TValueIndex = TValueMap<std::uint32_t>;

// A thread's own small table in front of the shared one: the shared table's
// cells spread a picture's colours over more memory than the processor's
// nearest caches hold, while this one packs them into one open-addressing
// array at most a quarter full, where nearly every pixel finds its colour in
// the first slot it looks at. A thread keeps it for the next picture read
// against the same table while it holds at most the table's FrontColors (by
// default a small camera picture's, 256 KiB of entries); a fuller one
// starts the next picture empty, and fills again from the shared table, so
// that a batch's colours together never push it out of the processor's
// nearer caches (which cost more time than the refill, measured) nor hold
// memory per job. Each slot names its colour's value by an index into the
// distinct values held (interpolated, each colour's its own): a bar gives
// few (one per row without interpolation), so while a region is counted,
// its pixels are counted by that index, in a small array the processor
// keeps at hand, and folded into the tally with no pass over the slots.
// Counted by slot instead, in an array as large as the table's, a frame's
// count took a fifth longer (measured). The other planes' results (row,
// distance, flags) are kept in a second array beside the first, slot for
// slot, made on the first pass that asks for them, so that a pass of
// temperatures alone moves no more memory.
class TFrontTable {
public:
  // Ready for Values: emptied when the thread last read another table, or
  // holds more than it keeps; with Others, the other planes' results kept
  // for every colour it holds.
  void Attach(TColorValues& Values, bool Others) {
    if (FSerial != Values.Serial() || FCount > Values.FrontColors()) {
      FSerial = Values.Serial();
      // A picture's front table starts as large as it last grew, up to the
      // default size (the pictures of a batch bring about as many colours
      // each), rather than from the smallest, cleared and rehashed at each
      // growth again. One that keeps more (a video thread's) is made once at
      // the size that holds twice as many a quarter full, and emptied in
      // place: grown again from a picture's size every few frames, it held
      // more memory the longer the video ran (9 % more at the peak of one 4x
      // as long, measured).
      const std::size_t Kept = Values.FrontColors();
      FBits = Kept > TColorValues::DefaultFrontColors ? std::max(FBits, static_cast<int>(std::bit_width(8 * Kept - 1)))
                                                      : std::min(FBits, DefaultBits);
      FTable.assign(std::size_t{1} << FBits, TEntry{Empty, 0});
      FMore.clear();
      FValues.clear();
      FCounts.clear();
      FIndex.Clear();
      // Interpolated, nearly every colour reads a value of its own: an index
      // of them would only add its memory, a dozen bytes a colour.
      FShareValues = !Values.Matcher().Options().Interpolate;
      FCount = 0;
    }
    if (Others && FMore.empty()) MakeMore(Values);
  }

  // Count pixels of row Y from X: their values into Out's planes, the
  // temperatures when Write and the others (those not null) when Others,
  // and their colours counted when Count.
  template <bool Write, bool Count, bool Others>
  void ReadRow(TColorValues& Values, const TPixelView& Picture, int Y, int X, int Pixels, const TRowOut& Out) {
    const TRowOut Into = Out;  // held apart from what the rows' writes may reach
    TView Held = View();
    Picture.ForEachKey(Y, X, Pixels,
                       [&](int I, std::uint32_t Key) { Visit<Write, Count, Others>(Values, Held, Key, Into, I); });
  }

  // The counts are all 0 but while a count runs: one a failure left
  // unfinished is cleared here.
  void StartCounting() {
    if (FCounting) std::fill(FCounts.begin(), FCounts.end(), 0);
    FCounting = true;
  }

  // The counts by value, and the counting ended.
  void CountsInto(TValueTally& Tally) {
    for (std::size_t Index = 0; Index < FValues.size(); ++Index) {
      std::uint32_t* Counts = &FCounts[2 * Index];
      const std::uint64_t Pixels = std::uint64_t{Counts[0]} + Counts[1];
      if (Pixels == 0) continue;
      Counts[0] = Counts[1] = 0;
      Tally.Add(TValueTally::KeyOf(FValues[Index]), Pixels);
    }
    FCounting = false;
  }

private:
  struct TEntry {
    std::uint32_t Key;    // 0x00RRGGBB, or Empty
    std::uint32_t Value;  // the index of its value and Far in FValues
  };
  // What the other planes hold for the colour of the same slot.
  struct TMore {
    float Distance;
    std::int32_t Row;
    std::uint8_t Flags;
  };
  static constexpr std::uint32_t Empty = 0x80000000u;  // no colour's key
  static constexpr int FirstBits = 12;
  // The size a table that holds the default colours grows to, a quarter full.
  static constexpr int DefaultBits = std::bit_width(TColorValues::DefaultFrontColors * 4);

  // The arrays as a row's loop holds them: in its registers, where the
  // table's own fields would be read again after each write of the row (a
  // byte's write may reach any of them) and, in a shared library, the
  // thread's table found again by a call. Taken again when a probe has
  // added a colour, which may move them.
  struct TView {
    TEntry* Entries;
    const TColorResult* Values;
    TMore* More;
    std::uint32_t* Counts;
    int Shift;
  };
  TView View() noexcept { return {FTable.data(), FValues.data(), FMore.data(), FCounts.data(), 32 - FBits}; }

  template <bool Write, bool Count, bool Others>
  void Visit(TColorValues& Values, TView& Held, std::uint32_t Key, const TRowOut& Out, int I) {
    std::size_t Slot = static_cast<std::size_t>((Key * 0x9E3779B1u) >> Held.Shift);
    if (Held.Entries[Slot].Key != Key) [[unlikely]] {
      Slot = Probe(Values, Key, Slot);
      Held = View();
    }
    const std::uint32_t Value = Held.Entries[Slot].Value;
    if constexpr (Write) Out.Temperature[I] = Held.Values[Value].Value;
    if constexpr (Others) {
      const TMore& More = Held.More[Slot];
      if (Out.Distance != nullptr) Out.Distance[I] = More.Distance;
      if (Out.Row != nullptr) Out.Row[I] = More.Row;
      if (Out.Flags != nullptr) Out.Flags[I] = More.Flags;
    }
    // Neighbouring pixels often share a value: the even and the odd ones
    // count apart, so that one count's increment need not wait for the last.
    if constexpr (Count) ++Held.Counts[2 * std::size_t{Value} + (static_cast<unsigned>(I) & 1)];
  }

  std::size_t Probe(TColorValues& Values, std::uint32_t Key, std::size_t Slot) {
    const std::size_t Mask = FTable.size() - 1;
    while (true) {
      const std::uint32_t Held = FTable[Slot].Key;
      if (Held == Key) return Slot;
      if (Held == Empty) break;
      Slot = (Slot + 1) & Mask;
    }
    const TColorResult Result = Values.ResultOfKey(Key);
    const auto Next = static_cast<std::uint32_t>(FValues.size());
    const std::uint32_t Value = FShareValues ? FIndex.At(TValueTally::KeyOf(Result), Next) : Next;
    if (Value == Next) {
      FValues.push_back(Result);
      FCounts.insert(FCounts.end(), 2, 0);
    }
    FTable[Slot] = {Key, Value};
    if (!FMore.empty()) FMore[Slot] = MoreOf(Values.Matcher(), Key, Result);
    if (++FCount * 4 <= FTable.size()) return Slot;
    Grow();
    return Probe(Values, Key, HomeOf(Key));
  }

  static TMore MoreOf(const TBarMatcher& Matcher, std::uint32_t Key, TColorResult Result) {
    const int Row = Matcher.DistinctRow(Result.Distinct);
    const double Distance = ColorDistance(ColorFromArgb(Key), Matcher.Colors()[static_cast<std::size_t>(Row)]);
    const auto Flags = static_cast<std::uint8_t>((std::isnan(Result.Value) ? FlagNoReading : 0) |
                                                 (Result.Far ? FlagFar : 0));
    return {static_cast<float>(Distance), Row, Flags};
  }

  // The other planes' results for the colours held so far.
  void MakeMore(TColorValues& Values) {
    FMore.resize(FTable.size());
    for (std::size_t Slot = 0; Slot < FTable.size(); ++Slot) {
      const std::uint32_t Key = FTable[Slot].Key;
      if (Key != Empty) FMore[Slot] = MoreOf(Values.Matcher(), Key, Values.ResultOfKey(Key));
    }
  }

  // The slot a colour's search starts at, as Visit finds it.
  std::size_t HomeOf(std::uint32_t Key) const noexcept {
    return static_cast<std::size_t>((Key * 0x9E3779B1u) >> (32 - FBits));
  }

  void Grow() {
    const std::vector<TEntry> Old = std::move(FTable);
    const std::vector<TMore> OldMore = std::move(FMore);
    ++FBits;
    FTable.assign(std::size_t{1} << FBits, TEntry{Empty, 0});
    if (!OldMore.empty()) FMore.resize(FTable.size());
    const std::size_t Mask = FTable.size() - 1;
    for (std::size_t From = 0; From < Old.size(); ++From) {
      const std::uint32_t Key = Old[From].Key;
      if (Key == Empty) continue;
      std::size_t Slot = HomeOf(Key);
      while (FTable[Slot].Key != Empty) Slot = (Slot + 1) & Mask;
      FTable[Slot] = Old[From];
      if (!OldMore.empty()) FMore[Slot] = OldMore[From];
    }
  }

  std::uint64_t FSerial = 0;  // of the table attached, 0 for none
  std::vector<TEntry> FTable;
  std::vector<TMore> FMore;  // empty until a pass asks for the other planes
  // The distinct values the slots name, each with its index in FIndex.
  std::vector<TColorResult> FValues;
  TValueIndex FIndex;
  // Two per value, the even pixels' and the odd ones', 0 but while a region
  // is counted. A picture holds at most MaxPixelBytes / 4 pixels in 32 bits
  // (2^28), and at most 2^30 as palette indices: a 32-bit count holds either.
  std::vector<std::uint32_t> FCounts;
  bool FCounting = false;    // a count started and not taken
  bool FShareValues = true;  // colours of one value share its index
  std::size_t FCount = 0;
  int FBits = FirstBits;
};

// Not inlined: where the pass holds the table's address from this call, a
// shared library would otherwise find the thread's table again, by a call,
// wherever the pass uses it.
[[gnu::noinline]] TFrontTable& FrontOf(TColorValues& Values, bool Others) {
  thread_local TFrontTable Front;
  Front.Attach(Values, Others);
  return Front;
}

bool Within(int At, TRowSpan Span) noexcept { return At >= Span.First && At - Span.First < Span.Count; }

// The pixels of row Y of Box that the file did not hold, flagged so.
void MarkNotInFile(const TPixelBox& Box, int Y, const TOtherPlanes& Others, std::uint8_t* Flags) {
  if (Within(Y, Others.WholeRows)) return;
  for (int X = Box.X; X < Box.X + Box.Width; ++X) {
    if (!Within(X, Others.WholeColumns)) Flags[X - Box.X] |= FlagNotInFile;
  }
}

// Box's rows in bands, each value written into Out (the box's own rows, when
// given) with the Others asked for (their planes the box's rows too, and Out
// given with them), and counted when Stats is given.
void ReadBands(TColorValues& Values, const TPixelView& Picture, const TPixelBox& Box, int Threads, float* Out,
               TRegionStats* Stats, const TOtherPlanes& Others = {}) {
  std::vector<std::vector<TValueCount>> Counts(static_cast<std::size_t>(std::max(Threads, 1)));
  const auto Width = static_cast<std::size_t>(Box.Width);
  const bool More = Others.Distance != nullptr || Others.Row != nullptr || Others.Flags != nullptr;
  OverBands(Box.Y, Box.Height, Threads, [&](int First, int Count, int Band) {
    TFrontTable& Front = FrontOf(Values, More);
    if (Stats != nullptr) Front.StartCounting();
    for (int Y = First; Y < First + Count; ++Y) {
      const std::size_t At = Width * static_cast<std::size_t>(Y - Box.Y);
      const auto Place = [At](auto* Plane) { return Plane == nullptr ? nullptr : Plane + At; };
      const TRowOut Row{Place(Out), Place(Others.Distance), Place(Others.Row), Place(Others.Flags)};
      if (More) {
        if (Stats == nullptr) {
          Front.ReadRow<true, false, true>(Values, Picture, Y, Box.X, Box.Width, Row);
        } else {
          Front.ReadRow<true, true, true>(Values, Picture, Y, Box.X, Box.Width, Row);
        }
        if (Row.Flags != nullptr) MarkNotInFile(Box, Y, Others, Row.Flags);
      } else if (Stats == nullptr) {
        Front.ReadRow<true, false, false>(Values, Picture, Y, Box.X, Box.Width, Row);
      } else if (Out == nullptr) {
        Front.ReadRow<false, true, false>(Values, Picture, Y, Box.X, Box.Width, Row);
      } else {
        Front.ReadRow<true, true, false>(Values, Picture, Y, Box.X, Box.Width, Row);
      }
    }
    if (Stats == nullptr) return;
    TValueTally Tally;
    Front.CountsInto(Tally);
    Tally.AppendTo(Counts[static_cast<std::size_t>(Band)]);
  });
  if (Stats == nullptr) return;
  std::vector<TValueCount> All;
  for (const std::vector<TValueCount>& Part : Counts) All.insert(All.end(), Part.begin(), Part.end());
  *Stats = RegionStats(All);
}

std::atomic<std::uint64_t> LastSerial{0};  // of the tables made so far

}  // namespace

TColorValues::TColorValues(const TBarMatcher& Matcher)
    : FMatcher(Matcher), FCells(new std::atomic<TCell*>[CellCount]()), FSerial(++LastSerial) {}

TColorValues::TColorValues(std::unique_ptr<TBarMatcher> Owned)
    : FOwned(std::move(Owned)), FMatcher(*FOwned), FCells(new std::atomic<TCell*>[CellCount]()),
      FSerial(++LastSerial) {}

TColorValues::~TColorValues() {
  for (int Index = 0; Index < CellCount; ++Index) delete FCells[Index].load(std::memory_order_relaxed);
}

TColorResult TColorValues::Decode(std::uint64_t Entry) noexcept {
  return {std::bit_cast<float>(static_cast<std::uint32_t>(Entry)), (Entry & FarFlag) != 0,
          static_cast<std::int32_t>(Entry >> DistinctShift)};
}

TColorResult TColorValues::Miss(std::uint32_t Key) {
  std::atomic<TCell*>& Place = FCells[CellOf(Key)];
  TCell* Cell = Place.load(std::memory_order_acquire);
  if (Cell == nullptr) {
    auto Made = std::make_unique<TCell>();  // every entry 0: not known
    if (Place.compare_exchange_strong(Cell, Made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
      Cell = Made.release();
      FCellsMade.fetch_add(1, std::memory_order_relaxed);
    }
  }
  const TColorResult Result = FMatcher.Result(ColorFromArgb(Key));
  const std::uint64_t Entry = Known | (Result.Far ? FarFlag : 0) | std::bit_cast<std::uint32_t>(Result.Value) |
                              static_cast<std::uint64_t>(Result.Distinct) << DistinctShift;
  std::uint64_t Unknown = 0;
  if (Cell->Entries[SlotOf(Key)].compare_exchange_strong(Unknown, Entry, std::memory_order_relaxed)) {
    Cell->Colors.fetch_add(1, std::memory_order_relaxed);
  }
  return Result;
}

std::size_t TColorValues::DistinctColors() const noexcept {
  std::size_t Colors = 0;
  for (int Index = 0; Index < CellCount; ++Index) {
    const TCell* Cell = FCells[Index].load(std::memory_order_acquire);
    if (Cell != nullptr) Colors += Cell->Colors.load(std::memory_order_relaxed);
  }
  return Colors;
}

std::size_t TColorValues::Bytes() const noexcept {
  return sizeof *this + CellCount * sizeof(std::atomic<TCell*>) +
         FCellsMade.load(std::memory_order_relaxed) * sizeof(TCell);
}

std::size_t TColorValues::MostBytes() noexcept {
  return sizeof(TColorValues) + CellCount * (sizeof(std::atomic<TCell*>) + sizeof(TCell));
}

std::shared_ptr<TColorValues> TColorTables::For(const TBarMatcher& Matcher) {
  const std::lock_guard Guard(FLock);
  const auto Same = [&Matcher](const std::shared_ptr<TColorValues>& Table) {
    const TBarMatcher& Other = Table->Matcher();
    return Other.Colors() == Matcher.Colors() && Other.Temperatures() == Matcher.Temperatures() &&
           Other.Options().MaxDistance == Matcher.Options().MaxDistance &&
           Other.Options().Interpolate == Matcher.Options().Interpolate;
  };
  const auto Found = std::find_if(FTables.begin(), FTables.end(), Same);
  if (Found != FTables.end()) {
    FTables.splice(FTables.begin(), FTables, Found);
  } else {
    FTables.push_front(std::make_shared<TColorValues>(
        std::make_unique<TBarMatcher>(Matcher.Colors(), Matcher.Temperatures(), Matcher.Options())));
  }
  // The tables grow as other threads read against them: the sum is a look
  // at one moment, enough to bound them by.
  std::size_t Held = 0;
  for (const std::shared_ptr<TColorValues>& Table : FTables) Held += Table->Bytes();
  while (FTables.size() > 1 && (FTables.size() > Kept || Held > FMaxBytes)) {
    Held -= std::min(Held, FTables.back()->Bytes());
    FTables.pop_back();
  }
  return FTables.front();
}

std::size_t TColorTables::Bytes() const {
  const std::lock_guard Guard(FLock);
  std::size_t Total = 0;
  for (const std::shared_ptr<TColorValues>& Table : FTables) Total += Table->Bytes();
  return Total;
}

void TGrid::FreeDeleter::operator()(float* Values) const noexcept { std::free(Values); }

TGrid::TGrid(std::size_t Size) : FSize(Size) {
  // malloc hands out fresh pages for a large block, not yet backed by
  // memory: the rows' first writes fault them in, band by band.
  FValues.reset(static_cast<float*>(std::malloc(std::max<std::size_t>(Size, 1) * sizeof(float))));
  if (!FValues) throw std::bad_alloc();
  AdviseHugePages(FValues.get(), Size * sizeof(float));
}

TGrid ReadWholeGrid(TColorValues& Values, const TPixelView& Picture, int Threads, TRegionStats* Stats,
                    const TOtherPlanes& Others) {
  TGrid Grid(static_cast<std::size_t>(Picture.Width()) * static_cast<std::size_t>(Picture.Height()));
  ReadBands(Values, Picture, {0, 0, Picture.Width(), Picture.Height()}, Threads, Grid.data(), Stats, Others);
  return Grid;
}

std::vector<float> ReadGrid(TColorValues& Values, const TPixelView& Picture) {
  return ReadBox(Values, Picture, {0, 0, Picture.Width(), Picture.Height()});
}

std::vector<float> ReadBox(TColorValues& Values, const TPixelView& Picture, const TPixelBox& Box) {
  std::vector<float> Result(static_cast<std::size_t>(Box.Width) * static_cast<std::size_t>(Box.Height));
  ReadBands(Values, Picture, Box, 1, Result.data(), nullptr);
  return Result;
}

TRegionStats ReadBoxStats(TColorValues& Values, const TPixelView& Picture, const TPixelBox& Box, int Threads) {
  TRegionStats Stats;
  ReadBands(Values, Picture, Box, Threads, nullptr, &Stats);
  return Stats;
}
