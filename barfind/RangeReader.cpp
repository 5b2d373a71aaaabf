// Reading the printed range. Each end's number is looked for in a region
// beside that end, as a line of ink shapes (TextLines); the line nearest the
// end is cleaned of everything that is not its ink and read with Tesseract as
// a single line restricted to the characters a range is printed with. A read
// counts only when two scales of the picture give the same text, none gives
// another number, and that text fits the shapes: as many tall shapes as
// digits and unit letters, a point where the text has one, a minus sign where
// there is a dash, no more loops in a digit's ink than the digit has.
// Tesseract drops the minus of "-5" and reads a lone "8" as nothing; the dash
// is taken from the shapes (or from a thin run of ink at mid height where the
// shapes lost it), and a lone digit is read at its own size and again printed
// twice.
#ifdef _OPENMP
#include <omp.h>
#endif
#include <tesseract/baseapi.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barfind/ColorBar.h"
#include "barfind/Plane.h"
#include "barfind/TextLines.h"

namespace {

// Debian's English data; elsewhere Tesseract's own default (or
// TESSDATA_PREFIX, which always wins).
constexpr const char* DebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";
constexpr const char* Whitelist = "0123456789.-\u00B0CF";
constexpr const char* Degree = "\u00B0";

// A grey picture for the recogniser: dark ink on white.
struct TGrey {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Values;
};

// The lumas of a line's ink at its strongest and of the ground around it.
struct TInkLevels {
  int Ink = 255;
  int Ground = 0;
};

struct TPixDeleter {
  void operator()(Pix* Picture) const noexcept { pixDestroy(&Picture); }
};
using TPixPointer = std::unique_ptr<Pix, TPixDeleter>;

class TRecognizer {
public:
  TRecognizer() {
    // Tesseract asks OpenMP for a team of threads per line it reads; on a few
    // digits the team costs more than it saves, and batches run side by side
    // already. No parallel level in this thread, then: every team is of one.
    // (OMP_THREAD_LIMIT does the same for a whole process, but is read once,
    // as the process starts.)
#ifdef _OPENMP
    omp_set_max_active_levels(0);
#endif
    int Status = -1;
    if (std::getenv("TESSDATA_PREFIX") == nullptr) Status = FApi.Init(DebianTessdata, "eng", tesseract::OEM_LSTM_ONLY);
    if (Status != 0) Status = FApi.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY);
    if (Status != 0) throw ETextRecognition("cannot start the text recogniser: its English data is missing (install tesseract-ocr-eng)");
    FApi.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    FApi.SetVariable("tessedit_char_whitelist", Whitelist);
  }
  TRecognizer(const TRecognizer&) = delete;
  TRecognizer& operator=(const TRecognizer&) = delete;
  ~TRecognizer() { FApi.End(); }

  std::string Read(const TGrey& Image, int Scale) {
    TPixPointer Source(pixCreate(Image.Width, Image.Height, 8));
    l_uint32* Data = pixGetData(Source.get());
    const int WordsPerLine = pixGetWpl(Source.get());
    for (int Y = 0; Y < Image.Height; ++Y) {
      l_uint32* Line = Data + Y * WordsPerLine;
      for (int X = 0; X < Image.Width; ++X) {
        SET_DATA_BYTE(Line, X, Image.Values[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Image.Width) + static_cast<std::size_t>(X)]);
      }
    }
    TPixPointer Scaled(pixScale(Source.get(), static_cast<l_float32>(Scale), static_cast<l_float32>(Scale)));
    FApi.SetImage(Scaled.get());
    FApi.SetSourceResolution(300);
    const std::unique_ptr<char[]> Text(FApi.GetUTF8Text());
    FApi.Clear();
    return Text ? std::string(Text.get()) : std::string();
  }

private:
  tesseract::TessBaseAPI FApi;
};

// One recogniser per thread: starting one reads its data (about 85 ms), and
// one may not be shared between threads.
TRecognizer& Recognizer() {
  thread_local TRecognizer Instance;
  return Instance;
}

int Percentile(std::vector<int> Values, int Percent) {
  if (Values.empty()) return 0;
  const auto At = static_cast<std::ptrdiff_t>((Values.size() - 1) * static_cast<std::size_t>(Percent) / 100);
  std::nth_element(Values.begin(), Values.begin() + At, Values.end());
  return Values[static_cast<std::size_t>(At)];
}

// The line's ink and a pixel around it, the ink's tones stretched from its
// ground to its strongest; everything else white, so that a scene or a label
// box behind the number cannot be read as part of it.
TGrey InkImage(const TPlane& Plane, const TTextLine& Line, TInkLevels& Levels) {
  const int Margin = std::max(3, Line.Height / 2);
  TGrey Image;
  Image.Width = Line.Box.Width + 2 * Margin;
  Image.Height = Line.Box.Height + 2 * Margin;
  Image.Values.assign(static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height), 255);
  auto InkAt = [&](int X, int Y) {
    return X >= 0 && Y >= 0 && X < Line.Box.Width && Y < Line.Box.Height &&
           Line.Ink[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Line.Box.Width) + static_cast<std::size_t>(X)] != 0;
  };
  auto NearInk = [&](int X, int Y) {
    for (int Dy = -1; Dy <= 1; ++Dy) {
      for (int Dx = -1; Dx <= 1; ++Dx) {
        if (InkAt(X + Dx, Y + Dy)) return true;
      }
    }
    return false;
  };
  std::vector<int> Ink;
  std::vector<int> Ground;
  for (int Y = -1; Y <= Line.Box.Height; ++Y) {
    for (int X = -1; X <= Line.Box.Width; ++X) {
      const int Px = Line.Box.X + X;
      const int Py = Line.Box.Y + Y;
      if (Px < 0 || Py < 0 || Px >= Plane.Width || Py >= Plane.Height) continue;
      const int Luma = LumaOf(Plane.At(Px, Py));
      if (InkAt(X, Y)) {
        Ink.push_back(Luma);
      } else if (NearInk(X, Y)) {
        Ground.push_back(Luma);
      }
    }
  }
  const int Strong = Percentile(Ink, Line.Light ? 90 : 10);
  const int Weak = Percentile(Ground, Line.Light ? 25 : 75);
  const int Span = std::max(1, std::abs(Strong - Weak));
  Levels = {Strong, Weak};
  for (int Y = -1; Y <= Line.Box.Height; ++Y) {
    for (int X = -1; X <= Line.Box.Width; ++X) {
      const int Px = Line.Box.X + X;
      const int Py = Line.Box.Y + Y;
      if (Px < 0 || Py < 0 || Px >= Plane.Width || Py >= Plane.Height || !NearInk(X, Y)) continue;
      const int Luma = LumaOf(Plane.At(Px, Py));
      const int Strength = std::clamp((Line.Light ? Luma - Weak : Weak - Luma) * 255 / Span, 0, 255);
      Image.Values[static_cast<std::size_t>(Y + Margin) * static_cast<std::size_t>(Image.Width) + static_cast<std::size_t>(X + Margin)] =
          static_cast<std::uint8_t>(255 - Strength);
    }
  }
  return Image;
}

