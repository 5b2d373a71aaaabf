#pragma once

// libav logs from inside its calls, from any thread, through one global
// callback. That callback is ours: it never prints. A message of warning
// level or worse goes to the collector of the reader or writer whose call
// logged it, to be said beside that reader's own message, and any other is
// dropped.

#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;

class TLibavMessages {
public:
  // Installs the callback (once per process) for every collector.
  TLibavMessages();
  TLibavMessages(const TLibavMessages&) = delete;
  TLibavMessages& operator=(const TLibavMessages&) = delete;

  // Messages logged with these contexts, from whichever thread (the
  // decoder's own threads log with copies of its context), come here.
  void Own(AVFormatContext* Format) noexcept;
  void Own(AVCodecContext* Codec) noexcept;

  void Add(std::string Message);
  // The messages since the last call, oldest first, each once.
  std::vector<std::string> Take();
  // Take() joined by "; ", empty when there were none.
  std::string TakeText();

private:
  std::mutex FLock;
  std::vector<std::string> FMessages;
};

// While one lives, what the calling thread logs with a context of no
// collector's (a demuxer's or an I/O layer's own) goes to Messages.
class TLibavScope {
public:
  explicit TLibavScope(TLibavMessages& Messages) noexcept;
  TLibavScope(const TLibavScope&) = delete;
  TLibavScope& operator=(const TLibavScope&) = delete;
  ~TLibavScope();

private:
  TLibavMessages* FOuter;
};

// libav's text for an error code (av_strerror).
std::string LibavErrorText(int Code);
