// poll-based waiting and the termination signals.
#include "platform/posix/posix_waiter.h"

#include <poll.h>

#include <cerrno>
#include <csignal>

namespace tallypay {

namespace {
// Nothing here resets this process-wide flag, so after one SIGHUP or SIGTERM each later Wait
// returns at once and TerminationRequested stays true.
volatile sig_atomic_t terminationSignal = 0;
extern "C" void NoteTermination(int signal) {
  terminationSignal = signal;
}
}  // namespace

PosixWaiter::PosixWaiter() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, &oldHangup_);
  ::sigaction(SIGTERM, &action, &oldTerminate_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &oldPipe_);

  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGHUP);
  sigaddset(&blocked, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &blocked, &originalMask_);
  // Built from the starting mask minus these two, so the wait lets them in even if the door was
  // started with them blocked.
  waitMask_ = originalMask_;
  sigdelset(&waitMask_, SIGHUP);
  sigdelset(&waitMask_, SIGTERM);
}

// The mask goes back before the handlers, so a pending signal it unblocks still reaches
// NoteTermination, not the old action.
PosixWaiter::~PosixWaiter() {
  ::sigprocmask(SIG_SETMASK, &originalMask_, nullptr);
  ::sigaction(SIGHUP, &oldHangup_, nullptr);
  ::sigaction(SIGTERM, &oldTerminate_, nullptr);
  ::sigaction(SIGPIPE, &oldPipe_, nullptr);
}

void PosixWaiter::Wait(const WaitSet& set, int timeoutMilliseconds) {
  // A signal landing after this check stays pending until ppoll swaps the mask in atomically, so
  // it interrupts the wait.
  if (terminationSignal != 0) return;
  struct pollfd fds[2];
  nfds_t count = 0;
  if (set.consoleFd >= 0) fds[count++] = {set.consoleFd, POLLIN, 0};
  if (set.linkFd >= 0) {
    fds[count++] = {set.linkFd, static_cast<short>(POLLIN | (set.linkWritable ? POLLOUT : 0)), 0};
  }
  // Negative means no wait, where poll itself would wait forever; 1500 gives 1 s and 500000000 ns.
  const int milliseconds = timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds;
  struct timespec timeout {
    milliseconds / 1000, (milliseconds % 1000) * 1000000L
  };
  // EINTR is a signal that arrived while waiting: the flag says which.
  (void)::ppoll(fds, count, &timeout, &waitMask_);
}

bool PosixWaiter::TerminationRequested() {
  // A signal that is pending but blocked counts as well.
  if (terminationSignal == 0) {
    sigset_t pending;
    if (::sigpending(&pending) == 0 &&
        (sigismember(&pending, SIGHUP) == 1 || sigismember(&pending, SIGTERM) == 1)) {
      // A zero-length wait opens the mask just long enough for the handler to run and set the
      // flag.
      struct timespec zero {
        0, 0
      };
      (void)::ppoll(nullptr, 0, &zero, &waitMask_);
    }
  }
  return terminationSignal != 0;
}

}  // namespace tallypay
