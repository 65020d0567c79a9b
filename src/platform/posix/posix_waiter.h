// Waiting with poll. SIGHUP and SIGTERM are kept blocked except inside the wait, and their
// handlers only set a flag, so the door ends them like a lost carrier in ordinary code. SIGPIPE is
// ignored: a write to a dead link fails instead of killing the door.
#pragma once

#include <signal.h>

#include "platform/waiter.h"

namespace tallypay {

class PosixWaiter final : public Waiter {
 public:
  PosixWaiter();
  PosixWaiter(const PosixWaiter&) = delete;
  PosixWaiter& operator=(const PosixWaiter&) = delete;
  ~PosixWaiter() override;
  void Wait(const WaitSet& set, int timeoutMilliseconds) override;
  bool TerminationRequested() override;
  // The signal mask the door started with, for child processes.
  [[nodiscard]] const sigset_t& OriginalMask() const { return originalMask_; }

 private:
  sigset_t originalMask_{};
  sigset_t waitMask_{};
  struct sigaction oldHangup_ {
  }, oldTerminate_{}, oldPipe_{};
};

}  // namespace tallypay
