// The sysop's shell: $SHELL (else /bin/sh) on the console terminal.
#pragma once

#include <signal.h>

#include "platform/shell.h"

namespace tallypay {

class PosixShell final : public Shell {
 public:
  // consoleFd: the terminal the shell gets as its standard streams; originalMask: the signal mask
  // the door started with, given back to the shell.
  PosixShell(int consoleFd, const sigset_t& originalMask)
      : consoleFd_(consoleFd), originalMask_(originalMask) {}
  void Run() override;

 private:
  int consoleFd_;
  sigset_t originalMask_;
};

}  // namespace tallypay
