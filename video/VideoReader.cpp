#include "VideoReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "video/LibavLog.h"
#include "video/VideoSniff.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The library's text, and what it logged while failing, in brackets after
// our words.
std::string Said(const std::string& Words, int Code, TLibavMessages& Messages) {
  std::string Text = Words + " (" + LibavErrorText(Code);
  const std::string Logged = Messages.TakeText();
  if (!Logged.empty()) Text += "; " + Logged;
  return Text + ")";
}

std::string Seconds(double Time) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.3f s", Time);
  return Text;
}

struct TFormatCloser {
  void operator()(AVFormatContext* Context) const noexcept { avformat_close_input(&Context); }
};
struct TCodecCloser {
  void operator()(AVCodecContext* Context) const noexcept { avcodec_free_context(&Context); }
};
struct TFrameCloser {
  void operator()(AVFrame* Frame) const noexcept { av_frame_free(&Frame); }
};
struct TPacketCloser {
  void operator()(AVPacket* Packet) const noexcept { av_packet_free(&Packet); }
};
struct TFileCloser {
  void operator()(AVIOContext* Io) const noexcept { avio_closep(&Io); }
};
struct TIoCloser {
  void operator()(AVIOContext* Io) const noexcept {
    if (Io == nullptr) return;
    av_freep(&Io->buffer);
    avio_context_free(&Io);
  }
};

// Bytes in memory as libav's input.
struct TMemoryInput {
  std::span<const std::uint8_t> Bytes;
  std::size_t At = 0;

  static int Read(void* Opaque, std::uint8_t* Buffer, int Size) {
    auto* Input = static_cast<TMemoryInput*>(Opaque);
    const std::size_t Left = Input->Bytes.size() - Input->At;
    if (Left == 0) return AVERROR_EOF;
    const std::size_t Count = std::min(Left, static_cast<std::size_t>(Size));
    std::memcpy(Buffer, Input->Bytes.data() + Input->At, Count);
    Input->At += Count;
    return static_cast<int>(Count);
  }

  static std::int64_t Seek(void* Opaque, std::int64_t Offset, int Whence) {
    auto* Input = static_cast<TMemoryInput*>(Opaque);
    const auto Size = static_cast<std::int64_t>(Input->Bytes.size());
    if (Whence & AVSEEK_SIZE) return Size;
    std::int64_t Base = 0;
    switch (Whence & ~AVSEEK_FORCE) {
      case SEEK_SET: Base = 0; break;
      case SEEK_CUR: Base = static_cast<std::int64_t>(Input->At); break;
      case SEEK_END: Base = Size; break;
      default: return AVERROR(EINVAL);
    }
    // Compared by subtraction: Offset comes from the file.
    if (Offset < -Base || Offset > Size - Base) return AVERROR(EINVAL);
    Input->At = static_cast<std::size_t>(Base + Offset);
    return Base + Offset;
  }
};

