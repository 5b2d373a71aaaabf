/*
 * Encodes Rgb32 rasters into one video file through libav: each is converted to the encoder's
 * pixel format, encoded, and its packets are muxed into the container. The constructor sets up the
 * whole chain and writes the header, Write feeds it one picture at a time, and Finish flushes it
 * and writes the trailer. Both push through Drain, and they share one reused frame and packet held
 * in TState. A libav step found to fail goes to Fail, which raises.
 */
#include "VideoWriter.h"

#include <cerrno>

#include "graphics/Errors.h"
#include "video/LibavLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

struct TVideoWriter::TState {
  std::string FileName;
  TVideoRecipe Recipe;
  TLibavMessages Messages;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Scale = nullptr;
  std::int64_t Next = 0;
  bool HeaderWritten = false;
  bool Finished = false;

  // Also runs when the constructor raises halfway, since F is complete by then; whatever was not
  // yet made is still null. The file is closed first because avformat_free_context does not close
  // it.
  ~TState() {
    sws_freeContext(Scale);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    if (Format != nullptr) {
      if (Format->pb != nullptr) avio_closep(&Format->pb);
      avformat_free_context(Format);
    }
  }

  [[noreturn]] void Fail(const std::string& Step, int Code) {
    std::string Reason = Step + ": " + LibavErrorText(Code);
    const std::string Logged = Messages.TakeText();
    if (!Logged.empty()) Reason += " (" + Logged + ")";
    RaiseCreateError(FileName, Reason);
  }

  void Drain(bool Flush);
};

// Sends one frame, or null to start the flush, then takes packets until the encoder wants more
// input (EAGAIN) or is empty (EOF). One frame may yield no packet or several.
void TVideoWriter::TState::Drain(bool Flush) {
  int Sent = avcodec_send_frame(Codec, Flush ? nullptr : Frame);
  if (Sent < 0) Fail("encoding", Sent);
  for (;;) {
    const int Received = avcodec_receive_packet(Codec, Packet);
    if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) return;
    if (Received < 0) Fail("encoding", Received);
    // Timestamps count in codec ticks, but the muxer may have chosen another time base in the
    // header: at 25 frames a second, pts 3 becomes 1536 in a 1/12800 base.
    av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
    Packet->stream_index = Stream->index;
    // Takes over the packet's reference and leaves it blank, so the loop can reuse it without an
    // unref.
    const int Written = av_interleaved_write_frame(Format, Packet);
    if (Written < 0) Fail("writing", Written);
  }
}

