// Running the sysop's command interpreter and waiting for it.
#pragma once

namespace tallypay {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs $SHELL (else /bin/sh) with no command line, waits for it, and restores the working
  // directory afterwards. A shell that cannot be started is not an error; a directory that cannot
  // be entered again throws IoFailure.
  virtual void Run() = 0;
};

}  // namespace tallypay