// The colour matrix libswscale converts a frame's YUV with: the one the
// stream states, BT.601 when it states none (what the encoders assume for
// pictures of standard definition and below).
int ColorMatrix(int Space) {
  switch (Space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

// A frame's colour fields as the numbers the file gave: libav copies them
// from the stream unchecked, so they may hold values its enums do not name,
// which C++ must not load as the enum.
template <class TEnum>
int StatedValue(const TEnum& Field) {
  static_assert(sizeof(TEnum) == sizeof(int));
  int Value = 0;
  std::memcpy(&Value, &Field, sizeof Value);
  return Value;
}

// The pixel formats whose samples span the full 0..255 (MJPEG's), as
// libswscale takes them whatever range the frame states.
bool FullRangeFormat(int Format) {
  return Format == AV_PIX_FMT_YUVJ420P || Format == AV_PIX_FMT_YUVJ422P || Format == AV_PIX_FMT_YUVJ444P ||
         Format == AV_PIX_FMT_YUVJ440P || Format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

struct TVideoReader::TState {
  TFrameSelection Selection;
  TVideoLimits Limits;
  TVideoInfo Info;
  TVideoEnd End;
  TLibavMessages Messages;
  std::vector<std::string> Warnings;

  TMemoryInput Memory;
  std::unique_ptr<AVIOContext, TIoCloser> Io;        // over Memory
  std::unique_ptr<AVIOContext, TFileCloser> FileIo;  // over the file
  std::unique_ptr<AVFormatContext, TFormatCloser> Format;
  std::unique_ptr<AVCodecContext, TCodecCloser> Codec;
  std::unique_ptr<AVFrame, TFrameCloser> Frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, TPacketCloser> Packet{av_packet_alloc()};
  TFrameConverter Converter;  // Next's
  TDecodedFrame Decoded;
  int StreamIndex = -1;
  AVRational TimeBase{0, 1};
  std::int64_t StartTimestamp = AV_NOPTS_VALUE;

  bool Flushing = false;  // the demuxer is done; the decoder gives what it holds
  bool Finished = false;
  int ReadFailure = 0;    // the demuxer's error that ended the packets, 0 at the file's end
  std::string ReadFailureText;
  std::int64_t Delivered = 0;    // frames out of the decoder
  std::int64_t LastNumber = -1;  // of the last frame out of the decoder
  double LastTime = std::numeric_limits<double>::quiet_NaN();
  std::int64_t Taken = 0;        // frames selected
  std::int64_t SinceTaken = 0;   // frames in the time window since the last taken
  double NextTime = 0;           // EverySeconds: the next step to take a frame at


  void Open(const std::string& FileName);
  void OpenStream();
  bool DecodeOne();  // one more frame into Frame, false when there are none
  bool Selected(double Time);
  void Warn(const std::string& Text) { Warnings.push_back(Text); }
  std::string FrameName(std::int64_t Number, double Time) const {
    return "frame " + std::to_string(Number) + " (" + Seconds(Time) + ")";
  }
  double TimeOf(std::int64_t Timestamp) const {
    const std::int64_t Origin = StartTimestamp == AV_NOPTS_VALUE ? 0 : StartTimestamp;
    return static_cast<double>(Timestamp - Origin) * av_q2d(TimeBase);
  }
  void Finish();
};

void TVideoReader::TState::Open(const std::string& FileName) {
  const TLibavScope Scope(Messages);
  if (!Io) {
    AVIOContext* File = nullptr;
    const int Opened = avio_open(&File, FileName.c_str(), AVIO_FLAG_READ);
    if (Opened < 0) {
      Messages.Take();
      if (Opened <= AVERROR(1) && Opened >= AVERROR(4095)) RaiseOpenError(FileName, AVUNERROR(Opened));
      throw EVideoError(Said("the file cannot be opened", Opened, Messages));
    }
    FileIo.reset(File);
  }
  AVIOContext* Input = Io ? Io.get() : FileIo.get();
  // The container is chosen by the content alone: libav's own choice would
  // let a name's extension tip it towards a container that is not there.
  const AVInputFormat* Container = nullptr;
  const int Probed = av_probe_input_buffer2(Input, &Container, "", nullptr, 0, 0);
  if (Probed < 0 || Container == nullptr) {
    throw EVideoError(Said("not a video file, or its header is damaged or cut short",
                           Probed < 0 ? Probed : AVERROR_INVALIDDATA, Messages));
  }
  if (IsStillPictureDemuxer(Container->name)) throw EVideoError("not a video file (a still picture)");
  AVFormatContext* Context = avformat_alloc_context();
  if (Context == nullptr) RaiseSystemError(ENOMEM);
  Messages.Own(Context);
  Context->pb = Input;
  Context->flags |= AVFMT_FLAG_CUSTOM_IO;
  const int Opened = avformat_open_input(&Context, "", Container, nullptr);  // frees Context on failure
  if (Opened < 0) throw EVideoError(Said("not a video file, or its header is damaged or cut short", Opened, Messages));
  Format.reset(Context);
  const int Found = avformat_find_stream_info(Context, nullptr);
  if (Found < 0) throw EVideoError(Said("the video's streams cannot be read", Found, Messages));
  OpenStream();
}

void TVideoReader::TState::OpenStream() {
  AVFormatContext* Context = Format.get();
  const AVCodec* Decoder = nullptr;
  const int Stream = av_find_best_stream(Context, AVMEDIA_TYPE_VIDEO, -1, -1, &Decoder, 0);
  if (Stream == AVERROR_STREAM_NOT_FOUND) throw EVideoError(Said("the file holds no video stream", Stream, Messages));
  if (Stream >= 0 && Context->streams[Stream]->codecpar->codec_id == AV_CODEC_ID_NONE) {
    throw EVideoError(Said("the video stream's coding is not stated: its header is damaged or cut short",
                           AVERROR_INVALIDDATA, Messages));
  }
  if (Stream < 0 || Decoder == nullptr) {
    const AVCodecDescriptor* Described =
        Stream >= 0 ? avcodec_descriptor_get(Context->streams[Stream]->codecpar->codec_id) : nullptr;
    throw EVideoError(Said(std::string("no decoder for the video's coding") +
                               (Described != nullptr ? std::string(" ") + Described->name : std::string()),
                           AVERROR_DECODER_NOT_FOUND, Messages));
  }
  StreamIndex = Stream;
  AVStream* Video = Context->streams[Stream];
  // Packets of every other stream are dropped by the demuxer itself.
  for (unsigned Index = 0; Index < Context->nb_streams; ++Index) {
    if (static_cast<int>(Index) != Stream) Context->streams[Index]->discard = AVDISCARD_ALL;
  }
  TimeBase = Video->time_base;
  StartTimestamp = Video->start_time;

  Codec.reset(avcodec_alloc_context3(Decoder));
  if (!Codec) RaiseSystemError(ENOMEM);
  Messages.Own(Codec.get());
  int Result = avcodec_parameters_to_context(Codec.get(), Video->codecpar);
  if (Result < 0) throw EVideoError(Said("the video's coding parameters cannot be used", Result, Messages));
  Codec->thread_count = Limits.Threads;
  Codec->pkt_timebase = Video->time_base;
  av_opt_set_int(Codec.get(), "max_pixels", Limits.MaxPixels, 0);
  Result = avcodec_open2(Codec.get(), Decoder, nullptr);
  if (Result < 0) throw EVideoError(Said(std::string("the ") + Decoder->name + " decoder cannot start", Result, Messages));

  Info.Container = Context->iformat->name;
  Info.Codec = Decoder->name;
  Info.Width = Video->codecpar->width;
  Info.Height = Video->codecpar->height;
  const AVRational Rate = Video->avg_frame_rate.num > 0 ? Video->avg_frame_rate : Video->r_frame_rate;
  if (Rate.num > 0 && Rate.den > 0) Info.FrameRate = av_q2d(Rate);
  if (Video->duration != AV_NOPTS_VALUE && Video->duration > 0) {
    Info.Duration = static_cast<double>(Video->duration) * av_q2d(Video->time_base);
  } else if (Context->duration != AV_NOPTS_VALUE && Context->duration > 0) {
    Info.Duration = static_cast<double>(Context->duration) / AV_TIME_BASE;
  }
  Info.Frames = Video->nb_frames;
  NextTime = Selection.Start;
  Messages.Take();  // what the probing grumbled about is no frame's
}

bool TVideoReader::TState::DecodeOne() {
  const TLibavScope Scope(Messages);
  for (;;) {
    const int Received = avcodec_receive_frame(Codec.get(), Frame.get());
    if (Received == AVERROR_EOF) return false;
    if (Received >= 0) {
      const std::int64_t Stamp = Frame->best_effort_timestamp;
      double Time = Stamp == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN() : TimeOf(Stamp);
      std::int64_t Number = LastNumber + 1;
      if (Info.FrameRate > 0 && std::isfinite(Time)) {
        Number = std::max(Number, static_cast<std::int64_t>(std::llround(Time * Info.FrameRate)));
      }
      if (!std::isfinite(Time)) Time = Info.FrameRate > 0 ? static_cast<double>(Number) / Info.FrameRate : 0;
      LastNumber = Number;
      LastTime = Time;
      ++Delivered;
      // A frame the decoder concealed damage in, or one it could not
      // reconstruct whole, would give readings of what it guessed.
      if ((Frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || Frame->decode_error_flags != 0) {
        const std::string Logged = Messages.TakeText();
        Warn(FrameName(Number, Time) + " skipped: the decoder found it damaged" +
             (Logged.empty() ? std::string() : " (" + Logged + ")"));
        continue;
      }
      Messages.Take();
      return true;
    }
    if (Received != AVERROR(EAGAIN)) {
      // A frame the decoder took but could not finish. With the decoder's
      // threads it is known only to come after the last frame out.
      const std::string After =
          LastNumber < 0 ? std::string("before the first frame") : "after " + FrameName(LastNumber, LastTime);
      Warn("a frame " + After + " skipped: " + Said("the decoder could not decode it", Received, Messages));
      continue;
    }
    if (Flushing) return false;  // nothing more will come (a decoder that never says EOF)
    const int Read = av_read_frame(Format.get(), Packet.get());
    if (Read < 0) {
      if (Read != AVERROR_EOF) {
        ReadFailure = Read;
        ReadFailureText = Said("the file cannot be read further", Read, Messages);
      }
      Flushing = true;
      avcodec_send_packet(Codec.get(), nullptr);
      continue;
    }
    if (Packet->stream_index != StreamIndex) {
      av_packet_unref(Packet.get());
      continue;
    }
    const std::int64_t Stamp = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Packet->dts;
    const int Sent = avcodec_send_packet(Codec.get(), Packet.get());
    av_packet_unref(Packet.get());
    if (Sent < 0 && Sent != AVERROR(EAGAIN)) {
      // Refused whole: it never becomes a frame, so it is named by its own
      // time.
      const double Time = Stamp == AV_NOPTS_VALUE ? LastTime : TimeOf(Stamp);
      const std::int64_t Number =
          Info.FrameRate > 0 && std::isfinite(Time) ? std::llround(Time * Info.FrameRate) : LastNumber + 1;
      Warn(FrameName(Number, Time) + " skipped: " + Said("the decoder refused it", Sent, Messages));
    }
  }
}

// Frame times carry the container's rounding (Matroska keeps milliseconds):
// a frame this close before a step counts as on it.
constexpr double TimeTolerance = 0.6e-3;

bool TVideoReader::TState::Selected(double Time) {
  if (Time < Selection.Start - TimeTolerance) return false;
  if (Time > Selection.End + TimeTolerance) {
    Finished = true;
    End.Text = "read up to the end time, " + Seconds(Selection.End);
    return false;
  }
  if (Selection.EverySeconds > 0) {
    if (Time + TimeTolerance < NextTime) return false;
    const double Steps = std::floor((Time + TimeTolerance - Selection.Start) / Selection.EverySeconds) + 1;
    NextTime = Selection.Start + Steps * Selection.EverySeconds;
    return true;
  }
  const bool Take = SinceTaken % std::max(1, Selection.EveryFrames) == 0;
  ++SinceTaken;
  return Take;
}

TDecodedFrame::TDecodedFrame() = default;
TDecodedFrame::~TDecodedFrame() { av_frame_free(&FFrame); }
TDecodedFrame::TDecodedFrame(TDecodedFrame&& Other) noexcept
    : Number(Other.Number), Time(Other.Time), FFrame(std::exchange(Other.FFrame, nullptr)) {}
TDecodedFrame& TDecodedFrame::operator=(TDecodedFrame&& Other) noexcept {
  if (this != &Other) {
    av_frame_free(&FFrame);
    Number = Other.Number;
    Time = Other.Time;
    FFrame = std::exchange(Other.FFrame, nullptr);
  }
  return *this;
}

int TDecodedFrame::Width() const noexcept { return FFrame != nullptr ? FFrame->width : 0; }
int TDecodedFrame::Height() const noexcept { return FFrame != nullptr ? FFrame->height : 0; }

TFrameConverter::~TFrameConverter() {
  for (TScaler& Scaler : FScalers) sws_freeContext(Scaler.Context);
  av_frame_free(&FWindow);
  av_frame_free(&FTarget);
  av_free(FScratch);
}

namespace {

// libswscale's exact path: its fast one rounds each channel off by up to two
// levels, which moves readings by a tenth of a row on average (tests/video's
// figures).
constexpr int ScaleFlags = SWS_BILINEAR | SWS_ACCURATE_RND;

// Columns of a box are converted through a window of whole columns of the
// frame, its edges on multiples of this many pixels. The window gives each
// of its pixels what the whole frame's conversion does where libswscale
// neither filters nor shifts the chroma across columns: planar YUV whose
// chroma is at most halved across (4:2:0, 4:2:2, 4:4:4), an even frame
// width (an odd one has its chroma upsampled across, and a window of even
// width would not), and edges that keep chroma pairs whole and the planes
// aligned as the decoder's are for libswscale's wide loads. Other formats
// it converts pixel by pixel, without filters, but where the source's and
// the target's rows are equally long in blocks that run from row to row:
// past a window's edge, and past the frame's end from a window's last row.
constexpr int WindowStep = 32;

bool ConvertsByWindows(const AVFrame& Frame) {
  const AVPixFmtDescriptor* Described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Frame.format));
  if (Described == nullptr || Described->nb_components < 3) return false;
  constexpr std::uint64_t NotPlanarYuv =
      AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL;
  if ((Described->flags & NotPlanarYuv) != 0 || (Described->flags & AV_PIX_FMT_FLAG_PLANAR) == 0) return false;
  return Described->log2_chroma_w <= 1 && Frame.width % 2 == 0;
}

void NoFree(void*, std::uint8_t*) {}

[[noreturn]] void RaiseConversionError(int Code) {
  if (Code == AVERROR(ENOMEM)) RaiseSystemError(ENOMEM);
  throw EVideoError("the frame cannot be converted to RGB (" + LibavErrorText(Code) + ")");
}

void Check(int Code) {
  if (Code < 0) RaiseConversionError(Code);
}

}  // namespace

TFrameConverter::TScaler& TFrameConverter::ScalerFor(const AVFrame& Frame, int Width) {
  auto Found = std::find_if(FScalers.begin(), FScalers.end(), [&](const TScaler& Scaler) {
    return Scaler.Format == Frame.format && Scaler.Width == Width && Scaler.Height == Frame.height;
  });
  if (Found == FScalers.end()) {
    // A frame's own and the windows of a few boxes: more means the boxes
    // or the frames' size changed, and the oldest are done with.
    constexpr std::size_t Kept = 16;
    if (FScalers.size() >= Kept) {
      sws_freeContext(FScalers.front().Context);
      FScalers.erase(FScalers.begin());
    }
    const auto Source = static_cast<AVPixelFormat>(Frame.format);
    SwsContext* Context =
        sws_getContext(Width, Frame.height, Source, Width, Frame.height, AV_PIX_FMT_BGRA, ScaleFlags, nullptr, nullptr, nullptr);
    if (Context == nullptr) {
      const char* Name = av_get_pix_fmt_name(Source);
      throw EVideoError(std::string("frames of pixel format ") + (Name != nullptr ? Name : "unknown") +
                        " cannot be converted to RGB");
    }
    FScalers.push_back({Context, Frame.format, Width, Frame.height});
    Found = std::prev(FScalers.end());
  }
  const int Matrix = ColorMatrix(StatedValue(Frame.colorspace));
  const int FullRange = StatedValue(Frame.color_range) == AVCOL_RANGE_JPEG || FullRangeFormat(Frame.format) ? 1 : 0;
  if (Found->Matrix != Matrix || Found->FullRange != FullRange) {
    // Fails harmlessly for RGB sources, which have no matrix.
    sws_setColorspaceDetails(Found->Context, sws_getCoefficients(Matrix), FullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
    Found->Matrix = Matrix;
    Found->FullRange = FullRange;
  }
  return *Found;
}

namespace {

// A raster of the frame's size is written over: no new one, whose pages the
// system would fault in and zero for every frame.
void FitPicture(TRaster& Picture, int Width, int Height) {
  if (Picture.Width() != Width || Picture.Height() != Height || Picture.Format() != TPixelFormat::Rgb32) {
    Picture = TRaster::Allocate(TPixelFormat::Rgb32, Width, Height);
  }
}

}  // namespace

void TFrameConverter::Convert(const TDecodedFrame& Decoded, TRaster& Picture) {
  const AVFrame* Frame = Decoded.FFrame;
  FitPicture(Picture, Frame->width, Frame->height);
  TScaler& Scaler = ScalerFor(*Frame, Frame->width);
  std::uint8_t* Target[4] = {Picture.Line(0), nullptr, nullptr, nullptr};
  const int TargetStride[4] = {static_cast<int>(Picture.Stride()), 0, 0, 0};
  sws_scale(Scaler.Context, Frame->data, Frame->linesize, 0, Frame->height, Target, TargetStride);
}

void TFrameConverter::Convert(const TDecodedFrame& Decoded, TRaster& Picture, const TPixelBox& Box) {
  ConvertBox(Decoded, Picture, Box, nullptr);
}

void TFrameConverter::Convert(const TDecodedFrame& Decoded, TRaster& Picture, const TPixelBox& Box,
                              std::span<const TPixelBox> Keep) {
  ConvertBox(Decoded, Picture, Box, &Keep);
}

void TFrameConverter::ConvertBox(const TDecodedFrame& Decoded, TRaster& Picture, const TPixelBox& Box,
                                 const std::span<const TPixelBox>* Keep) {
  const AVFrame* Frame = Decoded.FFrame;
  const int Width = Frame->width;
  const int Height = Frame->height;
  FitPicture(Picture, Width, Height);
  const int X0 = std::clamp(Box.X, 0, Width);
  const int Y0 = std::clamp(Box.Y, 0, Height);
  const int X1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Box.X} + Box.Width, X0, Width));
  const int Y1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Box.Y} + Box.Height, Y0, Height));
  if (X0 == X1 || Y0 == Y1) return;
  if (X0 == 0 && Y0 == 0 && X1 == Width && Y1 == Height) {
    Convert(Decoded, Picture);
    return;
  }

  int Left = 0;
  int Right = Width;
  if (ConvertsByWindows(*Frame)) {
    Left = X0 / WindowStep * WindowStep;
    Right = std::min(Width, (X1 + WindowStep - 1) / WindowStep * WindowStep);
  }
  TScaler& Scaler = ScalerFor(*Frame, Right - Left);
  // The window's rows are the box's, asked of libswscale as a slice of its
  // output: each row comes of the same filters as in the whole frame. The
  // last two rows of a slice it writes with other code than the rows before
  // (its wide stores would run past the end), as it does the frame's last
  // two: a slice reaches two rows past the box, unless it ends with the
  // frame. The wide stores run past the window's right edge too. So the
  // slice goes into scratch rows with room after them, and the box is copied
  // out.
  const int Align = static_cast<int>(std::max(1u, sws_receive_slice_alignment(Scaler.Context)));
  int Top = Y0 / Align * Align;
  const int Bottom = Y1 + 2 >= Height ? Height : std::min(Height, (Y1 + 2 + Align - 1) / Align * Align);
  if (Bottom == Height && (Bottom - Top) % Align != 0) Top = 0;

  // Rows of the window's width, with room for what is stored past them (a
  // few pixels).
  constexpr int Spill = 32;
  // Or the raster's own rows, where what is written past the box (the
  // slice's rows above and below it, and the stores past the window's right
  // edge, within the row) misses every box to keep.
  const TPixelBox Written{Left, Top, Right + Spill - Left, Bottom - Top};
  const bool Straight = Keep != nullptr && Right + Spill <= Width &&
                        std::none_of(Keep->begin(), Keep->end(),
                                     [&](const TPixelBox& Kept) { return BoxesOverlap(Kept, Written); });
  const std::ptrdiff_t ScratchStride =
      Straight ? Picture.Stride() : FFALIGN(static_cast<std::ptrdiff_t>(Right - Left) * 4 + Spill * 4, 64);
  const std::size_t ScratchBytes = static_cast<std::size_t>(ScratchStride) * static_cast<std::size_t>(Height) -
                                   (Straight ? static_cast<std::size_t>(Left) * 4 : 0);
  if (!Straight && FScratchBytes < ScratchBytes) {
    av_freep(&FScratch);
    FScratchBytes = 0;
    FScratch = static_cast<std::uint8_t*>(av_malloc(ScratchBytes));
    if (FScratch == nullptr) RaiseSystemError(ENOMEM);
    FScratchBytes = ScratchBytes;
  }
  if (FWindow == nullptr) FWindow = av_frame_alloc();
  if (FTarget == nullptr) FTarget = av_frame_alloc();
  if (FWindow == nullptr || FTarget == nullptr) RaiseSystemError(ENOMEM);

  Check(av_frame_ref(FWindow, Frame));
  FWindow->crop_top = FWindow->crop_bottom = 0;
  FWindow->crop_left = static_cast<std::size_t>(Left);
  FWindow->crop_right = static_cast<std::size_t>(Width - Right);
  int Result = av_frame_apply_cropping(FWindow, AV_FRAME_CROP_UNALIGNED);
  if (Result >= 0) {
    std::uint8_t* const Into = Straight ? Picture.Line(0) + static_cast<std::ptrdiff_t>(Left) * 4 : FScratch;
    FTarget->format = AV_PIX_FMT_BGRA;
    FTarget->width = Right - Left;
    FTarget->height = Height;
    FTarget->buf[0] = av_buffer_create(Into, ScratchBytes, NoFree, nullptr, 0);
    FTarget->data[0] = Into;
    FTarget->linesize[0] = static_cast<int>(ScratchStride);
    Result = FTarget->buf[0] == nullptr ? AVERROR(ENOMEM) : sws_frame_start(Scaler.Context, FTarget, FWindow);
    if (Result >= 0) {
      Result = sws_send_slice(Scaler.Context, 0, static_cast<unsigned>(Height));
      if (Result >= 0) {
        Result = sws_receive_slice(Scaler.Context, static_cast<unsigned>(Top), static_cast<unsigned>(Bottom - Top));
      }
      sws_frame_end(Scaler.Context);
    }
  }
  av_frame_unref(FWindow);
  av_frame_unref(FTarget);
  Check(Result);
  if (Straight) return;
  const auto Bytes = static_cast<std::size_t>(X1 - X0) * 4;
  for (int Y = Y0; Y < Y1; ++Y) {
    std::memcpy(Picture.Line(Y) + static_cast<std::ptrdiff_t>(X0) * 4, FScratch + Y * ScratchStride + (X0 - Left) * 4,
                Bytes);
  }
}