TGrey PrintedTwice(const TGrey& Image, int Gap) {
  TGrey Twice;
  Twice.Width = 2 * Image.Width + Gap;
  Twice.Height = Image.Height;
  Twice.Values.assign(static_cast<std::size_t>(Twice.Width) * static_cast<std::size_t>(Twice.Height), 255);
  for (int Y = 0; Y < Image.Height; ++Y) {
    for (int X = 0; X < Image.Width; ++X) {
      const std::uint8_t Value = Image.Values[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Image.Width) + static_cast<std::size_t>(X)];
      Twice.Values[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Twice.Width) + static_cast<std::size_t>(X)] = Value;
      Twice.Values[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Twice.Width) + static_cast<std::size_t>(X + Image.Width + Gap)] = Value;
    }
  }
  return Twice;
}

std::string WithoutBlanks(const std::string& Text) {
  std::string Result;
  for (char C : Text) {
    if (C != ' ' && C != '\n' && C != '\t' && C != '\r') Result += C;
  }
  return Result;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

struct TParsed {
  std::string Text;
  double Value = 0;
  TPrintedUnit Unit = TPrintedUnit::None;
};

// A parse, or why there is none.
struct TParseOutcome {
  std::optional<TParsed> Parsed;
  TAttemptVerdict Verdict = TAttemptVerdict::NotANumber;

  TParseOutcome(TAttemptVerdict Why) : Verdict(Why) {}  // NOLINT: a failure
  TParseOutcome(TParsed Value) : Parsed(std::move(Value)), Verdict(TAttemptVerdict::Read) {}  // NOLINT
};

// The recogniser's text as a printed end value, checked against the shapes
// of its line; nothing when they disagree.
TParseOutcome Parse(const std::string& Raw, const TLineMarks& Marks) {
  constexpr TAttemptVerdict NotANumber = TAttemptVerdict::NotANumber;
  constexpr TAttemptVerdict Disagree = TAttemptVerdict::ShapesDisagree;
  const std::string Text = WithoutBlanks(Raw);
  std::size_t At = 0;
  const bool Signed = At < Text.size() && Text[At] == '-';
  if (Signed) ++At;
  const std::size_t IntegerStart = At;
  while (At < Text.size() && IsDigit(Text[At])) ++At;
  const std::string Integer = Text.substr(IntegerStart, At - IntegerStart);
  std::string Fraction;
  if (At < Text.size() && Text[At] == '.') {
    const std::size_t FractionStart = ++At;
    while (At < Text.size() && IsDigit(Text[At])) ++At;
    Fraction = Text.substr(FractionStart, At - FractionStart);
    if (Fraction.empty()) return NotANumber;
  }
  const std::string Rest = Text.substr(At);
  TParsed Parsed;
  int Letters = 0;
  if (Rest == std::string(Degree) + "C" || Rest == "C") {
    Parsed.Unit = TPrintedUnit::Celsius;
    Letters = 1;
  } else if (Rest == std::string(Degree) + "F" || Rest == "F") {
    Parsed.Unit = TPrintedUnit::Fahrenheit;
    Letters = 1;
  } else if (!Rest.empty()) {
    return NotANumber;
  }
  if (Integer.empty() || (Integer.size() > 1 && Integer[0] == '0')) return NotANumber;
  const int Characters = static_cast<int>(Integer.size() + Fraction.size()) + Letters;
  if (Characters < Marks.Tall || Characters > Marks.Tall + Marks.Wide) return Disagree;
  if (Marks.Points != (Fraction.empty() ? 0 : 1)) return Disagree;
  if (!Fraction.empty() && Marks.Wide == 0 && Marks.TallBeforePoint != static_cast<int>(Integer.size())) return Disagree;
  // A minus the shapes do not show is a misread; one they show and the text
  // lost is the recogniser's known miss.
  if (Signed && !Marks.Minus) return Disagree;
  const std::string Number = (Marks.Minus ? "-" : "") + Integer + (Fraction.empty() ? "" : "." + Fraction);
  std::from_chars(Number.data(), Number.data() + Number.size(), Parsed.Value);
  Parsed.Text = Number + UnitText(Parsed.Unit);
  return Parsed;
}

// A lone digit printed twice must come back as that digit twice.
TParseOutcome ParseTwice(const std::string& Raw, const TLineMarks& Marks) {
  std::string Digits;
  for (char C : WithoutBlanks(Raw)) {
    if (C != '-') Digits += C;
  }
  if (Digits.size() != 2 || !IsDigit(Digits[0]) || Digits[0] != Digits[1]) return TAttemptVerdict::NotANumber;
  return Parse(std::string(Marks.Minus ? "-" : "") + Digits[0], Marks);
}

// What the recogniser made of a line at every scale.
struct TLineRead {
  std::string Seen;  // at the first scale, blanks dropped
  TParseOutcome Outcome = TAttemptVerdict::NotANumber;
};

// The line read at three scales, and at its own size where those give less
// than two numbers. A scale that reads no number is no evidence either way
// (the recogniser drops a stroke or a lone digit now and then); two that read
// a number must read the same one, and at least two must.
template <typename TParser>
TLineRead ReadAgreeing(TRecognizer& Reader, const TGrey& Image, const TLineMarks& Marks, TParser ParseText) {
  TLineRead Result;
  std::optional<TParseOutcome> Failed;
  int Agreeing = 0;
  for (const int Scale : {3, 2, 4, 1}) {
    if (Scale == 1 && Agreeing >= 2) break;
    const std::string Raw = Reader.Read(Image, Scale);
    TParseOutcome Outcome = ParseText(Raw, Marks);
    if (Scale == 3) Result.Seen = WithoutBlanks(Raw);
    if (!Outcome.Parsed) {
      // A number that does not fit the shapes is a misreading, not a miss.
      if (Outcome.Verdict == TAttemptVerdict::ShapesDisagree) return {Result.Seen, Outcome};
      if (!Failed) Failed = Outcome;
      continue;
    }
    if (Result.Outcome.Parsed && Result.Outcome.Parsed->Text != Outcome.Parsed->Text) {
      return {Result.Seen, TAttemptVerdict::Unsteady};
    }
    Result.Outcome = std::move(Outcome);
    ++Agreeing;
  }
  if (Agreeing < 2) Result.Outcome = Failed ? *Failed : TParseOutcome(TAttemptVerdict::NotANumber);
  return Result;
}

// Ink at least as near the line's ink level as a third of the way to its
// ground.
bool StrongInk(const TPlane& Plane, const TInkLevels& Levels, int X, int Y) {
  if (X < 0 || Y < 0 || X >= Plane.Width || Y >= Plane.Height) return false;
  return 3 * std::abs(LumaOf(Plane.At(X, Y)) - Levels.Ink) < std::abs(Levels.Ground - Levels.Ink);
}

// A minus sign the shapes lost where it touches a ground about as light as
// the ink (a label box's edge, a bright scene): a thin horizontal ridge at
// mid height, each of its pixels nearer the ink's level than the ground's and
// nearer it than those a little above and below by a third of the way from
// ground to ink, ending just before the first digit and, on its other side,
// within a digit's height, with ground above and below it. Its box, or
// nothing.
std::optional<TPixelBox> LostMinus(const TPlane& Plane, const TTextLine& Line, const TInkLevels& Levels, int Reach) {
  const int H = Line.Height;
  // A monospaced font centres its minus in a digit's room: it may end half
  // a digit's height before the first digit.
  const int Gap = std::max(1, H / 2);
  const int Apart = std::max(2, H / 6 + 1);  // past the thickest minus
  const int Sign = Levels.Ink > Levels.Ground ? 1 : -1;
  auto Luma = [&](int X, int Y) {
    return X < 0 || Y < 0 || X >= Plane.Width || Y >= Plane.Height ? Levels.Ground : LumaOf(Plane.At(X, Y));
  };
  auto Inky = [&](int X, int Y) { return 2 * Sign * Luma(X, Y) > Sign * (Levels.Ink + Levels.Ground); };
  auto Ridge = [&](int X, int Y) {
    const int Beside = std::max(Sign * Luma(X, Y - Apart), Sign * Luma(X, Y + Apart));
    return Inky(X, Y) && 3 * (Sign * Luma(X, Y) - Beside) >= std::abs(Levels.Ink - Levels.Ground);
  };
  std::optional<TPixelBox> Best;
  for (int Y = Line.Base - H * 8 / 10; Y <= Line.Base - H * 3 / 10; ++Y) {
    int X = Line.Box.X - 1;
    while (X >= Line.Box.X - Gap && !Ridge(X, Y)) --X;
    int Left = X;
    while (Left >= Line.Box.X - Reach - 1 && Ridge(Left, Y)) --Left;
    const int Run = X - Left;
    const bool Ends = !Ridge(Left, Y);
    if (Ends && Run >= std::max(2, H / 4) && (!Best || Run > Best->Width)) Best = TPixelBox{Left + 1, Y, Run, 1};
  }
  if (!Best) return std::nullopt;
  // Thin: the rows where half its columns are ridge, at most three tenths of
  // a digit.
  auto Half = [&](int Y) {
    int Count = 0;
    for (int X = Best->X; X < Best->X + Best->Width; ++X) Count += Ridge(X, Y);
    return 2 * Count >= Best->Width;
  };
  int Top = Best->Y;
  int Bottom = Best->Y;
  while (Half(Top - 1) && Best->Y - Top < H) --Top;
  while (Half(Bottom + 1) && Bottom - Best->Y < H) ++Bottom;
  if (10 * (Bottom - Top + 1) > std::max(10, 3 * H)) return std::nullopt;
  // Alone: ground above and below it, where a digit's stroke would go on.
  for (int X = Best->X; X < Best->X + Best->Width; ++X) {
    for (int Step = 1; Step <= Apart; ++Step) {
      if (Inky(X, Top - Step) || Inky(X, Bottom + Step)) return std::nullopt;
    }
  }
  return TPixelBox{Best->X, Top, Best->Width, Bottom - Top + 1};
}

// The distance from one digit's start to the next's (the narrowest the line
// shows), or a lone digit's width and a pixel.
int DigitPitch(const TTextLine& Line) {
  int Pitch = -1;
  int Previous = -1;
  int Lone = 0;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (!Line.IsTall(Shape)) continue;
    if (Previous >= 0 && (Pitch < 0 || Shape.X - Previous < Pitch)) Pitch = Shape.X - Previous;
    Previous = Shape.X;
    Lone = Shape.Width + 1;
  }
  return Pitch > 0 ? Pitch : Lone;
}

