// Pieces of a test run in a forked child of the test process: under limits the test process must
// not take on itself (a file-size limit, fewer privileges), or traced and killed at a system call.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace tallypay::testing {

struct ChildEnd {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // the exit code when exited
  int signal = 0;       // the signal when not exited
};

// Runs body in a forked child; what it returns is the child's exit code. Nothing else of the
// child runs after it (no destructors, no test bookkeeping).
[[nodiscard]] ChildEnd RunInChild(const std::function<int()>& body);

struct TracedRun {
  bool traced = false;  // false: this system refuses tracing, and body did not run
  ChildEnd end;
  int systemCalls = 0;  // system calls the child entered (up to the kill)
};

// Runs body in a forked child that stops at the entry of each of its system calls; at the stop
// numbered killAt (from 1; 0: none) the child is killed with SIGKILL before the call is made.
[[nodiscard]] TracedRun RunTraced(const std::function<int()>& body, int killAt);

// Another process holding a write lock on the whole file (created when missing) until this is
// destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path);
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder();
  [[nodiscard]] bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// In a child: gives up the capabilities that let root pass file permissions, so that a
// read-only directory refuses it as it refuses anyone. False when that cannot be done.
[[nodiscard]] bool DropFilePrivileges();

}  // namespace tallypay::testing
