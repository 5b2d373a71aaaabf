#include "LibavLog.h"

#include <cstdarg>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {

thread_local TLibavMessages* CurrentMessages = nullptr;

// The collector a context was handed to, through its opaque pointer: only
// the two kinds of context a collector owns are looked into.
TLibavMessages* OwnerOf(void* Context) {
  if (Context == nullptr) return nullptr;
  const AVClass* Class = *static_cast<const AVClass* const*>(Context);
  if (Class == nullptr || Class->class_name == nullptr) return nullptr;
  if (std::strcmp(Class->class_name, "AVFormatContext") == 0) {
    return static_cast<TLibavMessages*>(static_cast<AVFormatContext*>(Context)->opaque);
  }
  if (std::strcmp(Class->class_name, "AVCodecContext") == 0) {
    return static_cast<TLibavMessages*>(static_cast<AVCodecContext*>(Context)->opaque);
  }
  return nullptr;
}

void Collect(void* Context, int Level, const char* Format, va_list Arguments) {
  if (Level > AV_LOG_WARNING) return;
  TLibavMessages* Messages = OwnerOf(Context);
  if (Messages == nullptr) Messages = CurrentMessages;
  if (Messages == nullptr) return;
  char Line[1024];
  int PrintPrefix = 0;  // the context's name in brackets is no help to a user
  va_list Copy;
  va_copy(Copy, Arguments);
  av_log_format_line2(nullptr, Level, Format, Copy, Line, sizeof Line, &PrintPrefix);
  va_end(Copy);
  std::string Text(Line);
  // One line per message; libav breaks its longer advice into several.
  for (char& C : Text) {
    if (C == '\n') C = ' ';
  }
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ' || Text.back() == '.')) Text.pop_back();
  if (!Text.empty()) Messages->Add(std::move(Text));
}

}  // namespace

TLibavMessages::TLibavMessages() {
  static std::once_flag Installed;
  std::call_once(Installed, [] { av_log_set_callback(Collect); });
}

void TLibavMessages::Own(AVFormatContext* Format) noexcept { Format->opaque = this; }
void TLibavMessages::Own(AVCodecContext* Codec) noexcept { Codec->opaque = this; }

void TLibavMessages::Add(std::string Message) {
  const std::lock_guard Hold(FLock);
  // A damaged stream repeats one complaint for every macroblock it breaks.
  for (const std::string& Known : FMessages) {
    if (Known == Message) return;
  }
  if (FMessages.size() < 16) FMessages.push_back(std::move(Message));
}

std::vector<std::string> TLibavMessages::Take() {
  const std::lock_guard Hold(FLock);
  std::vector<std::string> Taken;
  Taken.swap(FMessages);
  return Taken;
}

std::string TLibavMessages::TakeText() {
  std::string Text;
  for (const std::string& Message : Take()) {
    if (!Text.empty()) Text += "; ";
    Text += Message;
  }
  return Text;
}

TLibavScope::TLibavScope(TLibavMessages& Messages) noexcept : FOuter(CurrentMessages) {
  CurrentMessages = &Messages;
}

TLibavScope::~TLibavScope() { CurrentMessages = FOuter; }

std::string LibavErrorText(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(Code, Text, sizeof Text) < 0) return "error " + std::to_string(Code);
  return Text;
}
