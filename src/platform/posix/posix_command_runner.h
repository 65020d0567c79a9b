// Programs of the sysop's run with posix_spawn: no shell, in a process group of their own so that
// a time-out stops everything they started.
#pragma once

#include <signal.h>

#include <functional>
#include <utility>

#include "platform/command_runner.h"

namespace tallypay {

class PosixCommandRunner final : public CommandRunner {
 public:
  // outputFd: where the program's output and errors go (the sysop's stderr), or -1 for nowhere,
  // when that could be the caller's screen; originalMask: the signal mask the door started with;
  // stopWaiting: true once the door is told to end (SIGHUP, SIGTERM), which stops the program.
  PosixCommandRunner(
      int outputFd, const sigset_t& originalMask,
      std::function<bool()> stopWaiting = [] { return false; })
      : outputFd_(outputFd), originalMask_(originalMask), stopWaiting_(std::move(stopWaiting)) {}
  CommandOutcome Run(const std::filesystem::path& program, const CommandVariables& variables,
                     std::chrono::milliseconds limit) override;
  CommandCapture RunCapturing(const CommandRequest& request) override;

 private:
  int outputFd_;
  sigset_t originalMask_;
  std::function<bool()> stopWaiting_;
};

}  // namespace tallypay
