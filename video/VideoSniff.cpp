#include "VideoSniff.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/Lowercase.h"
#include "graphics/PictureKinds.h"
#include "video/LibavLog.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

enum class TContent { Unknown, Picture, Video };

TContent Probe(std::span<const std::uint8_t> Head) {
  TLibavMessages Messages;
  const TLibavScope Scope(Messages);
  // The probes may read up to AVPROBE_PADDING_SIZE bytes past the data,
  // which must be zero.
  std::vector<std::uint8_t> Padded(Head.size() + AVPROBE_PADDING_SIZE, 0);
  if (!Head.empty()) std::memcpy(Padded.data(), Head.data(), Head.size());
  AVProbeData Data{};
  Data.filename = "";
  Data.buf = Padded.data();
  Data.buf_size = static_cast<int>(Head.size());
  int Score = 0;
  const AVInputFormat* Format = av_probe_input_format3(&Data, 1, &Score);
  // What av_probe_input_buffer itself accepts on a full buffer: more than a
  // retry's score, below which a demuxer only might have matched.
  if (Format == nullptr || Score <= AVPROBE_SCORE_RETRY) return TContent::Unknown;
  return IsStillPictureDemuxer(Format->name) ? TContent::Picture : TContent::Video;
}

// As much of the start as the containers need to be told apart: MPEG
// transport streams are recognised by packets 188 bytes apart, over several.
constexpr std::size_t SniffBytes = 64 * 1024;

}  // namespace

bool IsStillPictureDemuxer(const char* Name) {
  const std::string_view Text(Name);
  if (Text.ends_with("_pipe")) return true;
  // Pictures libav reads as a sequence of frames: GIF and APNG animations
  // among them, which are pictures to the tool as to the window.
  for (const char* Picture : {"image2", "image2pipe", "gif", "apng", "ico", "alias_pix", "brender_pix"}) {
    if (Text == Picture) return true;
  }
  return false;
}

bool LooksLikeVideo(std::span<const std::uint8_t> Head) { return Probe(Head) == TContent::Video; }

namespace {

constexpr const char* VideoExtensions[] = {"mp4", "mov", "m4v", "mkv", "webm", "avi"};

}  // namespace

bool HasVideoName(const std::string& FileName) {
  const std::size_t Dot = FileName.find_last_of('.');
  const std::size_t Slash = FileName.find_last_of('/');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return false;
  const std::string Extension = Lowercase(FileName.substr(Dot + 1));
  for (const char* Known : VideoExtensions) {
    if (Extension == Known) return true;
  }
  return false;
}

std::string VideoExtensionsText() {
  std::string Text;
  for (const char* Known : VideoExtensions) Text += (Text.empty() ? "." : " .") + std::string(Known);
  return Text;
}

bool IsVideoFile(const std::string& FileName) {
  // Only a regular file is looked into: opening a pipe would wait for its
  // writer, and what the look took from it would be lost to the reader.
  std::error_code Failure;
  if (!std::filesystem::is_regular_file(FileName, Failure)) return false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(FileName.c_str(), "rb"), std::fclose);
  if (!File) return false;
  std::vector<std::uint8_t> Head(SniffBytes);
  std::size_t Read = std::fread(Head.data(), 1, ToolPictureSignatureBytes, File.get());
  // A picture of a kind the tool reads, under a name that is no video's, is
  // no video: no container begins with these signatures, so the probe finds
  // the picture or nothing, and then the name says no. The probe tries every
  // format libav knows over the whole start, which costs about what
  // decoding a small picture does; a batch of pictures needs none of it.
  if (!HasVideoName(FileName) && StartsAsToolPicture({Head.data(), Read})) return false;
  if (Read == ToolPictureSignatureBytes) Read += std::fread(Head.data() + Read, 1, Head.size() - Read, File.get());
  Head.resize(Read);
  switch (Probe(Head)) {
    case TContent::Video: return true;
    case TContent::Picture: return false;
    case TContent::Unknown: return HasVideoName(FileName);
  }
  return false;
}
