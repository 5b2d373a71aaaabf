// The reader's frames, their numbers and times, the selection of frames, and
// what it does with files that are not whole videos.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VideoFiles.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TempFolder.h"
#include "video/VideoReader.h"
#include "video/VideoSniff.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TVideoRecipe Lossless(int FrameRate = 10) {
  TVideoRecipe Recipe;
  Recipe.Encoder = "ffv1";
  Recipe.Container = "matroska";
  Recipe.Width = 64;
  Recipe.Height = 48;
  Recipe.FrameRate = FrameRate;
  return Recipe;
}

struct TRead {
  std::vector<std::int64_t> Numbers;
  std::vector<double> Times;
  std::vector<int> Marks;  // the frame each one shows, by its mark
  std::vector<std::string> Warnings;
  TVideoEnd End;
};

TRead ReadAll(TVideoReader& Reader) {
  TRead Read;
  TVideoFrame Frame;
  while (Reader.Next(Frame)) {
    Read.Numbers.push_back(Frame.Number);
    Read.Times.push_back(Frame.Time);
    Read.Marks.push_back(VideoFiles::MarkIn(Frame.Picture));
    for (std::string& Warning : Reader.TakeWarnings()) Read.Warnings.push_back(std::move(Warning));
  }
  for (std::string& Warning : Reader.TakeWarnings()) Read.Warnings.push_back(std::move(Warning));
  Read.End = Reader.End();
  return Read;
}

TEST(VideoReader, ReadsEveryFrameWithItsNumberTimeAndPixels) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "marked.mkv").string();
  VideoFiles::WriteMarkedVideo(File, Lossless(), 10);
  TVideoReader Reader(File);
  EXPECT_EQ(Reader.Info().Codec, "ffv1");
  EXPECT_EQ(Reader.Info().Width, 64);
  EXPECT_EQ(Reader.Info().Height, 48);
  EXPECT_DOUBLE_EQ(Reader.Info().FrameRate, 10);
  const TRead Read = ReadAll(Reader);
  EXPECT_THAT(Read.Numbers, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_THAT(Read.Marks, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
  for (std::size_t I = 0; I < Read.Times.size(); ++I) EXPECT_NEAR(Read.Times[I], 0.1 * I, 1e-9);
  EXPECT_TRUE(Read.Warnings.empty());
  EXPECT_FALSE(Read.End.CutShort);
  EXPECT_EQ(Read.End.Text, "read to the end, frame 9 (0.900 s)");
}

TEST(VideoReader, SelectsFramesByCountByTimeAndBetweenTimes) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "marked.mkv").string();
  VideoFiles::WriteMarkedVideo(File, Lossless(), 20);  // 0.0 .. 1.9 s
  const struct {
    const char* Name;
    TFrameSelection Selection;
    std::vector<std::int64_t> Numbers;
  } Cases[] = {
      {"every 3", {3, 0, 0, 1e9}, {0, 3, 6, 9, 12, 15, 18}},
      {"every 0.25 s: the first frame at or after each step", {1, 0.25, 0, 1e9}, {0, 3, 5, 8, 10, 13, 15, 18}},
      {"every 0.5 s, exactly on frames", {1, 0.5, 0, 1e9}, {0, 5, 10, 15}},
      {"from 0.35 s to 0.65 s", {1, 0, 0.35, 0.65}, {4, 5, 6}},
      {"every 2 from 1.0 s", {2, 0, 1.0, 1e9}, {10, 12, 14, 16, 18}},
      {"every 0.5 s from 0.3 s to 1.3 s", {1, 0.5, 0.3, 1.3}, {3, 8, 13}},
      {"a start past the end", {1, 0, 5, 1e9}, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TVideoReader Reader(File, Case.Selection);
    const TRead Read = ReadAll(Reader);
    EXPECT_EQ(Read.Numbers, Case.Numbers);
    std::vector<int> Expected(Case.Numbers.begin(), Case.Numbers.end());
    EXPECT_EQ(Read.Marks, Expected);
    EXPECT_FALSE(Read.End.CutShort);
  }
}

TVideoRecipe Compressed() {
  TVideoRecipe Recipe;
  Recipe.Encoder = "libx264";
  Recipe.Container = "mp4";
  Recipe.Width = 64;
  Recipe.Height = 48;
  Recipe.FrameRate = 10;
  return Recipe;
}

TVideoRecipe IndexLast() {
  TVideoRecipe Recipe = Compressed();
  Recipe.IndexFirst = false;
  return Recipe;
}

TVideoRecipe Mjpeg() {
  TVideoRecipe Recipe = Compressed();
  Recipe.Encoder = "mjpeg";
  Recipe.Container = "avi";
  return Recipe;
}

