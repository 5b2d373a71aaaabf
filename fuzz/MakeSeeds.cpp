// Writes the seed corpora of the fuzz targets: small valid files of every
// variant each reader takes, and the files it refuses, one file each. The
// refused files are the rows of the readers' tables in support/*Cases.h,
// which the unit tests run too.
//
//   make-fuzz-seeds <folder>   writes <folder>/<target>/<seed>, replacing what
//                              was there (normally fuzz/corpus)
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "GridSeeds.h"
#include "PictureExtensions.h"
#include "TiffSeeds.h"
#include "graphics/Metafile.h"
#include "support/BmpCases.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/IconCases.h"
#include "support/JpegCases.h"
#include "support/JpegWriter.h"
#include "support/MetafileCases.h"
#include "support/MetafileWriter.h"
#include "support/PngWriter.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using TSeeds = std::map<std::string, TBytes>;

// The seed's name of a table's row: PlanesTwo is planes-two, ACursor is
// a-cursor, Rle8At4Bits is rle-8-at-4-bits.
std::string SeedName(const std::string& Name, const char* Extension) {
  std::string Result;
  // Gives 0 past the end, so that the look at the next character is in range for the last one too.
  // The characters are unsigned because the <cctype> functions are undefined for negative values.
  const auto At = [&Name](std::size_t Index) {
    return Index < Name.size() ? static_cast<unsigned char>(Name[Index])
                               : static_cast<unsigned char>(0);
  };
  for (std::size_t Index = 0; Index < Name.size(); ++Index) {
    const unsigned char C = At(Index);
    const unsigned char Before = Index == 0 ? 0 : At(Index - 1);
    // A capital starts a word after anything that is not a capital, or when a small letter follows
    // it. A run of capitals so stays together up to its last one: BMPFile becomes bmp-file.
    const bool Word = std::isupper(C) && (!std::isupper(Before) || std::islower(At(Index + 1)));
    // A change between digits and other characters starts a part in either direction. In
    // Rle8At4Bits the A after the 8 meets both conditions, yet only one hyphen goes in.
    const bool Number = (std::isdigit(C) != 0) != (std::isdigit(Before) != 0);
    const bool Starts = Index != 0 && (Word || Number);
    if (Starts) Result.push_back('-');
    Result.push_back(static_cast<char>(std::tolower(C)));
  }
  return Result + Extension;
}

// Adds the rows without replacing anything: emplace leaves an existing seed alone and reports it,
// and the clash ends the run. The assignments through Seeds[...] elsewhere replace silently, so
// adding the table after them also shows a row that has taken the name of a seed made by hand.
void AddTable(TSeeds& Seeds, const std::vector<TFileCase>& Table, const char* Extension) {
  for (const TFileCase& Case : Table) {
    if (!Seeds.emplace(SeedName(Case.Name, Extension), Case.Bytes).second) {
      throw std::logic_error("two seeds named for " + Case.Name);
    }
  }
}

// ---- BMP ---------------------------------------------------------------------

using BmpCases::Gradient;
using BmpCases::Picture;

// ---- PNG: every layout, every chunk kind, and the ways a file goes wrong ----
//
// Built chunk by chunk, so that a chunk can be damaged, moved, cut or made up
// with a checksum of its own. The pictures come from PngWriter; the chunks it
// does not write are written here.

struct TPngChunk {
  std::string Type;  // four letters
  TBytes Data;
  // When set, AssemblePng spoils the checksum. PngChunksOf leaves it false for what it parses.
  bool BadCrc = false;
};

std::uint32_t PngCrc(const TPngChunk& Chunk) {
  uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Chunk.Type.data()), 4);
  return static_cast<std::uint32_t>(crc32(Crc, Chunk.Data.data(), static_cast<uInt>(Chunk.Data.size())));
}

// Writes the highest byte first, the cast keeping the low eight bits of each shifted value: 640
// goes out as 0, 0, 2, 128.
void PutBigEndian(TBytes& Out, std::uint32_t Value, int Bytes = 4) {
  for (int Shift = (Bytes - 1) * 8; Shift >= 0; Shift -= 8) Out.push_back(static_cast<std::uint8_t>(Value >> Shift));
}

const TBytes PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Writes each chunk as length, type, data and checksum; the length counts the data alone. Neither
// the order of the chunks nor their contents are checked, which is what lets the damage seeds use
// it for files no PNG writer would make.
TBytes AssemblePng(const std::vector<TPngChunk>& Chunks, const TBytes& Signature = PngSignature) {
  TBytes File = Signature;
  for (const TPngChunk& Chunk : Chunks) {
    PutBigEndian(File, static_cast<std::uint32_t>(Chunk.Data.size()));
    File.insert(File.end(), Chunk.Type.begin(), Chunk.Type.end());
    File.insert(File.end(), Chunk.Data.begin(), Chunk.Data.end());
    // BadCrc flips a single bit of the computed checksum, so that the length, type and data of the
    // chunk stay as they were.
    PutBigEndian(File, PngCrc(Chunk) ^ (Chunk.BadCrc ? 0x00010000u : 0u));
  }
  return File;
}

// Splits a whole PNG, as PngWriter makes it, into its chunks, dropping the signature and the
// checksums; AssemblePng puts both back. The loop makes sure only of the 12 bytes an empty chunk
// takes, and the stated length must fit in the file.
std::vector<TPngChunk> PngChunksOf(const TBytes& File) {
  std::vector<TPngChunk> Chunks;
  for (std::size_t At = PngSignature.size(); At + 12 <= File.size();) {
    const std::size_t Length = std::size_t{File[At]} << 24 | std::size_t{File[At + 1]} << 16 |
                               std::size_t{File[At + 2]} << 8 | File[At + 3];
    TPngChunk Chunk;
    const auto Offset = [&File](std::size_t Index) { return File.begin() + static_cast<std::ptrdiff_t>(Index); };
    Chunk.Type.assign(Offset(At + 4), Offset(At + 8));
    Chunk.Data.assign(Offset(At + 8), Offset(At + 8 + Length));
    Chunks.push_back(std::move(Chunk));
    // 12 is the length, type and checksum, four bytes each. IHDR holds 13 bytes of data, so from
    // offset 8 the next chunk is at 8 + 12 + 13 = 33.
    At += 12 + Length;
  }
  return Chunks;
}

TBytes Deflated(const TBytes& Raw) {
  // compressBound gives the largest size the result can have. compress then puts the real size in
  // Size, and the buffer is cut to it, or the chunk would carry filler bytes after the zlib
  // stream.
  uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
  TBytes Out(Size);
  if (compress(Out.data(), &Size, Raw.data(), static_cast<uLong>(Raw.size())) != Z_OK) {
    throw std::runtime_error("zlib failed");
  }
  Out.resize(Size);
  return Out;
}

TBytes TextBytes(const std::string& Text) { return {Text.begin(), Text.end()}; }

// Among the parts a brace list is the bytes themselves, so {0, 0} is two zero bytes, while
// TBytes(20, 9) in round brackets is twenty bytes of 9. The chunk tables below use both forms.
TBytes Joined(std::initializer_list<TBytes> Parts) {
  TBytes Out;
  for (const TBytes& Part : Parts) Out.insert(Out.end(), Part.begin(), Part.end());
  return Out;
}

// A picture of the colour type and depth: samples that run through every
// value, a palette of 2^depth entries at most 12.
PngWriter::TPngRecipe PngPicture(int ColorType, int BitDepth, int Width, int Height, bool Interlaced) {
  PngWriter::TPngRecipe Recipe;
  Recipe.Width = Width;
  Recipe.Height = Height;
  Recipe.ColorType = ColorType;
  Recipe.BitDepth = BitDepth;
  Recipe.Interlaced = Interlaced;
  const int Max = (1 << BitDepth) - 1;
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    // The cap of 12 also keeps the colour components between 0 and 255: entry 11, the last, is
    // 231, 41, 99. At depths 1 and 2 the depth itself ends the loop, after 2 and 4 entries.
    for (int I = 0; I <= Max && I < 12; ++I) Recipe.Palette.push_back(RGB(I * 21, 250 - I * 19, I * 9));
  }
  const int Limit = ColorType == PNG_COLOR_TYPE_PALETTE ? static_cast<int>(Recipe.Palette.size()) - 1 : Max;
  const int Count = Width * Height * PngWriter::ChannelsOf(ColorType);
  // The modulus keeps a palette index inside the palette. The product fits an int up to I = 53020;
  // the largest picture made here, 33 x 17 in RGB, has 1683 samples, but a much larger one would
  // need a wider type.
  for (int I = 0; I < Count; ++I) Recipe.Samples.push_back(static_cast<std::uint16_t>((I * 40503) % (Limit + 1)));
  return Recipe;
}

// Puts the chunk before the first one of that type, or at the end if there is none. Chunks
// inserted one after another before the same later chunk keep their order, which the one-byte IDAT
// seed needs. The insertion may move the vector's elements, so references from ChunkNamed do not
// outlive it.
void InsertBefore(std::vector<TPngChunk>& Chunks, const std::string& Type, TPngChunk Chunk) {
  auto At = std::find_if(Chunks.begin(), Chunks.end(), [&](const TPngChunk& C) { return C.Type == Type; });
  Chunks.insert(At, std::move(Chunk));
}

