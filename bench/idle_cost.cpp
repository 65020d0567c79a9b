// Idle cost of the real door at a key wait: the CPU time it uses over a stretch of seconds, read
// from /proc/PID/stat, beside a process that spins on one core over the same stretch (what one
// core amounts to on this machine, measured the same way).
//   tallypay_idle_cost [--seconds N] [BINARY]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "process_bench.h"
#include "support/pty_harness.h"

namespace tallypay::bench {

namespace {

using testing::DoorProcess;
using testing::Peer;

constexpr double kTargetPercent = 0.5;

struct Window {
  double wall = 0;
  double doorCpu = 0;
  double spinnerCpu = 0;
  std::optional<double> doorScheduled;
  bool ended = false;
};

// Measures the door over the stretch while its terminal is read as it writes.
Window Measure(const DoorProcess& door, Peer& terminal, std::chrono::seconds stretch) {
  const pid_t spinner = ::fork();
  if (spinner == 0) {
    // Spins until killed; the asm keeps the loop from being taken out.
    for (;;) asm volatile("");
  }
  const pid_t pid = door.Pid();
  Window window;
  const Clock::time_point start = Clock::now();
  const double doorStart = ProcessCpuSeconds(pid);
  const std::optional<double> scheduledStart = ProcessScheduledSeconds(pid);
  const double spinnerStart = ProcessCpuSeconds(spinner);
  (void)terminal.WaitUntil([] { return false; }, stretch);
  window.doorCpu = ProcessCpuSeconds(pid) - doorStart;
  window.spinnerCpu = ProcessCpuSeconds(spinner) - spinnerStart;
  if (const auto scheduled = ProcessScheduledSeconds(pid); scheduled && scheduledStart) {
    window.doorScheduled = *scheduled - *scheduledStart;
  }
  window.wall = std::chrono::duration<double>(Clock::now() - start).count();
  window.ended = !ProcessRunning(pid);
  ::kill(spinner, SIGKILL);
  ::waitpid(spinner, nullptr, 0);
  return window;
}

void Report(const std::string& name, const Window& window) {
  if (window.ended) {
    std::printf("\n%s\n  not measured: the door ended during the wait\n", name.c_str());
    return;
  }
  const double percent = window.spinnerCpu > 0 ? 100 * window.doorCpu / window.spinnerCpu : 0;
  PrintFigure(name + ", CPU time in % of one core", percent, "%", "below 0.5",
              percent < kTargetPercent);
  std::printf("  door       %12.3f s CPU in %.1f s (/proc/PID/stat)", window.doorCpu, window.wall);
  if (window.doorScheduled && window.spinnerCpu > 0) {
    std::printf(", %.6f s on the processor (schedstat: %.4f %%)", *window.doorScheduled,
                100 * *window.doorScheduled / window.spinnerCpu);
  }
  std::printf("\n");
  PrintReference("one core: a spinning process over the same stretch", window.spinnerCpu, "s CPU");
  PrintRatio(window.spinnerCpu > 0 ? window.doorCpu / window.spinnerCpu : 0);
}

void NotReached(const std::string& name, const Peer& terminal) {
  std::printf("\n%s\n  not reached; the door's output was:\n", name.c_str());
  PrintOutput(terminal.Received());
}

void End(DoorProcess& door) {
  door.Signal(SIGTERM);
  (void)door.WaitExit();
}

}  // namespace

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  using namespace tallypay::bench;
  std::string binary = TALLYPAY_BINARY;
  auto stretch = std::chrono::seconds(10);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      stretch = std::chrono::seconds(std::atoi(argv[++i]));
    } else {
      binary = argument;
    }
  }
  std::printf("idle cost of %s over %lld s at each wait\n", binary.c_str(),
              static_cast<long long>(stretch.count()));

  {
    // A local logon: the console is a pseudo-terminal on the door's standard streams.
    DoorProcess door(binary);
    WriteDoorFiles(door.Dir(), false);
    Peer& console = door.UseConsolePty();
    door.Start({"door.cfg", "/L"});
    const std::string name = "local logon, console pseudo-terminal";
    if (console.WaitFor(kNamePrompt)) {
      Report(name + ", at the name prompt", Measure(door, console, stretch));
      console.Send("SAM SYSOP\r");
      if (console.WaitFor(kCommandBarEnd)) {
        Report(name + ", at the main menu", Measure(door, console, stretch));
      } else {
        NotReached(name + ", at the main menu", console);
      }
    } else {
      NotReached(name + ", at the name prompt", console);
    }
    End(door);
  }
  {
    // A remote call: the caller's line is a pseudo-terminal the door opens as a serial port.
    DoorProcess door(binary);
    WriteDoorFiles(door.Dir(), true);
    Peer& caller = door.UsePtyLink();
    door.Start({"door.cfg"});
    const std::string name = "remote call, pseudo-terminal link, at the main menu";
    if (caller.WaitFor(kAnsiQuery) && caller.Send(kCursorReport) &&
        caller.WaitFor(kCommandBarEnd)) {
      Report(name, Measure(door, caller, stretch));
    } else {
      NotReached(name, caller);
    }
    End(door);
  }
  return 0;
}
