#pragma once

#include <cstdint>
#include <span>
#include <string>

// Whether bytes from a file's start are those of a video container that
// libav reads: content decides. Still pictures that libav would also open
// (JPEG, PNG, BMP and the like) are not videos here.
bool LooksLikeVideo(std::span<const std::uint8_t> Head);

// Whether the name ends in a video's extension (mp4, mov, m4v, mkv, webm,
// avi, in any case): a hint only, for a file whose content says nothing,
// and the videos a folder is taken to hold.
bool HasVideoName(const std::string& FileName);

// Those extensions for messages and help: ".mp4 .mov .m4v .mkv .webm .avi".
std::string VideoExtensionsText();

// Whether the tool reads the file as a video: its first bytes look like one,
// or they look like no picture and no video and its name is a video's, so
// that a damaged video is reported as one. False for a file that cannot be
// opened (the picture reader says why).
bool IsVideoFile(const std::string& FileName);

// Whether a libav demuxer of that name reads pictures (jpeg_pipe, png_pipe,
// image2, gif, ...): it would open a picture as a video of a frame or a few.
bool IsStillPictureDemuxer(const char* Name);
