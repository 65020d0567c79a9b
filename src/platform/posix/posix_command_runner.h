// The account command on POSIX: posix_spawn of the path itself, in a process group of its own so
// that a program that overstays its time is ended with everything it started.
#pragma once

#include <signal.h>

#include "platform/command_runner.h"

namespace tallypay {

class PosixCommandRunner final : public CommandRunner {
 public:
  // originalMask: the signal mask the door started with, given back to the program; defaulted:
  // signals the door ignores for itself that the program gets at their default action; errorFd:
  // the program's stderr (the sysop's, never the caller's), or -1 for the null device.
  PosixCommandRunner(const sigset_t& originalMask, const sigset_t& defaulted, int errorFd)
      : originalMask_(originalMask), defaulted_(defaulted), errorFd_(errorFd) {}
  CommandOutcome Run(const std::filesystem::path& program, const EnvironmentVariables& variables,
                     std::chrono::milliseconds limit) override;

 private:
  sigset_t originalMask_;
  sigset_t defaulted_;
  int errorFd_;
};

}  // namespace tallypay
