#pragma once

// Faults around the files a loader reads, for tests: counting the process's
// open descriptors, running a load in a child process or as an unprivileged
// user, and a named pipe that a second thread fills slowly while it is read.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace FileFaults {

// The entries of /proc/self/fd. Listing them opens one more, the same number
// each time, so two counts compare.
inline std::size_t OpenDescriptors() {
  std::size_t Count = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++Count;
  }
  return Count;
}

// The open error's text for a path, as the loaders raise it.
inline std::string OpenError(const std::filesystem::path& Path, const std::string& Reason) {
  return "Cannot open file \"" + std::filesystem::absolute(Path).lexically_normal().string() +
         "\". " + Reason;
}

// Body's result, run in a child process (so that what Body changes about its
// process stays there); its result comes back through a pipe. Body must not
// throw. "" with Ran false when no child could be had.
struct TChildResult {
  bool Ran = false;
  std::string Result;
};

inline TChildResult RunInChild(const std::function<std::string()>& Body) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return {};
  const pid_t Child = ::fork();
  if (Child < 0) {
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return {};
  }
  if (Child == 0) {
    ::close(Pipe[0]);
    const std::string Result = Body();
    for (std::size_t Done = 0; Done < Result.size();) {
      const ssize_t Count = ::write(Pipe[1], Result.data() + Done, Result.size() - Done);
      if (Count <= 0) break;
      Done += static_cast<std::size_t>(Count);
    }
    ::_exit(0);  // no test framework teardown in the child
  }
  ::close(Pipe[1]);
  std::string Answer;
  char Buffer[512];
  for (ssize_t Count; (Count = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
    if (Count < 0) break;
    Answer.append(Buffer, static_cast<std::size_t>(Count));
  }
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return {true, Answer};
}

// What Body returned when run as a user without root's right to read every
// file, or why that could not be arranged.
struct TUnprivileged {
  bool Ran = false;
  std::string Result;
  std::string SkipReason;
};

// A user that is not root runs Body here. Root runs it in a child process
// that has given up root for the user "nobody" (65534). Body must not throw.
inline TUnprivileged RunUnprivileged(const std::function<std::string()>& Body) {
  if (::geteuid() != 0) return {true, Body(), ""};
  const TChildResult Child = RunInChild([&Body] {
    constexpr uid_t Nobody = 65534;
    const bool Dropped = ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 &&
                         ::setuid(Nobody) == 0 && ::geteuid() == Nobody;
    return Dropped ? "ran:" + Body() : std::string("skip:");
  });
  if (!Child.Ran) return {false, "", "cannot fork an unprivileged child"};
  if (Child.Result.starts_with("ran:")) return {true, Child.Result.substr(4), ""};
  return {false, "", "this system does not let root become the user nobody"};
}

// A named pipe that a thread fills with Bytes in Chunks pieces, a pause after
// each, and then closes: the file grows while it is read, and ends only when
// the writer is done. Both ends are open before any reader comes, so a reader
// sees a writer from its first read, and what is written stays in the pipe
// until it is read. All of Bytes fits in the pipe's buffer, so the writer
// never waits for a reader that is not there.
class TSlowFifo {
public:
  static constexpr std::size_t MaxBytes = 60000;  // below the 64 KiB of a pipe

  TSlowFifo(const std::filesystem::path& Path, std::vector<std::uint8_t> Bytes, int Chunks)
      : FBytes(std::move(Bytes)) {
    if (FBytes.size() > MaxBytes || ::mkfifo(Path.c_str(), 0600) != 0) return;
    // A reader that never reads keeps the pipe's contents; with it open, the
    // writer's open does not wait.
    FKeeper = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int Writer = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (FKeeper < 0 || Writer < 0) {
      if (Writer >= 0) ::close(Writer);
      return;
    }
    FWriter = std::thread([this, Writer, Chunks] {
      const std::size_t Piece = (FBytes.size() + Chunks - 1) / Chunks;
      for (std::size_t At = 0; At < FBytes.size(); At += Piece) {
        const std::size_t Count = std::min(Piece, FBytes.size() - At);
        if (::write(Writer, FBytes.data() + At, Count) != static_cast<ssize_t>(Count)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      ::close(Writer);
    });
  }
  TSlowFifo(const TSlowFifo&) = delete;
  TSlowFifo& operator=(const TSlowFifo&) = delete;
  ~TSlowFifo() {
    if (FWriter.joinable()) FWriter.join();
    if (FKeeper >= 0) ::close(FKeeper);
  }

  bool Ready() const { return FWriter.joinable(); }

private:
  std::vector<std::uint8_t> FBytes;
  int FKeeper = -1;
  std::thread FWriter;
};

}  // namespace FileFaults
