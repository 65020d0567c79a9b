// The sysop's shell: $SHELL (else /bin/sh) on the console terminal.
#pragma once

#include <signal.h>

#include "platform/shell.h"

namespace tallypay {

class PosixShell final : public Shell {
 public:
  // consoleFd: the terminal the shell gets as its standard streams; originalMask: the signal mask
  // the door started with, given back to the shell; defaulted: the signals the door ignores for
  // itself that it found at their default action (GuardProcess), which the shell gets back at
  // their default.
  PosixShell(int consoleFd, const sigset_t& originalMask, const sigset_t& defaulted)
      : consoleFd_(consoleFd), originalMask_(originalMask), defaulted_(defaulted) {}
  void Run() override;

 private:
  int consoleFd_;
  sigset_t originalMask_;
  sigset_t defaulted_;
};

}  // namespace tallypay