// Ink just beside the number that did not become a shape of its line (a
// stroke too faint, or joined to the ground, or cut by the search region's or
// the picture's edge) may be a minus sign or a digit: the number is then in
// doubt. Nothing of a number stands left of its minus, so a lost minus found
// (HasMinus) leaves only the right side to look at; where the picture ends
// closer after the number than the digits' pitch, no digit can follow; where
// it begins closer before an unsigned number, a minus may have been left out
// of the picture. The bar and its frame are no part of that.
bool UnclaimedInkBeside(const TPlane& Plane, const TTextLine& Line, const TInkLevels& Levels, const TPixelBox& Bar,
                        int Reach, bool HasMinus) {
  const int H = Line.Height;
  const int Needed = std::max(3, H / 3);
  const TPixelBox Framed{Bar.X - 3, Bar.Y - 3, Bar.Width + 6, Bar.Height + 6};
  const int After = Line.Box.X + Line.Box.Width;
  if (!HasMinus && Line.Box.X < DigitPitch(Line)) return true;
  const int Width = (3 * H + 4) / 5;
  for (const auto& [From, To] : {std::pair{Line.Box.X - Reach, Line.Box.X}, std::pair{After, After + Width}}) {
    if (From < Line.Box.X ? HasMinus : Plane.Width - After < DigitPitch(Line)) continue;
    int Count = 0;
    for (int Y = Line.Box.Y; Y < Line.Box.Y + Line.Box.Height; ++Y) {
      for (int X = From; X < To; ++X) {
        if (!BoxesOverlap(Framed, {X, Y, 1, 1}) && StrongInk(Plane, Levels, X, Y)) ++Count;
      }
    }
    if (Count >= Needed) return true;
  }
  return false;
}