// Gives a reference into the vector, for edits in place; it holds only until a chunk is inserted
// or erased. A missing type is an error in the seed's recipe, so it throws instead of making an
// unchanged file under a name that promises damage.
TPngChunk& ChunkNamed(std::vector<TPngChunk>& Chunks, const std::string& Type) {
  auto At = std::find_if(Chunks.begin(), Chunks.end(), [&](const TPngChunk& C) { return C.Type == Type; });
  if (At == Chunks.end()) throw std::logic_error("no " + Type + " chunk");
  return *At;
}

// IHDR's fields, as a chunk.
TPngChunk Header(std::uint32_t Width, std::uint32_t Height, int Depth, int ColorType, int Compression = 0,
                 int Filter = 0, int Interlace = 0) {
  TPngChunk Chunk{"IHDR", {}};
  PutBigEndian(Chunk.Data, Width);
  PutBigEndian(Chunk.Data, Height);
  // Each of these five fields is one byte, which with the two sides makes IHDR's 13 bytes. The
  // values are not checked, so that the header seeds can state impossible ones.
  for (const int Field : {Depth, ColorType, Compression, Filter, Interlace}) {
    Chunk.Data.push_back(static_cast<std::uint8_t>(Field));
  }
  return Chunk;
}

// A whole file of IHDR, IDAT of the raw (filtered) rows, IEND.
TBytes RawPng(const TPngChunk& Ihdr, const TBytes& Rows, std::vector<TPngChunk> Before = {}) {
  // The header and the rows are taken as given, and nothing makes them agree: the caller can state
  // three rows and supply two. Chunks passed in Before stand between IHDR and IDAT.
  std::vector<TPngChunk> Chunks = {Ihdr};
  Chunks.insert(Chunks.end(), Before.begin(), Before.end());
  Chunks.push_back({"IDAT", Deflated(Rows)});
  Chunks.push_back({"IEND", {}});
  return AssemblePng(Chunks);
}

void AddPngLayouts(TSeeds& Seeds) {
  // The depths listed are the ones PNG allows for each colour type. The 15 pairs, each plain and
  // interlaced, give 30 seeds; pairs that PNG forbids are made in AddPngDamage, from headers
  // written by hand.
  const struct {
    int ColorType;
    const char* Name;
    std::vector<int> Depths;
  } Types[] = {{PNG_COLOR_TYPE_GRAY, "grey", {1, 2, 4, 8, 16}},
               {PNG_COLOR_TYPE_RGB, "rgb", {8, 16}},
               {PNG_COLOR_TYPE_PALETTE, "palette", {1, 2, 4, 8}},
               {PNG_COLOR_TYPE_GRAY_ALPHA, "grey-alpha", {8, 16}},
               {PNG_COLOR_TYPE_RGB_ALPHA, "rgba", {8, 16}}};
  for (const auto& Type : Types) {
    for (const int Depth : Type.Depths) {
      for (const bool Interlaced : {false, true}) {
        const std::string Name = std::string("layout-") + Type.Name + std::to_string(Depth) +
                                 (Interlaced ? "-interlaced" : "") + ".png";
        Seeds[Name] = PngWriter::WritePng(PngPicture(Type.ColorType, Depth, 9, 7, Interlaced));
      }
    }
  }
  // Sizes that leave some of the seven passes empty, or rows of one pixel.
  for (const auto& [Width, Height] : {std::pair{1, 1}, {2, 17}, {33, 1}, {5, 3}}) {
    const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
    // Interlacing spreads the pixels over passes by their position. At 1 x 1 only the first pass
    // has a pixel, and a reader must skip the others without expecting a filter byte for them.
    Seeds["size-" + Size + "-rgba16-interlaced.png"] =
        PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_RGB_ALPHA, 16, Width, Height, true));
    // At one bit a pixel, rows do not fill their last byte: 33 pixels take five bytes, the last of
    // which holds one pixel and seven bits of filler.
    Seeds["size-" + Size + "-palette1.png"] =
        PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_PALETTE, 1, Width, Height, false));
  }
}

void AddPngTransparency(TSeeds& Seeds) {
  // Puts in the tRNS bytes as given, so that their length, place and colour type can be wrong. The
  // picture itself is made without transparency and then taken apart into chunks.
  auto WithTrns = [](int ColorType, int Depth, TBytes Trns, const std::string& Before = "IDAT") {
    std::vector<TPngChunk> Chunks = PngChunksOf(PngWriter::WritePng(PngPicture(ColorType, Depth, 9, 7, false)));
    InsertBefore(Chunks, Before, {"tRNS", std::move(Trns)});
    return AssemblePng(Chunks);
  };
  PngWriter::TPngRecipe Palette = PngPicture(PNG_COLOR_TYPE_PALETTE, 8, 9, 7, false);
  Palette.PaletteAlpha = {0, 64, 128, 255};
  Seeds["trns-palette-some.png"] = PngWriter::WritePng(Palette);
  // Twelve alphas, one for each entry of the palette PngPicture makes at depth 8. The recipe is
  // the one used just above, changed in place.
  Palette.PaletteAlpha.assign(12, 7);
  Palette.Interlaced = true;
  Seeds["trns-palette-every-entry-interlaced.png"] = PngWriter::WritePng(Palette);
  // Twenty alphas for a palette of 12.
  Seeds["trns-palette-longer-than-the-palette.png"] = WithTrns(PNG_COLOR_TYPE_PALETTE, 4, TBytes(20, 9));
  // For grey and RGB pictures tRNS names one transparent colour, with two bytes a channel whatever
  // the depth: {0, 40} is grey 40. RGB so needs six bytes, and the wrong-length seed gives two.
  Seeds["trns-grey8.png"] = WithTrns(PNG_COLOR_TYPE_GRAY, 8, {0, 40});
  Seeds["trns-grey16.png"] = WithTrns(PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34});
  Seeds["trns-grey2.png"] = WithTrns(PNG_COLOR_TYPE_GRAY, 2, {0, 1});
  Seeds["trns-rgb8.png"] = WithTrns(PNG_COLOR_TYPE_RGB, 8, {0, 1, 0, 2, 0, 3});
  Seeds["trns-rgb16.png"] = WithTrns(PNG_COLOR_TYPE_RGB, 16, {1, 1, 2, 2, 3, 3});
  Seeds["trns-rgb-wrong-length.png"] = WithTrns(PNG_COLOR_TYPE_RGB, 8, {0, 1});
  Seeds["trns-on-rgba.png"] = WithTrns(PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 1, 0, 2, 0, 3});
  Seeds["trns-before-plte.png"] = WithTrns(PNG_COLOR_TYPE_PALETTE, 4, {0, 50}, "PLTE");
}