// A recording that stopped (the battery died): cut at every twentieth of
// the file. Past its header, each cut reads the frames before it, each the
// frame it should be, and says that the file ended early and after which
// frame; inside the header it is refused with the library's words. Never a
// crash, never a frame out of order.
TEST(VideoReader, AFileCutShortReadsTheFramesBeforeTheCutAndSaysWhereItStopped) {
  const TTempFolder Folder;
  const struct {
    const char* Name;
    TVideoRecipe Recipe;
    int FirstFramesAt;  // twentieths: from this cut on, frames come
  } Cases[] = {
      {"ffv1 in Matroska", Lossless(), 2},
      {"libx264 in MP4, index first", Compressed(), 2},
      {"MJPEG in AVI", Mjpeg(), 2},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string File = (Folder.Path() / "whole").string();
    VideoFiles::WriteMarkedVideo(File, Case.Recipe, 20);
    const std::vector<std::uint8_t> Bytes = VideoFiles::ReadBytes(File);
    std::size_t Previous = 0;
    for (int Part = 1; Part < 20; ++Part) {
      SCOPED_TRACE(Part);
      const std::vector<std::uint8_t> Cut(Bytes.begin(), Bytes.begin() + Bytes.size() * Part / 20);
      const std::string CutFile = Folder.Write("cut", Cut);
      try {
        TVideoReader Reader(CutFile);
        const TRead Read = ReadAll(Reader);
        EXPECT_TRUE(Read.End.CutShort);
        EXPECT_THAT(Read.End.Text, StartsWith("the file ends early "));
        if (Part >= Case.FirstFramesAt) {
          EXPECT_FALSE(Read.Numbers.empty());
          EXPECT_THAT(Read.End.Text, HasSubstr("after frame " + std::to_string(Read.Numbers.back()) + " ("));
        }
        EXPECT_GE(Read.Numbers.size(), Previous);
        EXPECT_LT(Read.Numbers.size(), 20u);
        Previous = Read.Numbers.size();
        for (std::size_t I = 0; I < Read.Numbers.size(); ++I) {
          EXPECT_EQ(Read.Numbers[I], static_cast<std::int64_t>(I));
          EXPECT_EQ(Read.Marks[I], static_cast<int>(I));
        }
      } catch (const EVideoError& Error) {
        EXPECT_LT(Part, Case.FirstFramesAt) << Error.Message();
        EXPECT_THAT(Error.Message(), HasSubstr(" ("));
      }
    }
  }
}

// Cameras that write the index at the end leave nothing readable when cut.
TEST(VideoReader, AnMp4CutBeforeItsIndexIsRefusedWithTheLibrarysWords) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "whole.mp4").string();
  VideoFiles::WriteMarkedVideo(File, IndexLast(), 20);
  std::vector<std::uint8_t> Bytes = VideoFiles::ReadBytes(File);
  Bytes.resize(Bytes.size() / 2);
  const std::string Cut = Folder.Write("cut.mp4", Bytes);
  try {
    TVideoReader Reader(Cut);
    FAIL() << "opened";
  } catch (const EVideoError& Error) {
    EXPECT_EQ(Error.Message(),
              "not a video file, or its header is damaged or cut short (Invalid data found when processing input; "
              "moov atom not found)");
  }
}

// The fourth frame's JPEG data blanked: that frame is skipped with a
// warning naming it, and every other frame is read.
TEST(VideoReader, ACorruptFrameIsSkippedWithAWarningNamingIt) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "whole.avi").string();
  VideoFiles::WriteMarkedVideo(File, Mjpeg(), 8);
  std::vector<std::uint8_t> Bytes = VideoFiles::ReadBytes(File);
  int Seen = 0;
  for (std::size_t At = 0; At + 3 < Bytes.size(); ++At) {
    // Start of image, then the first marker.
    if (Bytes[At] == 0xFF && Bytes[At + 1] == 0xD8 && Bytes[At + 2] == 0xFF && Seen++ == 3) {
      // Blanked to its end of image, so that no marker of it is left.
      for (std::size_t I = At; I + 1 < Bytes.size() && !(Bytes[I] == 0xFF && Bytes[I + 1] == 0xD9); ++I) Bytes[I] = 0;
      break;
    }
  }
  ASSERT_EQ(Seen, 4);
  const std::string Corrupt = Folder.Write("corrupt.avi", Bytes);
  testing::internal::CaptureStderr();
  TVideoReader Reader(Corrupt);
  const TRead Read = ReadAll(Reader);
  const std::string Printed = testing::internal::GetCapturedStderr();
  EXPECT_THAT(Read.Numbers, ::testing::ElementsAre(0, 1, 2, 4, 5, 6, 7));
  EXPECT_THAT(Read.Marks, ::testing::ElementsAre(0, 1, 2, 4, 5, 6, 7));
  ASSERT_EQ(Read.Warnings.size(), 1u);
  EXPECT_THAT(Read.Warnings[0], StartsWith("frame 3 (0.300 s) skipped: the decoder refused it ("));
  EXPECT_FALSE(Read.End.CutShort);
  EXPECT_EQ(Printed, "") << "libav printed its own messages";
}