// Digits stand at even spacing; a gap much wider than the others that holds
// no shape of the line may hide a decimal point the shapes lost.
bool UnexplainedGap(const TTextLine& Line) {
  std::vector<TPixelBox> Tall;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (Line.IsTall(Shape)) Tall.push_back(Shape);
  }
  if (Tall.size() < 3) return false;
  std::vector<int> Gaps;
  for (std::size_t Index = 1; Index < Tall.size(); ++Index) Gaps.push_back(Tall[Index].X - (Tall[Index - 1].X + Tall[Index - 1].Width));
  std::vector<int> Sorted = Gaps;
  std::sort(Sorted.begin(), Sorted.end());
  const int Usual = Sorted[0];
  for (std::size_t Index = 0; Index < Gaps.size(); ++Index) {
    if (Gaps[Index] <= std::max(2 * Usual, Usual + Line.Height / 5)) continue;
    const int From = Tall[Index].X + Tall[Index].Width;
    const int To = Tall[Index + 1].X;
    const bool Held = std::any_of(Line.Shapes.begin(), Line.Shapes.end(), [&](const TPixelBox& Shape) {
      return !Line.IsTall(Shape) && Shape.X >= From && Shape.X + Shape.Width <= To;
    });
    if (!Held) return true;
  }
  return false;
}

// One line tried as an end's number: the attempt as reported, and the
// number where it was read.
struct TLineAttempt {
  TEndAttempt Attempt;
  std::optional<TPrintedValue> Value;
};

// After a number's last digit a camera prints its unit or nothing: a small
// shape there that is no degree ring (which is raised) is a speck of the
// scene, and only misleads the recogniser. Its ink is left out; the line's
// box keeps it, so that the search for lost ink beside starts past it.
TTextLine WithoutTrailingSpecks(const TTextLine& Line) {
  int LastTall = -1;
  for (const TPixelBox& Shape : Line.Shapes) {
    if (Line.IsTall(Shape)) LastTall = std::max(LastTall, Shape.X + Shape.Width);
  }
  TTextLine Clean = Line;
  std::erase_if(Clean.Shapes, [&](const TPixelBox& Shape) {
    const bool Raised = 2 * Shape.Y + Shape.Height < 2 * Line.Base - Line.Height;
    if (Line.IsTall(Shape) || Shape.X < LastTall || Raised) return false;
    for (int Y = Shape.Y; Y < Shape.Y + Shape.Height; ++Y) {
      for (int X = Shape.X; X < Shape.X + Shape.Width; ++X) {
        Clean.Ink[static_cast<std::size_t>(Y - Line.Box.Y) * static_cast<std::size_t>(Line.Box.Width) +
                  static_cast<std::size_t>(X - Line.Box.X)] = 0;
      }
    }
    return true;
  });
  return Clean;
}

// Below this height a digit's strokes are a pixel, which anti-aliasing
// halves: a 3 and a 5, a 0 and an 8, a minus and the ground differ by a pixel
// or two, and no shape can tell the recogniser's misreadings. (On labels
// drawn 7 pixels high in two fonts, three palettes and JPEG qualities, one
// reading in thirty was wrong; from 8 pixels up, one in 450.)
constexpr int LeastReadableHeight = 8;