// Every ancillary chunk the decoder knows, well formed and not, and some it
// does not know.
void AddPngAncillary(TSeeds& Seeds) {
  // Text and filler, not a real colour profile: in the iccp seed the chunk's layout and its
  // compression are right, and a decoder that looks into the profile finds it malformed.
  const TBytes Profile = Joined({TextBytes("fake profile "), TBytes(200, 0x41)});
  // The smallest big-endian TIFF structure: the mark, 42, the offset 8 of the first directory,
  // then a directory with no entries and no successor, 14 bytes in all.
  const TBytes Exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  // Two bytes of year, then month, day, hour, minute and second in one byte each. The
  // month-thirteen seed keeps the year and puts all five other fields out of range.
  const TBytes Time = {0x07, 0xE6, 12, 25, 13, 30, 59};
  // Four bytes a value, highest first, as PNG stores its integers: 45455 becomes 0, 0, 0xB1, 0x8F,
  // the same bytes that the ihdr-not-first seed spells out.
  auto Words = [](std::initializer_list<std::uint32_t> Values) {
    TBytes Out;
    for (const std::uint32_t Value : Values) PutBigEndian(Out, Value);
    return Out;
  };
  const struct {
    const char* Name;
    TPngChunk Chunk;
    bool AfterData;  // after IDAT, where text and time may stand
  } Chunks[] = {
      {"gama", {"gAMA", Words({45455})}, false},
      {"gama-zero", {"gAMA", Words({0})}, false},
      {"gama-short", {"gAMA", {0, 1, 2}}, false},
      {"chrm", {"cHRM", Words({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000})}, false},
      {"chrm-impossible", {"cHRM", Words({0, 0, 0, 0, 0, 0, 0, 0})}, false},
      {"chrm-short", {"cHRM", Words({1, 2, 3})}, false},
      {"srgb", {"sRGB", {0}}, false},
      {"srgb-intent-nine", {"sRGB", {9}}, false},
      {"iccp", {"iCCP", Joined({TextBytes("profile"), {0, 0}, Deflated(Profile)})}, false},
      {"iccp-bad-zlib", {"iCCP", Joined({TextBytes("profile"), {0, 0}, {1, 2, 3, 4, 5}})}, false},
      {"iccp-no-name", {"iCCP", Joined({{0, 0}, Deflated(Profile)})}, false},
      {"sbit", {"sBIT", {5, 6, 5}}, false},
      {"sbit-zero", {"sBIT", {0, 0, 0}}, false},
      {"sbit-too-deep", {"sBIT", {9, 9, 9}}, false},
      {"bkgd", {"bKGD", {0, 10, 0, 20, 0, 30}}, false},
      {"bkgd-short", {"bKGD", {0}}, false},
      {"phys", {"pHYs", Joined({Words({2835, 2835}), {1}})}, false},
      {"phys-unit-five", {"pHYs", Joined({Words({1, 1}), {5}})}, false},
      {"splt", {"sPLT", Joined({TextBytes("suggested"), {0, 8}, {1, 2, 3, 255, 0, 9}, {4, 5, 6, 255, 0, 1}})}, false},
      {"splt-16", {"sPLT", Joined({TextBytes("deep"), {0, 16}, TBytes(10, 3)})}, false},
      {"splt-ragged", {"sPLT", Joined({TextBytes("ragged"), {0, 8}, {1, 2, 3}})}, false},
      {"time", {"tIME", Time}, true},
      {"time-month-thirteen", {"tIME", {0x07, 0xE6, 13, 40, 25, 61, 61}}, true},
      {"text", {"tEXt", Joined({TextBytes("Title"), {0}, TextBytes("a thermal picture")})}, false},
      {"text-after-data", {"tEXt", Joined({TextBytes("Comment"), {0}, TextBytes("after")})}, true},
      {"text-no-keyword-end", {"tEXt", TextBytes("NoSeparatorAtAll")}, false},
      {"text-keyword-too-long", {"tEXt", Joined({TBytes(90, 'k'), {0}, TextBytes("x")})}, false},
      {"ztxt", {"zTXt", Joined({TextBytes("Description"), {0, 0}, Deflated(TBytes(500, 'z'))})}, false},
      {"ztxt-bad-zlib", {"zTXt", Joined({TextBytes("Description"), {0, 0}, {9, 9, 9, 9}})}, false},
      {"ztxt-method-one", {"zTXt", Joined({TextBytes("Description"), {0, 1}, Deflated(TextBytes("t"))})}, false},
      {"itxt", {"iTXt", Joined({TextBytes("Author"), {0, 0, 0}, TextBytes("en"), {0}, TextBytes("Autor"), {0},
                                 TextBytes("someone")})},
       false},
      {"itxt-compressed", {"iTXt", Joined({TextBytes("XML:com.adobe.xmp"), {0, 1, 0}, {0}, {0},
                                            Deflated(TBytes(300, 'x'))})},
       true},
      {"itxt-bad-flag", {"iTXt", Joined({TextBytes("Author"), {0, 7, 0}, {0}, {0}, TextBytes("x")})}, false},
      {"offs", {"oFFs", Joined({Words({5, 0xFFFFFFFF}), {0}})}, false},
      {"pcal", {"pCAL", Joined({TextBytes("temperature"), {0}, Words({0, 65535}), {0, 2}, TextBytes("K"), {0},
                                 TextBytes("0.0"), {0}, TextBytes("1.5")})},
       false},
      {"pcal-bad-equation", {"pCAL", Joined({TextBytes("t"), {0}, Words({0, 1}), {9, 0}, TextBytes("K")})}, false},
      {"scal", {"sCAL", Joined({{1}, TextBytes("0.5"), {0}, TextBytes("2.5e-1")})}, false},
      {"scal-negative", {"sCAL", Joined({{1}, TextBytes("-1"), {0}, TextBytes("1")})}, false},
      {"exif", {"eXIf", Exif}, false},
      {"exif-not-tiff", {"eXIf", {'X', 'X', 0, 0}}, false},
      {"private-ancillary", {"prVt", TBytes(40, 7)}, false},
      {"private-critical", {"CRIt", TBytes(4, 7)}, false},
      {"stereo", {"sTER", {0}}, false},
      {"lowercase-reserved-bit", {"gaMA", Words({45455})}, false},
      {"not-a-chunk-name", {"g4M!", Words({45455})}, false},
  };
  const TBytes Base = PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_RGB, 8, 9, 7, false));
  // Each entry goes into a fresh copy of the same picture, so that a seed differs from Base by one
  // chunk and an error in it can be traced to that chunk.
  for (const auto& Entry : Chunks) {
    std::vector<TPngChunk> File = PngChunksOf(Base);
    InsertBefore(File, Entry.AfterData ? "IEND" : "IDAT", Entry.Chunk);
    Seeds[std::string("chunk-") + Entry.Name + ".png"] = AssemblePng(File);
  }
  // The palette's own: a histogram, and a background by index; each without
  // a palette, or before it.
  const TBytes PaletteBase = PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_PALETTE, 4, 9, 7, false));
  // The palette has 12 entries, and a histogram takes two bytes for each, hence the 24 bytes of
  // hist. Background index 3 lies inside this palette and index 200 outside it.
  const struct {
    const char* Name;
    TPngChunk Chunk;
    const char* Before;
  } PaletteChunks[] = {
      {"hist", {"hIST", TBytes(24, 1)}, "IDAT"},
      {"hist-short", {"hIST", TBytes(3, 1)}, "IDAT"},
      {"hist-before-plte", {"hIST", TBytes(24, 1)}, "PLTE"},
      {"bkgd-index", {"bKGD", {3}}, "IDAT"},
      {"bkgd-index-past-the-palette", {"bKGD", {200}}, "IDAT"},
      {"gama-after-plte", {"gAMA", Words({45455})}, "IDAT"},
      {"srgb-after-plte", {"sRGB", {1}}, "IDAT"},
  };
  // In this file PLTE stands before IDAT, so a chunk put straight before IDAT comes after the
  // palette. That is what makes the two after-plte entries out of order.
  for (const auto& Entry : PaletteChunks) {
    std::vector<TPngChunk> File = PngChunksOf(PaletteBase);
    InsertBefore(File, Entry.Before, Entry.Chunk);
    Seeds[std::string("palette-chunk-") + Entry.Name + ".png"] = AssemblePng(File);
  }
  // Every kind at once, twice (the second of each is out of turn), and many
  // text chunks.
  std::vector<TPngChunk> All = PngChunksOf(Base);
  // The second round lands behind the first, as both insert before the same IDAT or IEND. The
  // malformed entries and the unknown critical chunk go in as well, so a decoder may stop before
  // it reaches the end.
  for (int Round = 0; Round < 2; ++Round) {
    for (const auto& Entry : Chunks) InsertBefore(All, Entry.AfterData ? "IEND" : "IDAT", Entry.Chunk);
  }
  Seeds["chunks-every-kind-twice.png"] = AssemblePng(All);
  std::vector<TPngChunk> ManyTexts = PngChunksOf(Base);
  for (int Text = 0; Text < 64; ++Text) {
    InsertBefore(ManyTexts, "IDAT", {"tEXt", Joined({TextBytes("k" + std::to_string(Text)), {0}, TextBytes("v")})});
  }
  Seeds["chunks-many-texts.png"] = AssemblePng(ManyTexts);
}

