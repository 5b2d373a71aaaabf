#pragma once

// Runs a program with arguments and captures what it writes and how it
// ends, for the tests that run a built program.

#include <poll.h>
#include <sys/wait.h>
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

inline TCommandResult RunCommand(const std::string& Program, const std::vector<std::string>& Arguments) {
  int OutPipe[2], ErrPipe[2];
  if (::pipe(OutPipe) != 0 || ::pipe(ErrPipe) != 0) throw std::runtime_error("pipe failed");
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