TLineAttempt ReadLine(const TPlane& Plane, const TTextLine& Found, const TPixelBox& Bar) {
  if (Found.Height < LeastReadableHeight) return {{"", Found.Box, TAttemptVerdict::TooSmall}, std::nullopt};
  const TTextLine Line = WithoutTrailingSpecks(Found);
  TLineMarks Marks = MarksOf(Line);
  TInkLevels Levels;
  const TGrey Image = InkImage(Plane, Line, Levels);
  // Before the number, the room of a minus in a monospaced font, a digit's
  // height; after it, a digit's width.
  const int Reach = Line.Height;
  const std::optional<TPixelBox> Minus = Marks.Minus ? std::nullopt : LostMinus(Plane, Line, Levels, Reach);
  Marks.Minus = Marks.Minus || Minus.has_value();
  TRecognizer& Reader = Recognizer();
  TLineAttempt Result;
  Result.Attempt.TextBox = Line.Box;
  // A line in doubt by its shapes alone is read once, for the report.
  const bool InkBeside = UnclaimedInkBeside(Plane, Line, Levels, Bar, Reach, Minus.has_value());
  if (InkBeside || UnexplainedGap(Line)) {
    Result.Attempt.Text = WithoutBlanks(Reader.Read(Image, 3));
    Result.Attempt.Verdict = InkBeside ? TAttemptVerdict::InkBeside : TAttemptVerdict::HiddenPoint;
    return Result;
  }
  TLineRead Read = ReadAgreeing(Reader, Image, Marks, Parse);
  Result.Attempt.Text = Read.Seen;
  if (!Read.Outcome.Parsed && Marks.Tall == 1) {
    const TLineRead Twice = ReadAgreeing(Reader, PrintedTwice(Image, Line.Height / 2), Marks, ParseTwice);
    if (Twice.Outcome.Parsed) Read.Outcome = Twice.Outcome;
  }
  if (Read.Outcome.Parsed && !CharactersFitShapes(Read.Outcome.Parsed->Text, Line)) {
    Result.Attempt.Text = Read.Outcome.Parsed->Text;
    Read.Outcome = TAttemptVerdict::ShapesDisagree;
  }
  Result.Attempt.Verdict = Read.Outcome.Verdict;
  if (const std::optional<TParsed>& Parsed = Read.Outcome.Parsed) {
    Result.Attempt.Text = Parsed->Text;
    Result.Value = TPrintedValue{Parsed->Value, Parsed->Text, Line.Box, Parsed->Unit};
  }
  return Result;
}

int Gap(int Value, int Low, int Length) {
  if (Value < Low) return Low - Value;
  if (Value >= Low + Length) return Value - (Low + Length - 1);
  return 0;
}


// A line with another of its height standing on its base line within two
// digits' width of it, apart from it: a piece of a longer text (digits the
// line lost past a point, or a word beside them), never a number alone.
bool PieceOfLonger(const TTextLine& Line, const std::vector<TTextLine>& All) {
  return std::any_of(All.begin(), All.end(), [&](const TTextLine& Other) {
    if (Other.Light != Line.Light || BoxesOverlap(Other.Box, Line.Box)) return false;
    const int Lower = std::min(Line.Height, Other.Height);
    const int Higher = std::max(Line.Height, Other.Height);
    const bool Level = std::abs(Other.Base - Line.Base) <= std::max(2, Higher / 6);
    const int Apart = std::max(Other.Box.X, Line.Box.X) - std::min(Other.Box.X + Other.Box.Width, Line.Box.X + Line.Box.Width);
    return 5 * Higher <= 8 * Lower && Level && Apart <= 2 * Higher;
  });
}

// The search region's edge drops the shapes it cuts: a number printed across
// it is found as its last digits alone. The line is looked for again in a
// region around it reaching two digits' width past it on each side; the
// longest line found there over its first digit is the line.
TTextLine WholeLine(const TPlane& Plane, const TTextLine& Line) {
  const int H = Line.Height;
  const TPixelBox Around{Line.Box.X - 3 * H, Line.Box.Y - H, Line.Box.Width + 6 * H, Line.Box.Height + 2 * H};
  const auto First = std::find_if(Line.Shapes.begin(), Line.Shapes.end(), [&](const TPixelBox& Shape) { return Line.IsTall(Shape); });
  if (First == Line.Shapes.end()) return Line;
  std::optional<TTextLine> Longest;
  for (TTextLine& Other : FindTextLines(Plane, Around)) {
    const bool Same = Other.Light == Line.Light && BoxesOverlap(Other.Box, *First) && 4 * std::abs(Other.Height - H) <= H;
    if (Same && Other.Box.Width >= Line.Box.Width && (!Longest || Other.Box.Width > Longest->Box.Width)) Longest = std::move(Other);
  }
  return Longest ? *Longest : Line;
}

// Where an end's number is looked for, and the point it is printed beside.
struct TEndPlace {
  TPixelBox Region;
  int AnchorX;
  int AnchorY;
  TBarEnd End;
};

// An attempt at a line already tried from another placement is not repeated
// in the report.
void Note(TEndSearch& Search, const TEndAttempt& Attempt) {
  const bool Known = std::any_of(Search.Attempts.begin(), Search.Attempts.end(),
                                 [&](const TEndAttempt& Other) { return Other.TextBox == Attempt.TextBox; });
  if (!Known) Search.Attempts.push_back(Attempt);
}

// The line nearest the end that reads as a number; the next nearest are
// tried too, for pieces of a label box or the scene that look like ink.
std::optional<TPrintedValue> ReadEnd(const TPlane& Plane, const TEndPlace& Place, const TPixelBox& Bar,
                                     TEndSearch& Search) {
  std::vector<TTextLine> Lines = FindTextLines(Plane, Place.Region);
  const std::vector<TTextLine> All = Lines;
  std::erase_if(Lines, [](const TTextLine& Line) {
    const int Tall = MarksOf(Line).Tall;
    return Tall < 1 || Tall > 8;
  });
  auto Distance = [&](const TTextLine& Line) {
    const double Dx = Gap(Place.AnchorX, Line.Box.X, Line.Box.Width);
    const double Dy = Gap(Place.AnchorY, Line.Box.Y, Line.Box.Height);
    return Dx * Dx + Dy * Dy;
  };
  // Light ink first, as cameras print it; nearest first within each.
  std::sort(Lines.begin(), Lines.end(), [&](const TTextLine& A, const TTextLine& B) {
    return A.Light != B.Light ? A.Light : Distance(A) < Distance(B);
  });
  std::vector<TPixelBox> Tried;
  for (const TTextLine& Line : Lines) {
    if (Tried.size() == 4) break;
    // A piece of a line that failed is no second chance for it, nor is the
    // ground between its strokes, read as ink of the other kind.
    const bool Overlaps =
        std::any_of(Tried.begin(), Tried.end(), [&](const TPixelBox& Other) { return BoxesOverlap(Other, Line.Box); });
    if (Overlaps) continue;
    const TTextLine Whole = WholeLine(Plane, Line);
    Tried.push_back(Whole.Box);
    TLineAttempt Attempt = PieceOfLonger(Line, All) ? TLineAttempt{{"", Line.Box, TAttemptVerdict::Piece}, std::nullopt}
                                                    : ReadLine(Plane, Whole, Bar);
    Note(Search, Attempt.Attempt);
    if (Attempt.Value) return Attempt.Value;
  }
  return std::nullopt;
}

