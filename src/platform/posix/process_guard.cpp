// Signal dispositions and core dumps of the door's process.
#include "platform/posix/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <initializer_list>

namespace tallypay {

sigset_t GuardProcess() {
  sigset_t defaulted;
  sigemptyset(&defaulted);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGXFSZ}) {
    struct sigaction old {};
    // A signal found already ignored is left out of the result; ignored signals stay ignored
    // across exec, so a started program inherits that.
    if (::sigaction(signal, &ignore, &old) == 0 && old.sa_handler == SIG_DFL) {
      sigaddset(&defaulted, signal);
    }
  }
  // Read first so the hard limit is passed back unchanged; an unprivileged process could not raise
  // it again.
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    (void)::setrlimit(RLIMIT_CORE, &core);
  }
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return defaulted;
}

}  // namespace tallypay
