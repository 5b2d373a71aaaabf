#include "outputs/RgbPng.h"

#include <spng.h>

#include <cerrno>
#include <exception>
#include <memory>

#include "graphics/Errors.h"
#include "outputs/AtomicFile.h"

namespace {

// The encoder's output goes through the atomic file; an error raised there is
// kept and raised again once the C library has returned.
struct TPngSink {
  TAtomicFile* File = nullptr;
  std::exception_ptr Failure;
};

int WritePng(spng_ctx*, void* User, void* Data, std::size_t Length) {
  auto& Sink = *static_cast<TPngSink*>(User);
  try {
    Sink.File->Write(Data, Length);
  } catch (...) {
    Sink.Failure = std::current_exception();
    return SPNG_IO_ERROR;
  }
  return 0;
}

struct TSpngFreer {
  void operator()(spng_ctx* Context) const noexcept { spng_ctx_free(Context); }
};

}  // namespace

void WriteRgbPng(const std::string& Path, int Width, int Height,
                 const std::function<const std::vector<std::uint8_t>&(int Y)>& Row) {
  TAtomicFile File(Path);
  TPngSink Sink{&File, nullptr};
  const std::unique_ptr<spng_ctx, TSpngFreer> Context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!Context) RaiseSystemError(ENOMEM);
  spng_ctx* C = Context.get();
  auto Check = [&](int Result) {
    if (Sink.Failure) std::rethrow_exception(Sink.Failure);
    if (Result != 0 && Result != SPNG_EOI) File.Fail(spng_strerror(Result));
  };
  spng_ihdr Header{};
  Header.width = static_cast<std::uint32_t>(Width);
  Header.height = static_cast<std::uint32_t>(Height);
  Header.bit_depth = 8;
  Header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  Check(spng_set_png_stream(C, WritePng, &Sink));
  Check(spng_set_ihdr(C, &Header));
  // A preview is looked at, not kept: the quickest deflate, rows unfiltered.
  // For an 8000 x 6000 picture's preview of noisy camera colours that took
  // 3.9 s for 52 MB; adaptive filters at level 3 took 14 s for 45 MB.
  Check(spng_set_option(C, SPNG_IMG_COMPRESSION_LEVEL, 1));
  Check(spng_set_option(C, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
  Check(spng_encode_image(C, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
  int Result = 0;
  for (int Y = 0; Y < Height; ++Y) {
    const std::vector<std::uint8_t>& Bytes = Row(Y);
    Result = spng_encode_row(C, Bytes.data(), Bytes.size());
    Check(Result);
  }
  if (Result != SPNG_EOI) File.Fail(spng_strerror(Result));
  File.Commit();
}