struct TPlacement {
  TEndPlace Start;
  TEndPlace End;
};

// Above and below a vertical bar, at the sides of a horizontal one; then
// beside the ends, on the side towards the picture's middle.
std::vector<TPlacement> PlacementsOf(const TPlane& Plane, const TPixelBox& Bar, TBarAxis Axis) {
  const int Reach = std::max(24, Plane.Height / 6);
  const int SideReach = std::max(24, Plane.Width / 4);
  const int Right = Bar.X + Bar.Width;
  const int Bottom = Bar.Y + Bar.Height;
  const int CentreX = Bar.X + Bar.Width / 2;
  const int CentreY = Bar.Y + Bar.Height / 2;
  std::vector<TPlacement> Placements;
  if (Axis == TBarAxis::Vertical) {
    const int Side = std::max(4 * Bar.Width, Plane.Width / 5);
    Placements.push_back({{{Bar.X - Side, Bar.Y - Reach, Bar.Width + 2 * Side, Reach}, CentreX, Bar.Y, TBarEnd::Top},
                          {{Bar.X - Side, Bottom, Bar.Width + 2 * Side, Reach}, CentreX, Bottom - 1, TBarEnd::Bottom}});
    const bool LeftOfBar = CentreX >= Plane.Width / 2;
    const int Near = LeftOfBar ? Bar.X - SideReach : Right;
    const int AnchorX = LeftOfBar ? Bar.X : Right - 1;
    Placements.push_back({{{Near, Bar.Y - Reach / 2, SideReach, Reach}, AnchorX, Bar.Y, TBarEnd::Top},
                          {{Near, Bottom - Reach / 2, SideReach, Reach}, AnchorX, Bottom - 1, TBarEnd::Bottom}});
  } else {
    const int Side = std::max(3 * Bar.Height, Plane.Height / 16);
    Placements.push_back({{{Bar.X - SideReach, Bar.Y - Side, SideReach, Bar.Height + 2 * Side}, Bar.X, CentreY, TBarEnd::Left},
                          {{Right, Bar.Y - Side, SideReach, Bar.Height + 2 * Side}, Right - 1, CentreY, TBarEnd::Right}});
    const bool AboveBar = CentreY >= Plane.Height / 2;
    const int Near = AboveBar ? Bar.Y - Reach : Bottom;
    const int AnchorY = AboveBar ? Bar.Y : Bottom - 1;
    Placements.push_back({{{Bar.X - Reach, Near, 2 * Reach, Reach}, Bar.X, AnchorY, TBarEnd::Left},
                          {{Right - Reach, Near, 2 * Reach, Reach}, Right - 1, AnchorY, TBarEnd::Right}});
  }
  return Placements;
}

// Cameras print the hot end at the top of a vertical bar and the right of a
// horizontal one. A reading with the larger number at the other end is taken
// only when no single lost or misplaced minus sign could explain it.
bool LostSignWouldReverse(const TPrintedValue& Start, const TPrintedValue& End, TBarAxis Axis) {
  const TPrintedValue& UsualHot = Axis == TBarAxis::Vertical ? Start : End;
  const TPrintedValue& UsualCold = Axis == TBarAxis::Vertical ? End : Start;
  if (UsualHot.Value > UsualCold.Value) return false;
  return -UsualHot.Value > UsualCold.Value || UsualHot.Value > -UsualCold.Value;
}

}  // namespace

std::string UnitText(TPrintedUnit Unit) {
  switch (Unit) {
    case TPrintedUnit::Celsius: return std::string(Degree) + "C";
    case TPrintedUnit::Fahrenheit: return std::string(Degree) + "F";
    case TPrintedUnit::None: break;
  }
  return {};
}

const char* BarEndName(TBarEnd End) noexcept {
  switch (End) {
    case TBarEnd::Top: return "top";
    case TBarEnd::Bottom: return "bottom";
    case TBarEnd::Left: return "left";
    case TBarEnd::Right: return "right";
  }
  return "";
}

const char* VerdictText(TAttemptVerdict Verdict) noexcept {
  switch (Verdict) {
    case TAttemptVerdict::Read: return "read";
    case TAttemptVerdict::NotANumber: return "not a number";
    case TAttemptVerdict::Unsteady: return "read otherwise at another scale";
    case TAttemptVerdict::ShapesDisagree: return "not the shapes printed";
    case TAttemptVerdict::InkBeside: return "ink beside it may be a lost sign or digit";
    case TAttemptVerdict::HiddenPoint: return "a gap between its digits may hide a point";
    case TAttemptVerdict::Piece: return "a piece of a longer text beside it";
    case TAttemptVerdict::TooSmall: return "too small to read for certain";
  }
  return "";
}