// Content decides what is a video; the name only speaks for a file whose
// content says nothing.
TEST(VideoReader, FilesAreVideosByTheirContentAndNotVideosAreRefusedInWords) {
  const TTempFolder Folder;
  const std::string Video = (Folder.Path() / "video.bin").string();
  VideoFiles::WriteMarkedVideo(Video, Lossless(), 2);
  const std::vector<TColor> Pixels(16 * 8, RGB(10, 20, 30));
  JpegWriter::TJpegRecipe Jpeg;
  Jpeg.Width = 16;
  Jpeg.Height = 8;
  Jpeg.Samples.assign(16 * 8 * 3, 100);
  const std::string JpegNamedMp4 = Folder.Write("picture.mp4", JpegWriter::WriteJpeg(Jpeg));
  const std::string PngNamedMkv = Folder.Write("picture.mkv", PngWriter::WritePngRgb(16, 8, Pixels));
  const std::string Zeros = Folder.Write("zeros.mp4", std::vector<std::uint8_t>(4096, 0));
  const std::string Text = Folder.Write("notes.MOV", {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string ZerosNamedPng = Folder.Write("zeros.png", std::vector<std::uint8_t>(4096, 0));
  const std::string GifNamedBmp =
      Folder.Write("junk.bmp", {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Files that start as pictures the tool reads, taken for pictures from
  // their first bytes; a video under a picture's name; and a picture's first
  // bytes alone under a video's name, which the name decides.
  const std::string JpegFile = Folder.Write("picture.jpg", JpegWriter::WriteJpeg(Jpeg));
  const std::string PngFile = Folder.Write("picture.png", PngWriter::WritePngRgb(16, 8, Pixels));
  const std::string BmpFile = Folder.Write("picture.bmp", BmpWriter::WriteBmp24(16, 8, Pixels));
  const std::string TiffStart = Folder.Write("picture.tif", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0});
  const std::string VideoNamedJpg = Folder.Write("video.jpg", VideoFiles::ReadBytes(Video));
  const std::string JpegStartNamedMov = Folder.Write("start.mov", {0xFF, 0xD8, 0xFF});
  EXPECT_TRUE(IsVideoFile(Video));
  EXPECT_FALSE(IsVideoFile(JpegNamedMp4));
  EXPECT_FALSE(IsVideoFile(PngNamedMkv));
  EXPECT_TRUE(IsVideoFile(Zeros));
  EXPECT_TRUE(IsVideoFile(Text));
  EXPECT_FALSE(IsVideoFile(ZerosNamedPng));
  EXPECT_FALSE(IsVideoFile(GifNamedBmp));
  EXPECT_FALSE(IsVideoFile((Folder.Path() / "absent.mp4").string()));
  for (const std::string& Picture : {JpegFile, PngFile, BmpFile, TiffStart}) EXPECT_FALSE(IsVideoFile(Picture)) << Picture;
  EXPECT_TRUE(IsVideoFile(VideoNamedJpg));
  EXPECT_TRUE(IsVideoFile(JpegStartNamedMov));

  testing::internal::CaptureStderr();
  for (const std::string& File : {Zeros, Text}) {
    SCOPED_TRACE(File);
    try {
      TVideoReader Reader(File);
      ADD_FAILURE() << "opened";
    } catch (const EVideoError& Error) {
      EXPECT_EQ(Error.Message(),
                "not a video file, or its header is damaged or cut short (Invalid data found when processing input)");
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  try {
    TVideoReader Reader((Folder.Path() / "absent.mp4").string());
    ADD_FAILURE() << "opened";
  } catch (const EFOpenError& Error) {
    EXPECT_THAT(Error.Message(), StartsWith("Cannot open file \""));
  }
}

// The fuzz target's way in: the same frames from the bytes in memory.
TEST(VideoReader, BytesInMemoryReadAsTheFileDoes) {
  const TTempFolder Folder;
  const std::string File = (Folder.Path() / "marked.mp4").string();
  VideoFiles::WriteMarkedVideo(File, Compressed(), 6);
  const std::vector<std::uint8_t> Bytes = VideoFiles::ReadBytes(File);
  TVideoReader FromFile(File);
  TVideoReader FromBytes(Bytes, {}, {1, 1 << 20});
  const TRead A = ReadAll(FromFile);
  const TRead B = ReadAll(FromBytes);
  EXPECT_EQ(A.Numbers, B.Numbers);
  EXPECT_EQ(A.Times, B.Times);
  EXPECT_EQ(A.Marks, B.Marks);
  EXPECT_EQ(A.Numbers.size(), 6u);
  EXPECT_EQ(FromBytes.Info().Container, "mov,mp4,m4a,3gp,3g2,mj2");
}

}  // namespace
