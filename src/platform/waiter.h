// Waiting without spending time: until the console or the link has input (or the link has room
// to write), or a time-out passes.
#pragma once

namespace tallypay {

struct WaitSet {
  int consoleFd = -1;
  int linkFd = -1;
  bool linkWritable = false;  // also wake when the link can take more bytes
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Wait(const WaitSet& set, int timeoutMilliseconds) = 0;
  // SIGHUP or SIGTERM has arrived: the door ends like a lost carrier.
  [[nodiscard]] virtual bool TerminationRequested() = 0;
};

}  // namespace tallypay