namespace {

std::string BoxWords(const TPixelBox& Box) {
  return std::to_string(Box.X) + "," + std::to_string(Box.Y) + "," + std::to_string(Box.Width) + "," +
         std::to_string(Box.Height);
}

// The nearest text at an end that was not taken as a number.
const TEndAttempt* Nearest(const TEndSearch& Search) {
  for (const TEndAttempt& Attempt : Search.Attempts) {
    if (Attempt.Verdict != TAttemptVerdict::Read) return &Attempt;
  }
  return nullptr;
}

std::string EndWords(const TEndSearch& Search) {
  return std::string("the ") + BarEndName(Search.End) + " end";
}

// The bracket after SNoPrintedRange: what was seen where the reading failed.
std::string Why(const TEndSearch& Start, const TEndSearch& End, TBarEnd Failed, TPairFault Fault) {
  const TEndSearch& At = Failed == Start.End ? Start : End;
  const TEndSearch& Other = Failed == Start.End ? End : Start;
  auto ReadText = [](const TEndSearch& Search) {
    for (const TEndAttempt& Attempt : Search.Attempts) {
      if (Attempt.Verdict == TAttemptVerdict::Read) return "\"" + Attempt.Text + "\"";
    }
    return std::string("\"\"");
  };
  switch (Fault) {
    case TPairFault::Equal:
      return "both ends read " + ReadText(Start);
    case TPairFault::UnitsDiffer:
      return EndWords(Start) + " reads " + ReadText(Start) + " and " + EndWords(End) + " " + ReadText(End) +
             ": their units differ";
    case TPairFault::SignInDoubt:
      return EndWords(Start) + " reads " + ReadText(Start) + " and " + EndWords(End) + " " + ReadText(End) +
             ": a minus sign lost at one end would explain the larger number at " + EndWords(At);
    case TPairFault::HotEndGiven:
      return "the larger number, " + ReadText(Other) + ", is at " + EndWords(Other) + ", not at the hot end given";
    case TPairFault::None: break;
  }
  const TEndAttempt* Seen = Nearest(At);
  if (Seen == nullptr) return Other.Attempts.empty() ? "" : "nothing printed at " + EndWords(At);
  const std::string Where = " at " + BoxWords(Seen->TextBox);
  if (Seen->Text.empty()) return EndWords(At) + "'s ink" + Where + " reads as no text";
  return EndWords(At) + "'s text \"" + Seen->Text + "\"" + Where + ": " + VerdictText(Seen->Verdict);
}

std::string RefusalMessage(const TEndSearch& Start, const TEndSearch& End, TBarEnd Failed, TPairFault Fault) {
  const std::string Detail = Why(Start, End, Failed, Fault);
  return Detail.empty() ? std::string(SNoPrintedRange) : std::string(SNoPrintedRange) + " (" + Detail + ")";
}

}  // namespace

ENoPrintedRange::ENoPrintedRange(TEndSearch StartSearch, TEndSearch EndSearch, TBarEnd Failed, TPairFault Fault)
    : Exception(RefusalMessage(StartSearch, EndSearch, Failed, Fault)),
      FStart(std::move(StartSearch)),
      FEnd(std::move(EndSearch)),
      FFailed(Failed),
      FFault(Fault) {}

const TEndAttempt* ENoPrintedRange::Seen() const noexcept { return Nearest(FFailed == FStart.End ? FStart : FEnd); }

TBarRange ReadBarRange(const TRaster& Picture, const TPixelBox& Bar, TBarAxis Axis) {
  return ReadBarRange(PlaneOf(Picture), Bar, Axis);
}

TBarRange ReadBarRange(const TPlane& Plane, const TPixelBox& Bar, TBarAxis Axis) {
  const std::vector<TPlacement> Placements = PlacementsOf(Plane, Bar, Axis);
  TEndSearch StartSearch{Placements.front().Start.End, {}};
  TEndSearch EndSearch{Placements.front().End.End, {}};
  // The first placement's failure is reported, unless it saw nothing at its
  // end and a later one saw text it could not read at its own.
  std::optional<std::pair<TBarEnd, TPairFault>> Failure;
  auto SearchAt = [&](TBarEnd End) -> const TEndSearch& { return End == StartSearch.End ? StartSearch : EndSearch; };
  auto Fail = [&](TBarEnd End, TPairFault Fault) {
    const bool Blind = Failure && Failure->second == TPairFault::None && Nearest(SearchAt(Failure->first)) == nullptr;
    if (!Failure || (Blind && Fault == TPairFault::None && Nearest(SearchAt(End)) != nullptr)) Failure.emplace(End, Fault);
  };
  for (const TPlacement& Placement : Placements) {
    // Both ends are read whatever becomes of the first, for the report.
    std::optional<TPrintedValue> Start = ReadEnd(Plane, Placement.Start, Bar, StartSearch);
    std::optional<TPrintedValue> End = ReadEnd(Plane, Placement.End, Bar, EndSearch);
    if (!Start || !End) {
      Fail(Start ? EndSearch.End : StartSearch.End, TPairFault::None);
      continue;
    }
    if (End->TextBox == Start->TextBox || End->Value == Start->Value) {
      Fail(EndSearch.End, TPairFault::Equal);
      continue;
    }
    if (Start->Unit != TPrintedUnit::None && End->Unit != TPrintedUnit::None && Start->Unit != End->Unit) {
      Fail(EndSearch.End, TPairFault::UnitsDiffer);
      continue;
    }
    if (LostSignWouldReverse(*Start, *End, Axis)) {
      Fail(Axis == TBarAxis::Vertical ? EndSearch.End : StartSearch.End, TPairFault::SignInDoubt);
      continue;
    }
    return TBarRange{*Start, *End, Start->Value > End->Value ? THotEnd::Start : THotEnd::End, Start->Unit != TPrintedUnit::None ? Start->Unit : End->Unit,
                     std::move(StartSearch), std::move(EndSearch)};
  }
  throw ENoPrintedRange(std::move(StartSearch), std::move(EndSearch), Failure->first, Failure->second);
}

// ---------------------------------------------------------------------------
// The unit printed elsewhere.

