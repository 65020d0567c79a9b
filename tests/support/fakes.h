// Fakes of the platform seam for in-process runs of the door: a settable clock that moves only
// when the door waits or sleeps, a scripted caller and sysop, and a waiter that jumps the clock
// to the next scripted event.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/random.h"

namespace tallypay::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = LocalTime{2026, 12, 22, 10, 0, 0}) : start_(start) {}
  LocalTime Now() override;
  std::uint64_t Ticks() override { return milliseconds_ * 182 / 10000; }
  std::uint64_t Milliseconds() override { return milliseconds_; }
  void Sleep(int milliseconds) override {
    milliseconds_ += static_cast<std::uint64_t>(milliseconds);
  }
  void Advance(std::uint64_t milliseconds) { milliseconds_ += milliseconds; }
  void SetStart(LocalTime start) { start_ = start; }

 private:
  LocalTime start_;
  std::uint64_t milliseconds_ = 0;
};

// What happens next, in order; each event is released at the door's next wait once its delay
// (counted from the release of the event before it) has passed.
struct ScriptEvent {
  enum class Kind { caller, sysop, hangUp, signal, carrierBack };
  Kind kind;
  std::string bytes;
  std::uint64_t delayMilliseconds = 0;
};

class FakeLink final : public Link {
 public:
  LinkIo Read(std::span<std::uint8_t> into) override;
  LinkIo Write(std::span<const std::uint8_t> bytes) override;
  bool Carrier() override { return carrier; }
  bool CarrierNeedsPolling() const override { return carrierNeedsPolling; }
  bool ClearToSend() override { return clearToSend; }
  void SetRate(long bitsPerSecond) override { rate = bitsPerSecond; }
  void SetLineFormat(int data, int par, int stop) override {
    dataBits = data;
    parity = par;
    stopBits = stop;
  }
  // No descriptor: a number only the fake waiter looks at, to see that a wait includes the link.
  int PollFd() const override { return kPollFd; }
  void Close() override { ++closes; }

  static constexpr int kPollFd = 1 << 20;

  std::string incoming;  // released caller bytes not yet read
  std::string output;    // everything the door sent
  std::size_t writes = 0;
  bool carrier = true;
  // false: a stream, whose hang-up wakes a wait on it at once; true: a serial line, whose DCD
  // drops without waking anybody.
  bool carrierNeedsPolling = false;
  bool clearToSend = true;
  bool drains = true;       // false: the link takes no bytes at all
  bool answerAnsi = false;  // an ANSI terminal: answers ESC[6n with a position report
  bool answerRip = false;   // a RIP terminal: answers ESC[! with its version (no end mark)
  // A terminal of the test's: given every write, its answer (a position report) comes in.
  std::function<std::string(std::string_view)> answer;
  long rate = 0;
  int dataBits = 0, parity = -1, stopBits = 0;
  int closes = 0;
};

class FakeConsole final : public Console {
 public:
  bool HasKeyboard() const override { return keyboard; }
  bool KeyWaiting() override { return !keys.empty(); }
  std::uint8_t ReadKey() override;
  void Present(const CellBuffer& cells, int column, int row, bool visible) override;
  void Beep() override { ++beeps; }
  int PollFd() const override { return -1; }
  void Suspend(std::string_view notice) override {
    ++suspends;
    suspendNotice = std::string(notice);
  }
  void Resume() override { ++resumes; }
  bool ReportAfterClose(std::string_view message) override {
    reports.emplace_back(message);
    return reportsReachSysop;
  }
  void Withdraw() override { withdrawn = true; }
  void Close() override { ++closes; }

  bool keyboard = true;
  bool withdrawn = false;
  std::string keys;  // released sysop key bytes (0 + scan code for the sysop's keys)
  CellBuffer presented;
  int presentCount = 0;
  int cursorColumn = 1, cursorRow = 1;
  bool cursorVisible = true;
  int beeps = 0;
  int suspends = 0, resumes = 0, closes = 0;
  std::string suspendNotice;
  std::vector<std::string> reports;
  bool reportsReachSysop = true;  // false: no terminal and no stderr of the sysop's
};

class FakeWaiter final : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeLink& link, FakeConsole& console)
      : clock_(clock), link_(link), console_(console) {}
  void Wait(const WaitSet& set, int timeoutMilliseconds) override;
  bool TerminationRequested() override { return terminationRequested; }

  std::deque<ScriptEvent> script;
  bool terminationRequested = false;
  int waits = 0;
  // The presented screen and the caller's bytes at the first wait after the script ran out.
  bool scriptEnded = false;
  CellBuffer screenAtEnd;
  std::size_t callerBytesAtEnd = 0;
  // Called at every wait, before anything is released.
  std::function<void(int)> onWait;

 private:
  void Release(const ScriptEvent& event);
  FakeClock& clock_;
  int wakesAtOnce_ = 0;  // in a row
  FakeLink& link_;
  FakeConsole& console_;
  std::uint64_t lastRelease_ = 0;
};

class FakeShell final : public Shell {
 public:
  void Run() override {
    ++runs;
    if (during) during();
  }
  int runs = 0;
  std::function<void()> during;
};

// The same numbers in every run: a purchase's order number is the same whichever fixture makes
// it, so that runs compare whole.
class FakeRandom final : public Random {
 public:
  std::uint32_t Uniform(std::uint32_t upper) override { return next_++ % upper; }

 private:
  std::uint32_t next_ = 7;
};

// Records every program the door runs and answers with outcome (or answer, for a program whose
// output is read); during runs while the door waits for it.
class FakeCommandRunner final : public CommandRunner {
 public:
  struct Call {
    std::filesystem::path program;
    CommandVariables variables;
    std::chrono::milliseconds limit;
  };
  CommandOutcome Run(const std::filesystem::path& program, const CommandVariables& variables,
                     std::chrono::milliseconds limit) override {
    calls.push_back({program, variables, limit});
    if (during) during();
    return outcome;
  }
  // A run whose output the door reads: recorded in captures and answered by answer (by default
  // an exit 0 that prints nothing).
  CommandCapture RunCapturing(const CommandRequest& request) override {
    captures.push_back(request);
    if (during) during();
    if (answer) return answer(request);
    return CommandCapture{.outcome = {CommandOutcome::Kind::exited, 0, 0},
                          .output = {},
                          .errors = {},
                          .outputCut = false};
  }
  std::vector<Call> calls;
  CommandOutcome outcome{CommandOutcome::Kind::exited, 0, 0};
  std::function<void()> during;
  std::vector<CommandRequest> captures;
  std::function<CommandCapture(const CommandRequest&)> answer;
};

class FakeLinkOpener final : public LinkOpener {
 public:
  explicit FakeLinkOpener(FakeLink& link) : link_(link) {}
  Result<std::unique_ptr<Link>> Open(const LinkRequest& request) override;
  int openedPort = -1;
  bool openedStandardStreams = false;
  LinkRequest lastRequest;
  int opens = 0;
  std::string failure;  // when set, opening fails with this reason

 private:
  FakeLink& link_;
};

}  // namespace tallypay::testing
