#include "support/child_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tallypay::testing {

namespace {

// The exit code of a child that could not be traced; no door run ends with it.
constexpr int kNotTraced = 250;

ChildEnd Ended(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// Forks; the child runs first (after its start-up) and ends with its result.
pid_t Fork(const std::function<int()>& start, const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int early = start();
    ::_exit(early != 0 ? early : body());
  }
  return pid;
}

}  // namespace

ChildEnd RunInChild(const std::function<int()>& body) {
  const pid_t pid = Fork([] { return 0; }, body);
  if (pid < 0) return {};
  return Ended(WaitFor(pid));
}

TracedRun RunTraced(const std::function<int()>& body, int killAt) {
  TracedRun run;
  const pid_t pid = Fork(
      [] {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) return kNotTraced;
        ::raise(SIGSTOP);
        return 0;
      },
      body);
  if (pid < 0) return run;
  int status = WaitFor(pid);
  if (!WIFSTOPPED(status)) {
    run.end = Ended(status);
    return run;
  }
  run.traced = true;
  // The child dies with the test process, and system-call stops are told from signals.
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool inCall = false;  // stops alternate: entry, exit
  int pass = 0;         // a signal to hand on
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    pass = 0;
    status = WaitFor(pid);
    if (!WIFSTOPPED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    inCall = !inCall;
    if (!inCall) continue;
    if (++run.systemCalls == killAt) {
      ::kill(pid, SIGKILL);
      status = WaitFor(pid);
      break;
    }
  }
  run.end = Ended(status);
  return run;
}

LockHolder::LockHolder(const std::filesystem::path& path) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    char ignored;
    (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char held = 'n';
  held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

bool DropFilePrivileges() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Permitted too: for root, access() goes by the permitted set.
  for (auto& set : data) {
    set.effective = 0;
    set.permitted = 0;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace tallypay::testing