namespace {

// A degree ring and the letter after it, as cameras print a unit: the ring
// small beside the letter, its top at the letter's top, its centre above the
// letter's middle, the letter just after it. The unit may be printed smaller
// than the digits, raised, or apart from them.
std::optional<TPixelBox> UnitLetter(const TTextLine& Line) {
  for (std::size_t Index = 0; Index + 1 < Line.Shapes.size(); ++Index) {
    const TPixelBox& Ring = Line.Shapes[Index];
    const TPixelBox& Letter = Line.Shapes[Index + 1];
    const int Gap = Letter.X - (Ring.X + Ring.Width);
    const bool Small = 5 * Ring.Height <= 4 * Letter.Height && 5 * Ring.Width <= 4 * Letter.Height && Ring.Height >= 2;
    const bool AtTop = 4 * std::abs(Ring.Y - Letter.Y) <= Letter.Height;
    const bool Raised = 2 * Ring.Y + Ring.Height < 2 * Letter.Y + Letter.Height;
    if (Small && AtTop && Raised && Gap >= 0 && 2 * Gap <= Letter.Height && Letter.Height >= 5) return Letter;
  }
  return std::nullopt;
}

// C or F by the letter's ink: an F's foot is its stem alone and its middle
// bar reaches right; a C's lower arc spans the foot and its middle is open
// on the right. None where the ink says neither plainly.
TPrintedUnit LetterShape(const TTextLine& Line, const TPixelBox& Letter) {
  auto Ink = [&](int X, int Y) {
    return Line.Ink[static_cast<std::size_t>(Letter.Y - Line.Box.Y + Y) * static_cast<std::size_t>(Line.Box.Width) +
                    static_cast<std::size_t>(Letter.X - Line.Box.X + X)] != 0;
  };
  auto Columns = [&](int FromRow, int ToRow, int FromColumn) {
    int Count = 0;
    for (int X = FromColumn; X < Letter.Width; ++X) {
      for (int Y = FromRow; Y < ToRow; ++Y) {
        if (Ink(X, Y)) {
          ++Count;
          break;
        }
      }
    }
    return Count;
  };
  const int W = Letter.Width;
  const int H = Letter.Height;
  const int Foot = Columns(H - std::max(1, H / 4), H, 0);
  const int MiddleRight = Columns(H * 2 / 5, (H * 3 + 4) / 5, (W * 3 + 4) / 5);
  if (20 * Foot <= 9 * W && MiddleRight > 0) return TPrintedUnit::Fahrenheit;
  if (20 * Foot >= 11 * W && MiddleRight == 0) return TPrintedUnit::Celsius;
  return TPrintedUnit::None;
}

// The unit letter at the end of the recogniser's text, after a number or
// alone, with or without its ring: "136°F", "136F", "°C"; None otherwise.
TPrintedUnit UnitAtEnd(const std::string& Text) {
  std::string Rest = Text;
  if (Rest.empty()) return TPrintedUnit::None;
  const char Letter = Rest.back();
  Rest.pop_back();
  if (Rest.ends_with(Degree)) Rest.resize(Rest.size() - std::string(Degree).size());
  const bool NumberLike = std::all_of(Rest.begin(), Rest.end(), [](char C) { return IsDigit(C) || C == '.' || C == '-'; });
  if (!NumberLike) return TPrintedUnit::None;
  return Letter == 'C' ? TPrintedUnit::Celsius : Letter == 'F' ? TPrintedUnit::Fahrenheit : TPrintedUnit::None;
}

}  // namespace

TUnitElsewhere ReadUnitElsewhere(const TRaster& Picture, const TPixelBox& Bar, const TBarRange& Range) {
  return ReadUnitElsewhere(PlaneOf(Picture), Bar, Range);
}

TUnitElsewhere ReadUnitElsewhere(const TPlane& Plane, const TPixelBox& Bar, const TBarRange& Range) {
  const TPixelBox Framed{Bar.X - 3, Bar.Y - 3, Bar.Width + 6, Bar.Height + 6};
  TUnitElsewhere Found;
  TRecognizer& Reader = Recognizer();
  for (const TTextLine& Line : FindTextLines(Plane, {0, 0, Plane.Width, Plane.Height})) {
    if (BoxesOverlap(Line.Box, Framed) || BoxesOverlap(Line.Box, Range.Start.TextBox) || BoxesOverlap(Line.Box, Range.End.TextBox)) continue;
    const std::optional<TPixelBox> Letter = UnitLetter(Line);
    if (!Letter) continue;
    // One letter may stand in two lines: with the digits, and with its ring.
    const bool Seen = std::any_of(Found.Sightings.begin(), Found.Sightings.end(),
                                  [&](const TUnitSighting& Sighting) { return BoxesOverlap(Sighting.TextBox, *Letter); });
    const TPrintedUnit Shape = LetterShape(Line, *Letter);
    if (Seen || Shape == TPrintedUnit::None) continue;
    // The recogniser must read the letter the ink shows at one of two
    // scales at least, and the other letter at neither.
    TInkLevels Levels;
    const TGrey Image = InkImage(Plane, Line, Levels);
    std::string Agreeing;
    bool Contradicted = false;
    for (const int Scale : {3, 2}) {
      const std::string Text = WithoutBlanks(Reader.Read(Image, Scale));
      const TPrintedUnit Unit = UnitAtEnd(Text);
      if (Unit == Shape && Agreeing.empty()) Agreeing = Text;
      Contradicted = Contradicted || (Unit != TPrintedUnit::None && Unit != Shape);
    }
    if (Agreeing.empty() || Contradicted) continue;
    Found.Sightings.push_back({Shape, Agreeing, Line.Box});
  }
  if (!Found.Sightings.empty()) {
    const TPrintedUnit First = Found.Sightings.front().Unit;
    const bool Agree = std::all_of(Found.Sightings.begin(), Found.Sightings.end(),
                                   [&](const TUnitSighting& Sighting) { return Sighting.Unit == First; });
    if (Agree) Found.Unit = First;
  }
  return Found;
}