TVideoWriter::TVideoWriter(const std::string& FileName, const TVideoRecipe& Recipe) : F(std::make_unique<TState>()) {
  TState& S = *F;
  S.FileName = FileName;
  S.Recipe = Recipe;
  const TLibavScope Scope(S.Messages);
  int Result = avformat_alloc_output_context2(&S.Format, nullptr, Recipe.Container.c_str(), FileName.c_str());
  if (Result < 0) S.Fail("the container " + Recipe.Container, Result);
  const AVCodec* Encoder = avcodec_find_encoder_by_name(Recipe.Encoder.c_str());
  if (Encoder == nullptr) S.Fail("the encoder " + Recipe.Encoder, AVERROR_ENCODER_NOT_FOUND);
  S.Stream = avformat_new_stream(S.Format, nullptr);
  S.Codec = avcodec_alloc_context3(Encoder);
  S.Frame = av_frame_alloc();
  S.Packet = av_packet_alloc();
  if (S.Stream == nullptr || S.Codec == nullptr || S.Frame == nullptr || S.Packet == nullptr) {
    S.Fail("starting", AVERROR(ENOMEM));
  }
  S.Messages.Own(S.Codec);
  const std::string Name = Recipe.Encoder;
  AVPixelFormat Pixels = AV_PIX_FMT_YUV420P;
  if (Name == "mjpeg") Pixels = AV_PIX_FMT_YUVJ420P;
  if (Name == "ffv1") Pixels = AV_PIX_FMT_BGR0;
  if (!Recipe.PixelFormat.empty()) Pixels = av_get_pix_fmt(Recipe.PixelFormat.c_str());
  if (Pixels == AV_PIX_FMT_NONE) S.Fail("the pixel format " + Recipe.PixelFormat, AVERROR(EINVAL));
  S.Codec->width = Recipe.Width;
  S.Codec->height = Recipe.Height;
  S.Codec->pix_fmt = Pixels;
  S.Codec->time_base = AVRational{1, Recipe.FrameRate};
  S.Codec->framerate = AVRational{Recipe.FrameRate, 1};
  S.Codec->thread_count = Recipe.Threads;
  // The matrix the reader converts back with when a stream names none.
  if (Name != "ffv1") S.Codec->colorspace = AVCOL_SPC_BT470BG;
  S.Codec->color_range = Name == "mjpeg" ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // Must be set before avcodec_open2, which then puts the codec headers in extradata;
  // avcodec_parameters_from_context copies them to the stream.
  if (S.Format->oformat->flags & AVFMT_GLOBALHEADER) S.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* Options = nullptr;
  if (!Recipe.Options.empty()) av_dict_parse_string(&Options, Recipe.Options.c_str(), "=", ":", 0);
  Result = avcodec_open2(S.Codec, Encoder, &Options);
  // Freed before the check, as Fail would leave without freeing it.
  av_dict_free(&Options);
  if (Result < 0) S.Fail("the encoder " + Name, Result);
  Result = avcodec_parameters_from_context(S.Stream->codecpar, S.Codec);
  if (Result < 0) S.Fail("the stream", Result);
  S.Stream->time_base = S.Codec->time_base;
  S.Stream->avg_frame_rate = S.Codec->framerate;

  S.Frame->format = Pixels;
  S.Frame->width = Recipe.Width;
  S.Frame->height = Recipe.Height;
  Result = av_frame_get_buffer(S.Frame, 0);
  if (Result < 0) S.Fail("a frame", Result);
  S.Scale = sws_getContext(Recipe.Width, Recipe.Height, AV_PIX_FMT_BGRA, Recipe.Width, Recipe.Height, Pixels,
                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
  if (S.Scale == nullptr) S.Fail("the conversion to the encoder's pixels", AVERROR(EINVAL));
  const bool FullRange = Name == "mjpeg";
  // Full-range RGB in, BT.601 out, full range only for mjpeg, matching the tags set on the codec;
  // 1 << 16 is 1.0 for contrast and saturation.
  sws_setColorspaceDetails(S.Scale, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU601),
                           FullRange ? 1 : 0, 0, 1 << 16, 1 << 16);

  Result = avio_open(&S.Format->pb, FileName.c_str(), AVIO_FLAG_WRITE);
  if (Result < 0) S.Fail("opening", Result);
  AVDictionary* Muxing = nullptr;
  if (Recipe.IndexFirst) av_dict_set(&Muxing, "movflags", "faststart", 0);
  Result = avformat_write_header(S.Format, &Muxing);
  av_dict_free(&Muxing);
  if (Result < 0) S.Fail("the container's header", Result);
  S.HeaderWritten = true;
}

TVideoWriter::~TVideoWriter() = default;

void TVideoWriter::Write(const TRaster& Picture) {
  TState& S = *F;
  const TLibavScope Scope(S.Messages);
  if (Picture.Width() != S.Recipe.Width || Picture.Height() != S.Recipe.Height ||
      Picture.Format() == TPixelFormat::Indexed8) {
    S.Fail("a frame of another size or kind", AVERROR(EINVAL));
  }
  // The encoder may still hold the last frame's buffers; this gives the frame fresh ones then, so
  // that sws_scale does not overwrite a picture still to be encoded.
  int Result = av_frame_make_writable(S.Frame);
  if (Result < 0) S.Fail("a frame", Result);
  const std::uint8_t* Source[4] = {Picture.Bits(), nullptr, nullptr, nullptr};
  const int SourceStride[4] = {static_cast<int>(Picture.Stride()), 0, 0, 0};
  sws_scale(S.Scale, Source, SourceStride, 0, Picture.Height(), S.Frame->data, S.Frame->linesize);
  S.Frame->pts = S.Next++;
  S.Drain(false);
}

void TVideoWriter::Finish() {
  TState& S = *F;
  const TLibavScope Scope(S.Messages);
  // The delayed packets must be written before the trailer, which completes the index. After this
  // the encoder takes no more frames.
  S.Drain(true);
  const int Result = av_write_trailer(S.Format);
  if (Result < 0) S.Fail("the container's index", Result);
  // Closing writes out what is still buffered, so a late write error shows here; it also nulls pb,
  // so the destructor does not close it again.
  const int Closed = avio_closep(&S.Format->pb);
  if (Closed < 0) S.Fail("closing", Closed);
  S.Finished = true;
}
