#pragma once

// Runs a program with arguments and captures what it writes and how it
// ends, for the tests that run a built program.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

struct TCommandResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  std::string Out;
  std::string Err;
};

// Where the program's stderr goes: a pipe, or a pseudo-terminal for what a
// program writes only to a terminal. The terminal is raw, so that its bytes
// arrive as written ("\n" not made "\r\n").
enum class TErrTo { Pipe, Terminal };

namespace RunCommandDetail {

// A pseudo-terminal in the place of a pipe: Ends[0] its master side, read
// like a pipe's read end; Ends[1] the terminal the program writes to.
// Throws std::runtime_error where the system has none.
inline void OpenTerminal(int (&Ends)[2]) {
  const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0) {
    if (Master >= 0) ::close(Master);
    throw std::runtime_error("no pseudo-terminal");
  }
  const int Slave = ::open(::ptsname(Master), O_RDWR | O_NOCTTY);
  termios Mode{};
  if (Slave < 0 || ::tcgetattr(Slave, &Mode) != 0) {
    ::close(Master);
    if (Slave >= 0) ::close(Slave);
    throw std::runtime_error("no pseudo-terminal");
  }
  ::cfmakeraw(&Mode);
  ::tcsetattr(Slave, TCSANOW, &Mode);
  Ends[0] = Master;
  Ends[1] = Slave;
}

}  // namespace RunCommandDetail

inline TCommandResult RunCommand(const std::string& Program, const std::vector<std::string>& Arguments,
                                 TErrTo ErrTo = TErrTo::Pipe) {
  int OutPipe[2], ErrPipe[2];
  if (ErrTo == TErrTo::Terminal) {
    RunCommandDetail::OpenTerminal(ErrPipe);
  } else if (::pipe(ErrPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (::pipe(OutPipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  const pid_t Child = ::fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    ::dup2(OutPipe[1], STDOUT_FILENO);
    ::dup2(ErrPipe[1], STDERR_FILENO);
    ::close(OutPipe[0]);
    ::close(ErrPipe[0]);
    ::close(OutPipe[1]);
    ::close(ErrPipe[1]);
    ::execv(Program.c_str(), Argv.data());
    ::_exit(127);
  }
  ::close(OutPipe[1]);
  ::close(ErrPipe[1]);
  TCommandResult Result;
  // Both pipes at once, so that a child filling one while the other is read
  // cannot stall.
  pollfd Pipes[2] = {{OutPipe[0], POLLIN, 0}, {ErrPipe[0], POLLIN, 0}};
  std::string* Into[2] = {&Result.Out, &Result.Err};
  int Open = 2;
  while (Open > 0) {
    if (::poll(Pipes, 2, -1) < 0) break;
    for (int I = 0; I < 2; ++I) {
      if (Pipes[I].fd < 0 || Pipes[I].revents == 0) continue;
      char Buffer[65536];
      // A terminal's master side ends in EIO, not 0, once the program and
      // its children have closed the terminal.
      const ssize_t Got = ::read(Pipes[I].fd, Buffer, sizeof Buffer);
      if (Got > 0) {
        Into[I]->append(Buffer, static_cast<std::size_t>(Got));
      } else {
        ::close(Pipes[I].fd);
        Pipes[I].fd = -1;
        --Open;
      }
    }
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  if (WIFEXITED(Status)) Result.ExitCode = WEXITSTATUS(Status);
  return Result;
}