void TVideoReader::TState::Finish() {
  if (Finished) return;
  Finished = true;
  const std::string Logged = Messages.TakeText();
  const std::string After =
      LastNumber < 0 ? std::string("before its first frame") : "after " + FrameName(LastNumber, LastTime);
  if (ReadFailure != 0) {
    End.CutShort = true;
    End.Text = "the file ends early " + After + ": " + ReadFailureText;
    return;
  }
  // The container announced more than came: by its frame count, else by its
  // duration (less a frame and a half, the last frame's own length and the
  // container's rounding).
  const double FrameLength = Info.FrameRate > 0 ? 1 / Info.FrameRate : 0;
  const bool FewerFrames = Info.Frames > 0 && LastNumber + 1 < Info.Frames;
  const bool ShorterTime =
      Info.Frames <= 0 && std::isfinite(Info.Duration) && FrameLength > 0 &&
      (LastNumber < 0 || LastTime + 1.5 * FrameLength < Info.Duration);
  if (FewerFrames || ShorterTime) {
    End.CutShort = true;
    End.Text = "the file ends early " + After + " of " +
               (FewerFrames ? std::to_string(Info.Frames) + " frames" : Seconds(Info.Duration)) +
               (Logged.empty() ? std::string() : " (" + Logged + ")");
    return;
  }
  End.Text = LastNumber < 0 ? "the video holds no frame" : "read to the end, " + FrameName(LastNumber, LastTime);
}