// The file's own structure broken: checksums, cuts, missing and misplaced
// chunks, header fields no PNG has, and image data that does not fit.
void AddPngDamage(TSeeds& Seeds) {
  const TBytes Base = PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_RGB, 8, 9, 7, false));
  const TBytes PaletteBase = PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_PALETTE, 4, 9, 7, false));
  // Applies the edit to chunks parsed anew from the picture, so Base and PaletteBase stay whole
  // for the next seed. The checksums are computed after the edit: changed bytes carry one that
  // matches them, and the damage is not refused merely as a checksum error.
  auto Edited = [](const TBytes& From, auto Edit) {
    std::vector<TPngChunk> Chunks = PngChunksOf(From);
    Edit(Chunks);
    return AssemblePng(Chunks);
  };
  // The palette picture is used here because it has all four chunks; with Base, which has no PLTE,
  // ChunkNamed would throw.
  for (const char* Type : {"IHDR", "PLTE", "IDAT", "IEND"}) {
    Seeds[std::string("crc-bad-") + Type + ".png"] =
        Edited(PaletteBase, [Type](std::vector<TPngChunk>& C) { ChunkNamed(C, Type).BadCrc = true; });
  }
  Seeds["crc-bad-text.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    InsertBefore(C, "IDAT", {"tEXt", Joined({TextBytes("Title"), {0}, TextBytes("x")}), true});
  });

  // Cut at every boundary and in the middle of each kind of chunk.
  std::vector<TPngChunk> WithText = PngChunksOf(Base);
  InsertBefore(WithText, "IDAT", {"tEXt", Joined({TextBytes("Title"), {0}, TextBytes("some words here")})});
  const TBytes Texted = AssemblePng(WithText);
  const std::size_t Idat = PngWriter::FindChunk(Texted, "IDAT");
  const std::size_t Text = PngWriter::FindChunk(Texted, "tEXt");
  const std::size_t End = PngWriter::FindChunk(Texted, "IEND");
  // Lengths of the file that is kept. 29 is the signature's 8 bytes, IHDR's length and type, 8
  // more, and its 13 bytes of data, while 20 ends just after the width. End - 4 leaves out the
  // checksum that stands before IEND.
  const struct {
    const char* Name;
    std::size_t Length;
  } Cuts[] = {{"in-the-signature", 5},       {"after-the-signature", 8},   {"in-ihdr", 20},
              {"before-the-ihdr-crc", 29},   {"in-a-chunk-header", Text + 5}, {"in-text", Text + 14},
              {"before-idat", Idat},          {"in-idat-header", Idat + 6},  {"in-idat", Idat + 20},
              {"before-the-idat-crc", End - 4}, {"before-iend", End},        {"in-iend", End + 6}};
  for (const auto& Cut : Cuts) {
    // The min keeps the end iterator inside the file, should the offsets from FindChunk plus their
    // additions ever pass it.
    Seeds[std::string("cut-") + Cut.Name + ".png"] =
        TBytes(Texted.begin(), Texted.begin() + static_cast<std::ptrdiff_t>(std::min(Cut.Length, Texted.size())));
  }
  const TBytes Interlaced = PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_RGB, 8, 33, 17, true));
  Seeds["cut-interlaced-in-a-later-pass.png"] = TBytes(Interlaced.begin(), Interlaced.end() - 40);
  // A chunk that states more than the file holds, as a hostile file does.
  Seeds["chunk-longer-than-the-file.png"] = [&] {
    // The first 33 bytes are the signature and the whole of IHDR. The length then stated is still
    // under PNG's limit of 2^31 - 1, so it is not wrong in itself; the file simply ends after the
    // chunk's type.
    TBytes File(Base.begin(), Base.begin() + 33);
    PutBigEndian(File, 0x7FFFFFF0u);
    File.insert(File.end(), {'t', 'E', 'X', 't'});
    return File;
  }();

  Seeds["no-iend.png"] = Edited(Base, [](std::vector<TPngChunk>& C) { C.pop_back(); });
  Seeds["after-iend.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    C.push_back({"tEXt", Joined({TextBytes("Late"), {0}, TextBytes("x")})});
  });
  // Appended to the file's bytes and not as a chunk: a reader that looked for another chunk here
  // would take 0xA5A5A5A5 for its length.
  Seeds["junk-after-iend.png"] = Joined({Base, TBytes(16, 0xA5)});
  // Counts on Base being IHDR, IDAT, IEND, so that the second chunk is the image data. The
  // one-byte seed below erases the same place; if PngWriter put another chunk there, both would
  // remove the wrong one.
  Seeds["no-idat.png"] = Edited(Base, [](std::vector<TPngChunk>& C) { C.erase(C.begin() + 1); });
  Seeds["two-ihdr.png"] = Edited(Base, [](std::vector<TPngChunk>& C) { C.insert(C.begin() + 1, C.front()); });
  Seeds["ihdr-not-first.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    C.insert(C.begin(), {"gAMA", {0, 0, 0xB1, 0x8F}});
  });
  Seeds["no-plte-for-a-palette.png"] = Edited(PaletteBase, [](std::vector<TPngChunk>& C) {
    C.erase(std::find_if(C.begin(), C.end(), [](const TPngChunk& K) { return K.Type == "PLTE"; }));
  });
  Seeds["plte-not-whole-entries.png"] = Edited(PaletteBase, [](std::vector<TPngChunk>& C) {
    // Leaves 35 of the 36 bytes of a 12-entry palette, no longer a multiple of three.
    ChunkNamed(C, "PLTE").Data.pop_back();
  });
  Seeds["plte-of-300-entries.png"] = Edited(PaletteBase, [](std::vector<TPngChunk>& C) {
    // 900 bytes are 300 entries, more than the 256 PNG allows in any palette and the 16 that this
    // picture's 4 bits can address.
    ChunkNamed(C, "PLTE").Data.assign(900, 0x33);
  });
  Seeds["plte-on-grey.png"] = Edited(PngWriter::WritePng(PngPicture(PNG_COLOR_TYPE_GRAY, 8, 9, 7, false)),
                                      [](std::vector<TPngChunk>& C) {
                                        InsertBefore(C, "IDAT", {"PLTE", {1, 2, 3, 4, 5, 6}});
                                      });
  Seeds["plte-on-rgb.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    InsertBefore(C, "IDAT", {"PLTE", {1, 2, 3, 4, 5, 6}});
  });
  Seeds["plte-after-idat.png"] = Edited(PaletteBase, [](std::vector<TPngChunk>& C) {
    // Copied and not referred to, because the erase on the next line destroys the chunk in the
    // vector.
    const TPngChunk Palette = ChunkNamed(C, "PLTE");
    C.erase(std::find_if(C.begin(), C.end(), [](const TPngChunk& K) { return K.Type == "PLTE"; }));
    InsertBefore(C, "IEND", Palette);
  });
  Seeds["idat-in-one-byte-chunks.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    // The data is copied before its chunk goes. Each byte then gets a chunk of its own before
    // IEND, in the original order, so the joined stream is unchanged though each byte takes 13 in
    // the file.
    const TBytes Data = ChunkNamed(C, "IDAT").Data;
    C.erase(C.begin() + 1);
    for (const std::uint8_t Byte : Data) InsertBefore(C, "IEND", {"IDAT", {Byte}});
  });
  Seeds["idat-empty-first.png"] =
      Edited(Base, [](std::vector<TPngChunk>& C) { InsertBefore(C, "IDAT", {"IDAT", {}}); });
  Seeds["idat-split-by-text.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    // The first ten bytes of the stream stay in the old chunk and the rest go into a new one
    // behind the text. PNG wants its IDAT chunks one after another, so the stream is complete but
    // wrongly placed. The data must be longer than ten bytes.
    TBytes Data = ChunkNamed(C, "IDAT").Data;
    const TBytes Second(Data.begin() + 10, Data.end());
    Data.resize(10);
    ChunkNamed(C, "IDAT").Data = Data;
    InsertBefore(C, "IEND", {"tEXt", Joined({TextBytes("In"), {0}, TextBytes("between")})});
    InsertBefore(C, "IEND", {"IDAT", Second});
  });
  // The low four bits of a zlib stream's first byte name the method, and deflate is 8. 0x79 names
  // 9.
  Seeds["idat-bad-zlib-header.png"] =
      Edited(Base, [](std::vector<TPngChunk>& C) { ChunkNamed(C, "IDAT").Data[0] = 0x79; });
  Seeds["idat-bad-deflate.png"] = Edited(Base, [](std::vector<TPngChunk>& C) {
    TBytes& Data = ChunkNamed(C, "IDAT").Data;
    // Starts at 2 to leave the zlib header whole, so that the stream is accepted at first and goes
    // wrong only while it is inflated.
    for (std::size_t At = 2; At < Data.size(); At += 3) Data[At] ^= 0x5A;
  });
  // A zlib stream ends with its Adler-32 sum, so the last byte belongs to the sum: the pixels
  // still inflate correctly, and only the final comparison fails.
  Seeds["idat-adler-wrong.png"] =
      Edited(Base, [](std::vector<TPngChunk>& C) { ChunkNamed(C, "IDAT").Data.back() ^= 1; });

  // The raw rows of a 4 x 3 8-bit grey picture with a filter byte each.
  auto GreyRows = [](std::uint8_t Filter, int Rows = 3) {
    TBytes Raw;
    for (int Y = 0; Y < Rows; ++Y) {
      Raw.push_back(Filter);
      // With nine rows, the most asked for here, the largest sample is 3 * 60 + 8 * 9 = 252, which
      // still fits in a byte.
      for (int X = 0; X < 4; ++X) Raw.push_back(static_cast<std::uint8_t>(X * 60 + Y * 9));
    }
    return Raw;
  };
  // PNG defines the filters 0 to 4, so 5 is the refused one. The row bytes are the same each time,
  // and the filter changes what they decode to.
  for (int Filter = 0; Filter <= 5; ++Filter) {
    Seeds["filter-" + std::to_string(Filter) + ".png"] = RawPng(Header(4, 3, 8, 0), GreyRows(static_cast<std::uint8_t>(Filter)));
  }
  // Each row is five bytes, the filter and four pixels. The header needs 15 of them; these two
  // files supply 10 and 45.
  Seeds["rows-too-few.png"] = RawPng(Header(4, 3, 8, 0), GreyRows(0, 2));
  Seeds["rows-too-many.png"] = RawPng(Header(4, 3, 8, 0), GreyRows(0, 9));
  const struct {
    const char* Name;
    TPngChunk Ihdr;
  } Headers[] = {
      {"width-zero", Header(0, 3, 8, 0)},
      {"height-zero", Header(4, 0, 8, 0)},
      {"width-past-31-bits", Header(0x80000000u, 3, 8, 0)},
      {"width-past-the-decoders-limit", Header(2000000, 1, 8, 0)},
      {"rgb-at-4-bits", Header(4, 3, 4, 2)},
      {"grey-at-3-bits", Header(4, 3, 3, 0)},
      {"palette-at-16-bits", Header(4, 3, 16, 3)},
      {"colour-type-five", Header(4, 3, 8, 5)},
      {"compression-one", Header(4, 3, 8, 0, 1)},
      {"filter-method-one", Header(4, 3, 8, 0, 0, 1)},
      {"interlace-two", Header(4, 3, 8, 0, 0, 0, 2)},
  };
  // The rows are the same 15 bytes whatever the header says. They do not fit all of these headers,
  // so the header's fault is not always the only one in the file.
  for (const auto& Entry : Headers) {
    Seeds[std::string("header-") + Entry.Name + ".png"] = RawPng(Entry.Ihdr, GreyRows(0));
  }
  // Nine bytes of the 13: the sides 4 and 3 and the depth, with nothing from the colour type on.
  Seeds["header-short.png"] = AssemblePng({{"IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8}}, {"IEND", {}}});
  // Still eight bytes long, as a second line feed fills the place of the lost carriage return. The
  // first chunk so stays at offset 8.
  Seeds["signature-ascii-converted.png"] =
      AssemblePng(PngChunksOf(Base), {0x89, 'P', 'N', 'G', '\n', 0x1A, '\n', '\n'});
  Seeds["signature-wrong.png"] = AssemblePng(PngChunksOf(Base), {0x89, 'P', 'N', 'X', '\r', '\n', 0x1A, '\n'});
}

// The grid seeds' pictures and all of the above.
TSeeds PngSeeds() {
  // The qualifier is needed: a bare PngSeeds() here would call this very function without end.
  TSeeds Seeds = GridSeeds::PngSeeds();
  AddPngLayouts(Seeds);
  AddPngTransparency(Seeds);
  AddPngAncillary(Seeds);
  AddPngDamage(Seeds);
  return Seeds;
}

TSeeds BmpSeeds() {
  using namespace BmpWriter;
  TSeeds Seeds;
  constexpr int W = BmpCases::SeedWidth, H = BmpCases::SeedHeight;
  for (const int Bits : {1, 4, 8}) {
    BmpWriter::TBmpRecipe Core = Picture(Bits, W, H);
    // 12 bytes is the oldest header, with 16-bit sides and palette entries of three bytes. The
    // info seeds have the same pictures with the recipe's own header size, so the two differ in
    // layout and not in content.
    Core.HeaderSize = 12;
    Seeds["core-" + std::to_string(Bits) + "bit.bmp"] = WriteBmp(Core);
    Seeds["info-" + std::to_string(Bits) + "bit.bmp"] = WriteBmp(Picture(Bits, W, H));
  }
  {
    BmpWriter::TBmpRecipe Core = Picture(24, W, H);
    Core.HeaderSize = 12;
    Seeds["core-24bit.bmp"] = WriteBmp(Core);
  }
  {
    BmpWriter::TBmpRecipe Recipe = Picture(8, W, H);
    // A count of 0 stands for the full table, so 256 entries must really be there; with fewer, a
    // reader would take pixel bytes for colours.
    Recipe.Palette.resize(256, clBlack);
    Recipe.ClrUsed = 0;  // 0: the full 256 entries
    Seeds["info-8bit-palette-count-0.bmp"] = WriteBmp(Recipe);
    Recipe = Picture(4, W, H);
    Recipe.Palette.resize(5);
    // Brings the indices into the shortened palette, 13 becoming 3, so that this seed is a valid
    // picture and not one with indices past the table.
    for (std::uint8_t& Index : Recipe.Indices) Index %= 5;
    Seeds["info-4bit-palette-of-5.bmp"] = WriteBmp(Recipe);
  }
  for (const int Bits : {16, 24, 32}) {
    Seeds["info-" + std::to_string(Bits) + "bit.bmp"] = WriteBmp(Picture(Bits, W, H));
    BmpWriter::TBmpRecipe TopDown = Picture(Bits, W, H);
    TopDown.TopDown = true;
    Seeds["topdown-" + std::to_string(Bits) + "bit.bmp"] = WriteBmp(TopDown);
  }
  {
    BmpWriter::TBmpRecipe TopDown = Picture(8, W, H);
    TopDown.TopDown = true;
    Seeds["topdown-8bit.bmp"] = WriteBmp(TopDown);
  }
  // Bit fields: after a 40-byte header, inside the longer ones.
  struct TFields {
    const char* Name;
    std::uint32_t HeaderSize;
    int Bits;
    TMasks Masks;
  };
  // The masks are red, green, blue and alpha, alpha being 0 where there is none. They cover
  // channels narrower than a byte, such as the four bits of 0x0F00, wider ones, such as the ten of
  // 0x3FF00000, and red and blue exchanged.
  const TFields Fields[] = {
      {"bitfields-565-info.bmp", 40, 16, Masks565},
      {"bitfields-444-info.bmp", 40, 16, {0x0F00, 0x00F0, 0x000F, 0}},
      {"bitfields-888-info.bmp", 40, 32, Masks888},
      {"bitfields-10-10-10-info.bmp", 40, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
      {"bitfields-565-v2-52.bmp", 52, 16, Masks565},
      {"bitfields-argb-v3-56.bmp", 56, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"bitfields-555-v4-108.bmp", 108, 16, Masks555},
      {"bitfields-bgr-v5-124.bmp", 124, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
  };
  for (const TFields& Field : Fields) {
    BmpWriter::TBmpRecipe Recipe = Picture(Field.Bits, W, H);
    Recipe.HeaderSize = Field.HeaderSize;
    Recipe.Compression = BmpBitFields;
    Recipe.Masks = Field.Masks;
    Seeds[Field.Name] = WriteBmp(Recipe);
  }
  for (const std::uint32_t Size : {52u, 56u, 108u, 124u}) {
    BmpWriter::TBmpRecipe Recipe = Picture(24, W, H);
    Recipe.HeaderSize = Size;
    Seeds["header-" + std::to_string(Size) + "-24bit.bmp"] = WriteBmp(Recipe);
  }
  {
    BmpWriter::TBmpRecipe Recipe = Picture(24, W, H);
    Recipe.HeaderSize = 64;  // a size no writer uses, read whole all the same
    Seeds["header-64-24bit.bmp"] = WriteBmp(Recipe);
    Recipe = Picture(24, W, H);
    Recipe.GapBeforePixels = 6;
    Seeds["gap-before-pixels.bmp"] = WriteBmp(Recipe);
    Recipe = Picture(32, W, H);
    Recipe.FillerByte = 0x80;
    Seeds["info-32bit-filler.bmp"] = WriteBmp(Recipe);
  }
  // Run-length encoded: whole pictures, and streams of every escape.
  for (const int Bits : {4, 8}) {
    BmpWriter::TBmpRecipe Recipe = Picture(Bits, 19, 6);
    Recipe.Compression = Bits == 8 ? BmpRle8 : BmpRle4;
    Recipe.RawPixels = EncodeRle(Bits, 19, 6, Recipe.Indices);
    const std::string Name = "rle" + std::to_string(Bits);
    Seeds[Name + ".bmp"] = WriteBmp(Recipe);
    // In the picture of 19 x 6 the stream reaches row 1 with the first end of line, rows 2 and 4
    // with the two deltas, and row 5, the last, with the second end of line. The absolute run of
    // five pixels needs a filler byte, as such runs end on a 16-bit boundary.
    TRleStream Stream(Bits);
    Stream.Run(5, 0x12)
        .Absolute({1, 2, 3, 4, 5})
        .EndOfLine()
        .Delta(3, 1)
        .Run(4, 0x21)
        .Delta(0, 2)
        .Absolute({7, 6, 5})
        .Run(255, 3)  // past the row's end: dropped
        .EndOfLine()
        .EndOfBitmap();
    Recipe.RawPixels = Stream.Bytes();
    Seeds[Name + "-escapes.bmp"] = WriteBmp(Recipe);
    Recipe.TopDown = true;
    Seeds[Name + "-topdown.bmp"] = WriteBmp(Recipe);
    TRleStream Open(Bits);
    Open.Run(7, 1).EndOfLine().Run(3, 2);  // no end of bitmap: the data ends
    // The recipe is carried on from seed to seed, so the top-down flag set above has to be taken
    // back. The size-0 seed below keeps this unfinished stream and changes only the size field.
    Recipe.TopDown = false;
    Recipe.RawPixels = Open.Bytes();
    Seeds[Name + "-no-end.bmp"] = WriteBmp(Recipe);
    Recipe.SizeImage = 0;
    Seeds[Name + "-size-0.bmp"] = WriteBmp(Recipe);
  }
  // Cut short and empty: pictures, not errors.
  Seeds["empty.bmp"] = {};
  const TBytes Whole = WriteBmp(Picture(24, W, H));
  Seeds["cut-in-pixels-24bit.bmp"] = Cut(Whole, Whole.size() - 40);
  // 54 is the 14-byte file header and the 40-byte info header, so no byte of pixel data is left.
  Seeds["cut-at-pixels-24bit.bmp"] = Cut(Whole, 54);
  const TBytes Palette8 = WriteBmp(Picture(8, W, H));
  Seeds["cut-in-pixels-8bit.bmp"] = Cut(Palette8, Palette8.size() - 9);
  {
    // Within the cap, with no pixel data: a fresh picture, never touched.
    BmpWriter::TBmpRecipe Recipe = Picture(8, W, H);
    // 16000 x 16000 is 256 million pixels. The offset of the pixels points far past the end of
    // this small file, so a reader finds none of them.
    Recipe.WidthField = 16000;
    Recipe.HeightField = 16000;
    Recipe.OffBits = 0xFFFFFFF0u;
    Seeds["large-without-pixels.bmp"] = WriteBmp(Recipe);
  }
  AddTable(Seeds, BmpCases::Refused(), ".bmp");
  return Seeds;
}

// ---- Colour scale ------------------------------------------------------------

TSeeds ColorScaleSeeds(const TSeeds& Jpeg) {
  using namespace BmpWriter;
  TSeeds Seeds;
  // Two columns are the narrowest map that has a column 1, the one FuzzColorScale compares the
  // scale entries with. The map of one column further down has no such pixel.
  Seeds["map-2x100.bmp"] = WriteBmp24(2, 100, Gradient(2, 100));
  BmpWriter::TBmpRecipe Recipe = Picture(24, 3, 40);
  Recipe.TopDown = true;
  Seeds["map-topdown.bmp"] = WriteBmp(Recipe);
  Seeds["map-8bit.bmp"] = WriteBmp(Picture(8, 4, 30));
  Recipe = Picture(8, 4, 30);
  Recipe.Compression = BmpRle8;
  Recipe.RawPixels = EncodeRle(8, 4, 30, Recipe.Indices);
  Seeds["map-rle8.bmp"] = WriteBmp(Recipe);
  Seeds["map-1-wide.bmp"] = WriteBmp24(1, 20, Gradient(1, 20));
  // One row loads, but leaves no span to spread the temperatures over: the target expects
  // EZeroDivide from it.
  Seeds["map-1-row.bmp"] = WriteBmp24(5, 1, Gradient(5, 1));
  Seeds["map-empty.bmp"] = {};
  Recipe = Picture(24, 2, 100);
  // The file has data for 100 rows while the header states 3000.
  Recipe.HeightField = 3000;  // cut short: the missing rows are black
  Seeds["map-cut-short.bmp"] = WriteBmp(Recipe);
  Seeds["map-is-a-jpeg.bmp"] = Jpeg.at("baseline-420.jpg");
  Seeds["map-is-a-png.bmp"] = IcoWriter::WritePng(2, 4, std::vector<std::uint32_t>(8, 0xFF336699u));
  // Nine bytes end inside the 14-byte file header.
  Seeds["map-too-short.bmp"] = Cut(WriteBmp24(2, 2, Gradient(2, 2)), 9);
  return Seeds;
}

// ---- JPEG --------------------------------------------------------------------

using JpegCases::JpegPicture;

TSeeds JpegSeeds() {
  using namespace JpegWriter;
  TSeeds Seeds;
  Seeds["baseline-420.jpg"] = JpegCases::Baseline();
  TJpegRecipe Recipe = JpegPicture(9, 7, JCS_RGB);
  // Colour is kept at full resolution, and 9 x 7 does not fill whole blocks of 8 x 8, so the
  // decoder has to drop the filler at the right and bottom edges.
  Recipe.LumaSampling = 1;
  Seeds["baseline-444-odd-size.jpg"] = WriteJpeg(Recipe);
  Seeds["grey.jpg"] = WriteJpeg(JpegPicture(8, 8, JCS_GRAYSCALE));
  Seeds["one-pixel.jpg"] = WriteJpeg(JpegPicture(1, 1, JCS_RGB));
  Recipe = JpegPicture(24, 16, JCS_RGB);
  Recipe.Progressive = true;
  Seeds["progressive.jpg"] = WriteJpeg(Recipe);
  Recipe = JpegPicture(10, 6, JCS_GRAYSCALE);
  Recipe.Progressive = true;
  Seeds["progressive-grey.jpg"] = WriteJpeg(Recipe);
  Recipe = JpegPicture(8, 8, JCS_CMYK);
  Seeds["cmyk-adobe.jpg"] = WriteJpeg(Recipe);
  // The same CMYK picture without the Adobe marker, which tells a decoder how the inks are stored.
  Recipe.AdobeMarker = false;
  Seeds["cmyk-plain.jpg"] = WriteJpeg(Recipe);
  Recipe = JpegPicture(33, 17, JCS_RGB);
  Recipe.Quality = 10;
  Seeds["low-quality.jpg"] = WriteJpeg(Recipe);

  // Damaged data after the headers: a picture all the same.
  const TBytes Baseline = Seeds.at("baseline-420.jpg");
  Seeds["cut-in-scan.jpg"] = Cut(Baseline, Baseline.size() * 3 / 4);
  TBytes Damaged = Baseline;
  const std::size_t Scan = SegmentEnd(Damaged, FindMarker(Damaged, 0xDA));
  // Starts four bytes into the compressed data and changes eight bytes at most. The second
  // condition spares the last two bytes of the file, where the end marker stands, so that the
  // damage lies in the scan alone.
  for (std::size_t At = Scan + 4; At < Scan + 12 && At + 2 < Damaged.size(); ++At) {
    Damaged[At] ^= 0x5A;
  }
  Seeds["damaged-scan.jpg"] = Damaged;
  AddTable(Seeds, JpegCases::Refused(), ".jpg");
  return Seeds;
}

// ---- Icons -------------------------------------------------------------------

using IconCases::IconImage;
using IconCases::OneImageIcon;
using IconCases::PngEntry;

TSeeds IconSeeds() {
  using namespace IcoWriter;
  TSeeds Seeds;
  for (const int Bits : {1, 4, 8, 24, 32}) {
    Seeds["dib-" + std::to_string(Bits) + "bit.ico"] =
        OneImageIcon(DibEntry(IconImage(Bits, 11, 9)));
  }
  {
    TDibRecipe Dib = IconImage(32, 8, 8);
    // 64 alphas, one a pixel of the 8 x 8 picture, rising from 0 to 252, so that both the
    // transparent end and nearly opaque values occur.
    for (int At = 0; At < 64; ++At) Dib.Alpha.push_back(static_cast<std::uint8_t>(At * 4));
    Seeds["dib-32bit-alpha.ico"] = OneImageIcon(DibEntry(Dib));
    Dib = IconImage(24, 8, 8);
    Dib.Bmp.HeaderSize = 124;
    Seeds["dib-header-124.ico"] = OneImageIcon(DibEntry(Dib));
    Dib = IconImage(8, 6, 6);
    Dib.Bmp.Palette.resize(20);
    // Keeps the indices inside the palette of 20 set on the line before.
    for (std::uint8_t& Index : Dib.Bmp.Indices) Index %= 20;
    Seeds["dib-8bit-palette-of-20.ico"] = OneImageIcon(DibEntry(Dib));
  }
  Seeds["png.ico"] = OneImageIcon(PngEntry(12, 10));
  {
    TIcoRecipe Recipe;
    Recipe.Entries.push_back(DibEntry(IconImage(4, 16, 16)));
    Recipe.Entries.push_back(DibEntry(IconImage(32, 32, 32)));
    Recipe.Entries.push_back(DibEntry(IconImage(8, 24, 24)));
    Seeds["three-sizes.ico"] = WriteIco(Recipe);
    // Starts the directory again: the recipe still holds the three entries of the seed before.
    Recipe.Entries.clear();
    Recipe.Entries.push_back(PngEntry(32, 32));
    Recipe.Entries.push_back(DibEntry(IconImage(1, 32, 32)));
    Seeds["png-and-dib.ico"] = WriteIco(Recipe);
  }
  {
    // The window system refuses it; the reader keeps it as its bytes.
    IcoWriter::TIcoEntry Png = PngEntry(4, 4);
    Png.Image.resize(Png.Image.size() - 20);
    Seeds["png-cut-in-data.ico"] = OneImageIcon(Png);
  }
  AddTable(Seeds, IconCases::Refused(), ".ico");
  return Seeds;
}

// ---- Metafiles ---------------------------------------------------------------

TSeeds MetafileSeeds() {
  using namespace MetafileWriter;
  TSeeds Seeds;
  Seeds["sample-placeable.wmf"] = SampleWmf(true);
  Seeds["sample.wmf"] = SampleWmf(false);
  Seeds["sample.emf"] = SampleEmf();
  {
    // Every other record the reader keeps, and some it skips.
    TWmfRecords Records;
    Records.SetMapMode(8)
        .SetWindowOrg(-10, -10)
        .SetWindowExt(120, 80)
        .SetViewportOrg(0, 0)
        .SetViewportExt(240, 160)
        .Raw(0x020F, {2, 3})        // offset window origin
        .Raw(0x0211, {1, 1})        // offset viewport origin
        .Raw(0x0410, {2, 3, 4, 5})  // scale window extent
        .Raw(0x0412, {1, 2, 1, 2})  // scale viewport extent
        .SaveDC()
        .CreatePen(2, 2, RGB(10, 20, 30))  // dotted
        .SelectObject(0)
        .CreateBrush(2, RGB(200, 0, 0), 5)  // hatched
        .SelectObject(1)
        .SetPolyFillMode(2)
        .RoundRect(5, 5, 50, 40, 10, 8)
        .Polygon({{0, 0}, {30, 5}, {10, 30}})
        .PolyPolygon({{{40, 40}, {60, 40}, {50, 60}}, {{70, 10}, {90, 10}, {90, 30}, {70, 30}}})
        .MoveTo(0, 70)
        .LineTo(100, 75)
        .Raw(0x041F, {0x00FF, 0x0000, 12, 34})  // set pixel: colour, y, x
        .CreateFont(-12, 400, true, "DejaVu Sans", 450)
        .SelectObject(2)
        .SetTextAlign(0x0018)
        .SetBkColor(RGB(0, 255, 255))
        .SetBkMode(2)
        .ExtTextOut(10, 60, 6, {5, 55, 60, 70}, "Clip")
        .ExtTextOut(10, 40, 0x10, {}, "gl")  // glyph indices: not drawn
        .TextOut(70, 60, "odd")
        .CreatePalette()
        .Raw(0x0142, {0, 0})              // a DIB pattern brush
        .Raw(0x06FF, {0, 0, 0, 0, 0, 0})  // a region
        .Raw(0x0626, {1, 2, 3})           // an escape: skipped
        .DeleteObject(1)
        .RestoreDC(-1)
        .Eof();
    TWmfRecipe Recipe;
    // A WMF object takes the lowest free place in the table. Here the pen gets 0, the brush 1, the
    // font 2, the palette 3, the pattern brush 4 and the region 5, which makes six places and
    // explains the numbers given to SelectObject.
    Recipe.Objects = 6;
    Seeds["records.wmf"] = WriteWmf(Recipe, Records);
    Recipe.Placeable = TPlaceableRecipe{};
    // The sides make a box of 120 x 80 units, the same as the window extent in the records; at 96
    // units an inch it is 1.25 inches wide.
    Recipe.Placeable->Left = -10;
    Recipe.Placeable->Top = -10;
    Recipe.Placeable->Right = 110;
    Recipe.Placeable->Bottom = 70;
    Recipe.Placeable->Inch = 96;
    Seeds["records-placeable.wmf"] = WriteWmf(Recipe, Records);
    Recipe.Placeable->Right = 32000;
    Recipe.Placeable->Bottom = 30000;
    Recipe.Placeable->Inch = 1;  // far over the largest natural size: shrunk
    Seeds["placeable-huge.wmf"] = WriteWmf(Recipe, Records);
  }
  // With neither a placeable header nor a window extent, nothing in this file states a size.
  Seeds["no-extent.wmf"] = WriteWmf(TWmfRecipe{}, TWmfRecords().Rectangle(0, 0, 10, 10).Eof());
  {
    TEmfRecords Records;
    const std::vector<TPoint32> Three = {{0, 0}, {50, 10}, {20, 40}};
    const std::vector<TPoint32> Four = {{5, 5}, {15, 30}, {30, 30}, {40, 5}};
    const std::vector<TPoint16> Three16 = {{0, 0}, {50, 10}, {20, 40}};
    const std::vector<TPoint16> Four16 = {{5, 5}, {15, 30}, {30, 30}, {40, 5}};
    // A Bézier takes a start and three points a curve; a "to" one starts at
    // the current position.
    Records.SetMapMode(1).SaveDC().MoveTo(1, 1);
    for (const std::uint32_t Type : {2u, 3u, 4u, 5u, 6u})
      Records.Poly(Type, Type == 2 ? Four : Three);
    for (const std::uint32_t Type : {85u, 86u, 87u, 88u, 89u}) {
      Records.Poly16(Type, Type == 85 ? Four16 : Three16);
    }
    Records.PolyPoly(7, {Three, Four}).PolyPoly(8, {Four, Three});
    // PolyPolyline16 and PolyPolygon16: bounds, polygons, points, counts, points.
    for (const std::uint32_t Type : {90u, 91u}) {
      // The 16 zero bytes are the bounds, four 32-bit values. Two polygons, six points and the
      // counts 3 and 3 follow; the total has to equal the sum of the counts. Six points of four
      // bytes then bring the parameters to 56 bytes.
      std::vector<std::uint8_t> Params(16, 0);
      MetafileWriter::PutU32(Params, 2);
      MetafileWriter::PutU32(Params, 6);
      MetafileWriter::PutU32(Params, 3);
      MetafileWriter::PutU32(Params, 3);
      for (const TPoint16& Point : Three16) {
        MetafileWriter::PutU16(Params, static_cast<std::uint16_t>(Point.X));
        MetafileWriter::PutU16(Params, static_cast<std::uint16_t>(Point.Y + 50));
      }
      for (const TPoint16& Point : Three16) {
        MetafileWriter::PutU16(Params, static_cast<std::uint16_t>(Point.X + 60));
        MetafileWriter::PutU16(Params, static_cast<std::uint16_t>(Point.Y));
      }
      Records.Raw(Type, Params);
    }
    // The transform values are the bit patterns of 32-bit floats: 0x3F800000 is 1, 0x3F000000 is
    // 0.5 and 0x41200000 is 10. The first transform so shifts by 10 to the right, and the second
    // halves both axes.
    Records
        .Values(15, {30, 30, 0x0000FF})                             // set pixel
        .Values(31, {2, 1, 3, 1})                                   // scale viewport extent
        .Values(32, {1, 2, 1, 3})                                   // scale window extent
        .Values(35, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0})  // world transform
        .Values(36, {0x3F000000, 0, 0, 0x3F000000, 0, 0, 2})        // modified, left multiply
        .Values(35, {0x7FC00000, 0, 0, 0x3F800000, 0, 0})           // a NaN: left out
        .CreatePen(1, 0x2201, 3, RGB(0, 0, 255))                    // dashed, flat, mitred
        .SelectObject(1)
        .Values(95, {2, 0, 0, 0, 0, 0x00010000, 4, 0, RGB(9, 9, 9), 0})  // ExtCreatePen
        .SelectObject(2)
        .CreateBrush(3, 2, RGB(0, 128, 0), 3)
        .SelectObject(3)
        .Values(49, {4, 0x0300, 0})      // a palette
        .Values(93, {5, 0, 0, 0, 0, 0})  // a mono brush
        .Values(94, {6, 0, 0, 0, 0, 0})  // a DIB pattern brush
        .SelectObject(0x80000000 | 4)    // the stock black brush
        .RoundRect(60, 60, 120, 100, 10, 10)
        .Ellipse(10, 60, 50, 90)
        .Rectangle(130, 10, 190, 40)
        .SetTextAlign(6)
        .SetTextColor(RGB(1, 2, 3))
        .SetBkColor(RGB(250, 250, 0))
        .SetBkMode(2)
        .SetPolyFillMode(1)
        .CreateFont(7, -14, 700, true, u"DejaVu Sans")
        .SelectObject(7)
        .ExtTextOutW(130, 60, 6, {130, 55}, {190, 80}, u"W\u00e4rme")
        .ExtTextOutW(130, 80, 0x0100, {0, 0}, {0, 0}, u"NoRect")
        .ExtTextOutW(130, 90, 0x0010, {0, 0}, {0, 0}, u"gl");  // glyph indices: not drawn
    {
      // ExtTextOutA: the same layout with 8-bit characters.
      std::vector<std::int32_t> Fixed = {0, 0, 0, 0, 1, 0, 0, 20, 95, 4, 76, 0, 0, 0, 0, 0, 80};
      // Offsets in the record count from its start, with the 8 bytes of type and size. The 17
      // values above take 68 bytes, so the text begins at 76, and after its four characters the
      // advances begin at 80; these are the 76 and the 80 in the list. A longer text would move
      // the second offset.
      std::vector<std::uint8_t> Params;
      for (const std::int32_t Value : Fixed)
        MetafileWriter::PutU32(Params, static_cast<std::uint32_t>(Value));
      for (const char Byte : {'A', 'n', 's', '\x80'})
        Params.push_back(static_cast<std::uint8_t>(Byte));
      for (int Advance = 0; Advance < 4; ++Advance) MetafileWriter::PutU32(Params, 8);
      Records.Raw(83, Params);
    }
    Records.DeleteObject(1)
        .RestoreDC(-1)
        .SetWindowOrg(0, 0)
        .SetWindowExt(200, 100)
        .SetViewportOrg(0, 0)
        .SetViewportExt(200, 100)
        .LineTo(199, 99)
        .Values(70, {1, 2, 3})  // a comment: skipped
        .Eof();
    TEmfRecipe Recipe;
    // EMF records name their own handles, here 1 to 7, and place 0 is reserved, so the table needs
    // eight.
    Recipe.Handles = 8;
    Seeds["records.emf"] = WriteEmf(Recipe, Records);
    Recipe.HeaderSize = 108;  // the longer header of later versions
    Seeds["records-header-108.emf"] = WriteEmf(Recipe, Records);
    // Back to the defaults, so that the longer header does not carry over; the handle count has to
    // be set again for the same records.
    Recipe = TEmfRecipe{};
    Recipe.Handles = 8;
    for (std::int32_t& Side : Recipe.Frame) Side = 0;  // no frame: the bounds give the size
    Seeds["records-no-frame.emf"] = WriteEmf(Recipe, Records);
    Recipe = TEmfRecipe{};
    Recipe.Handles = 8;
    Recipe.Frame[2] = 2000000000;  // far over the largest natural size: shrunk
    Recipe.Frame[3] = 1000000;
    Seeds["frame-huge.emf"] = WriteEmf(Recipe, Records);
  }
  // Every mapping mode, each stock object and each hatch, as the painter
  // plays them.
  for (int Mode = 1; Mode <= 8; ++Mode) {
    TEmfRecords Records;
    // The two extents differ in proportion, 400 to 180 across and 300 to 80 down, so the mode that
    // keeps both axes at one scale gives another picture than the one that does not. The negative
    // heights turn the vertical axis in both spaces.
    Records.SetMapMode(Mode)
        .SetWindowOrg(-5, -5)
        .SetWindowExt(400, -300)
        .SetViewportOrg(10, 90)
        .SetViewportExt(180, -80)
        .Rectangle(0, 0, 100, 100)
        .Ellipse(-50, -50, 50, 50)
        .Eof();
    Seeds["map-mode-" + std::to_string(Mode) + ".emf"] = WriteEmf(TEmfRecipe{}, Records);
  }
  {
    TEmfRecords Records;
    for (const std::uint32_t Stock :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0x0Fu, 0x12u, 0x13u, 0x7Fu}) {
      // The high bit marks a stock object, which needs no place in the handle table. Each
      // rectangle is shifted by its object's number.
      Records.SelectObject(Meta::STOCK_OBJECT | Stock)
          .Rectangle(Stock, Stock, Stock + 20, Stock + 9);
    }
    // The hatches are numbered 0 to 5, so 6 is one past the last. Handle 1 is deleted and used
    // again in each turn, which is why two places, with the reserved 0, are enough.
    for (std::uint32_t Hatch = 0; Hatch <= 6; ++Hatch) {
      Records.CreateBrush(1, Meta::BS_HATCHED, RGB(0, 0, 255), Hatch)
          .SelectObject(1)
          .Rectangle(Hatch * 20, 50, Hatch * 20 + 18, 90)
          .DeleteObject(1);
    }
    Records.Eof();
    TEmfRecipe Recipe;
    Recipe.Handles = 2;
    Seeds["stock-objects-and-hatches.emf"] = WriteEmf(Recipe, Records);
  }
  // Named for the kind the reader takes each for: an EMF starts with its
  // header record, type 1.
  for (const TFileCase& Case : MetafileCases::Refused()) {
    const TBytes EmfStart = {1, 0, 0, 0};
    // The length is tested first, as std::equal would otherwise read past a shorter file. A file
    // of under four bytes is so named .wmf.
    const bool Emf =
        Case.Bytes.size() >= 4 && std::equal(EmfStart.begin(), EmfStart.end(), Case.Bytes.begin());
    AddTable(Seeds, {Case}, Emf ? ".emf" : ".wmf");
  }
  return Seeds;
}

// ---- The picture loader --------------------------------------------------------

TBytes WithExtension(const char* Extension, const TBytes& File) {
  // The layout FuzzPicture takes apart: one byte that chooses the extension, then the file. The
  // byte comes from PictureExtensionByte, so seeds must be made again when that choice changes. An
  // empty file still gives an input of one byte, and a null extension asks for a name without one.
  TBytes Input{PictureExtensionByte(Extension)};
  Input.insert(Input.end(), File.begin(), File.end());
  return Input;
}

TSeeds PictureSeeds(const TSeeds& Bmp, const TSeeds& Jpeg, const TSeeds& Icon,
                    const TSeeds& Metafile) {
  TSeeds Seeds;
  // The seeds are picked from the other sets by name, and at() throws for a name that is gone, so
  // renaming a seed there ends the run here instead of leaving an empty file.
  Seeds["bmp-24bit"] = WithExtension("bmp", Bmp.at("info-24bit.bmp"));
  Seeds["bmp-rle8"] = WithExtension("bmp", Bmp.at("rle8.bmp"));
  Seeds["bmp-empty"] = WithExtension("bmp", {});
  Seeds["bmp-capitals"] = WithExtension("BMP", Bmp.at("core-8bit.bmp"));
  // This seed comes from the table of refused files, where SeedName made its name from PlanesTwo.
  Seeds["bmp-rejected"] = WithExtension("bmp", Bmp.at("planes-two.bmp"));
  Seeds["jpg"] = WithExtension("jpg", Jpeg.at("baseline-420.jpg"));
  Seeds["jpeg-progressive"] = WithExtension("jpeg", Jpeg.at("progressive.jpg"));
  Seeds["jpg-capitals-cmyk"] = WithExtension("JPG", Jpeg.at("cmyk-adobe.jpg"));
  // Here and in the next seed the contents belong to another kind than the extension, which alone
  // decides the reader.
  Seeds["jpg-holding-a-bmp"] = WithExtension("jpg", Bmp.at("info-8bit.bmp"));
  Seeds["bmp-holding-a-jpeg"] = WithExtension("bmp", Jpeg.at("grey.jpg"));
  Seeds["ico-dib"] = WithExtension("ico", Icon.at("dib-32bit-alpha.ico"));
  Seeds["ico-png"] = WithExtension("ico", Icon.at("png.ico"));
  Seeds["ico-png-cut-in-data"] = WithExtension("ico", Icon.at("png-cut-in-data.ico"));
  Seeds["wmf"] = WithExtension("wmf", Metafile.at("records.wmf"));
  Seeds["wmf-placeable"] = WithExtension("wmf", Metafile.at("sample-placeable.wmf"));
  Seeds["emf"] = WithExtension("emf", Metafile.at("records.emf"));
  Seeds["emf-frame-huge"] = WithExtension("emf", Metafile.at("frame-huge.emf"));
  Seeds["emf-stock-objects"] = WithExtension("emf", Metafile.at("stock-objects-and-hatches.emf"));
  for (int Mode = 1; Mode <= 8; ++Mode) {
    const std::string Name = "map-mode-" + std::to_string(Mode);
    Seeds["emf-" + Name] = WithExtension("emf", Metafile.at(Name + ".emf"));
  }
  Seeds["txt"] = WithExtension("txt", Bmp.at("info-24bit.bmp"));
  Seeds["no-extension"] = WithExtension(nullptr, Bmp.at("info-24bit.bmp"));
  return Seeds;
}

void WriteSeeds(const std::filesystem::path& Folder, const TSeeds& Seeds) {
  // The target's whole folder goes first, with whatever a fuzzing run has added to it, so that
  // seeds no longer made do not linger. Inputs worth keeping must be stored elsewhere.
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  for (const auto& [Name, Bytes] : Seeds) {
    std::ofstream Out(Folder / Name, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
  }
  std::printf("%s: %zu seeds\n", Folder.c_str(), Seeds.size());
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", Arguments[0]);
    return 2;
  }
  const std::filesystem::path Corpus = Arguments[1];
  // These four sets are kept because the colour-scale and picture seeds take files out of them.
  // They are all built before the first folder is replaced, so an exception from one of them, such
  // as two seeds of one name, leaves the old corpus as it was. The sets further down are built as
  // they are written.
  const TSeeds Bmp = BmpSeeds();
  const TSeeds Jpeg = JpegSeeds();
  const TSeeds Icon = IconSeeds();
  const TSeeds Metafile = MetafileSeeds();
  WriteSeeds(Corpus / "FuzzBmp", Bmp);
  WriteSeeds(Corpus / "FuzzColorScale", ColorScaleSeeds(Jpeg));
  WriteSeeds(Corpus / "FuzzJpeg", Jpeg);
  WriteSeeds(Corpus / "FuzzIcon", Icon);
  WriteSeeds(Corpus / "FuzzMetafile", Metafile);
  WriteSeeds(Corpus / "FuzzPicture", PictureSeeds(Bmp, Jpeg, Icon, Metafile));
  WriteSeeds(Corpus / "FuzzPng", PngSeeds());
  WriteSeeds(Corpus / "FuzzBarCut", GridSeeds::BarCutSeeds());
  WriteSeeds(Corpus / "FuzzTiff", TiffSeeds::TiffSeeds());
  WriteSeeds(Corpus / "FuzzOrientation", TiffSeeds::OrientationSeeds());
  return 0;
}
