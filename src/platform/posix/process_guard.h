// The door's own process, set up before anything else runs: what a caller's terminal can do to
// it, and what a crash could leave behind (the door holds card and identity numbers in memory).
#pragma once

#include <signal.h>

namespace tallypay {

// Ignores the terminal's interrupt, quit and stop signals (a caller's ^C, ^\ and ^Z on a
// line-buffered link before the door makes it raw), and the file-size signal (a write past the
// file-size limit then fails with EFBIG and is rolled back instead of killing the door halfway);
// turns core dumps off: the core-file size limit is 0 (the hard limit stays, for programs the
// sysop starts) and the process is not dumpable. Returns the signals among those that were at
// their default action, for programs the door starts to get back.
[[nodiscard]] sigset_t GuardProcess();

}  // namespace tallypay