TVideoReader::TVideoReader(const std::string& FileName, TFrameSelection Selection, TVideoLimits Limits)
    : F(std::make_unique<TState>()) {
  F->Selection = Selection;
  F->Limits = Limits;
  F->Open(FileName);
}

TVideoReader::TVideoReader(std::span<const std::uint8_t> Bytes, TFrameSelection Selection, TVideoLimits Limits)
    : F(std::make_unique<TState>()) {
  F->Selection = Selection;
  F->Limits = Limits;
  F->Memory.Bytes = Bytes;
  constexpr int BufferSize = 4096;
  auto* Buffer = static_cast<std::uint8_t*>(av_malloc(BufferSize));
  if (Buffer == nullptr) RaiseSystemError(ENOMEM);
  F->Io.reset(avio_alloc_context(Buffer, BufferSize, 0, &F->Memory, TMemoryInput::Read, nullptr, TMemoryInput::Seek));
  if (!F->Io) {
    av_free(Buffer);
    RaiseSystemError(ENOMEM);
  }
  F->Open("");
}

TVideoReader::~TVideoReader() = default;

const TVideoInfo& TVideoReader::Info() const noexcept { return F->Info; }

bool TVideoReader::NextDecoded(TDecodedFrame& Frame) {
  while (!F->Finished) {
    if (!F->DecodeOne()) {
      F->Finish();
      break;
    }
    if (!F->Selected(F->LastTime)) continue;
    Frame.Number = F->LastNumber;
    Frame.Time = F->LastTime;
    if (Frame.FFrame == nullptr) Frame.FFrame = av_frame_alloc();
    if (Frame.FFrame == nullptr) RaiseSystemError(ENOMEM);
    av_frame_unref(Frame.FFrame);
    av_frame_move_ref(Frame.FFrame, F->Frame.get());
    ++F->Taken;
    return true;
  }
  return false;
}

bool TVideoReader::Next(TVideoFrame& Frame) {
  TDecodedFrame& Decoded = F->Decoded;
  if (!NextDecoded(Decoded)) return false;
  Frame.Number = Decoded.Number;
  Frame.Time = Decoded.Time;
  F->Converter.Convert(Decoded, Frame.Picture);
  return true;
}

std::vector<std::string> TVideoReader::TakeWarnings() {
  std::vector<std::string> Taken;
  Taken.swap(F->Warnings);
  return Taken;
}

const TVideoEnd& TVideoReader::End() const noexcept { return F->End; }
