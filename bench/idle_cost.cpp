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

#include "door_process.h"

namespace tallypay::bench {

namespace {

constexpr double kTargetPercent = 0.5;

struct Window {
  double wall = 0;
  double doorCpu = 0;
  double spinnerCpu = 0;
  std::optional<double> doorScheduled;
};

Window Measure(DoorProcess& door, std::chrono::seconds stretch) {
  const pid_t spinner = ::fork();
  if (spinner == 0) {
    // Spins until killed; the asm keeps the loop from being taken out.
    for (;;) asm volatile("");
  }
  Window window;
  const Clock::time_point start = Clock::now();
  const double doorStart = door.CpuSeconds();
  const std::optional<double> scheduledStart = door.ScheduledSeconds();
  const double spinnerStart = ProcessCpuSeconds(spinner);
  door.ReadFor(stretch);
  window.doorCpu = door.CpuSeconds() - doorStart;
  window.spinnerCpu = ProcessCpuSeconds(spinner) - spinnerStart;
  if (const auto scheduled = door.ScheduledSeconds(); scheduled && scheduledStart) {
    window.doorScheduled = *scheduled - *scheduledStart;
  }
  window.wall = std::chrono::duration<double>(Clock::now() - start).count();
  ::kill(spinner, SIGKILL);
  ::waitpid(spinner, nullptr, 0);
  return window;
}

void Report(const std::string& name, const Window& window, bool ended) {
  if (ended) {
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

void EndDoor(DoorProcess& door) {
  ::kill(door.Pid(), SIGTERM);
  (void)door.Reap();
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
    DoorProcess door(binary, DoorProcess::Call::localLogon);
    if (!door.WaitFor(kNamePrompt)) {
      std::printf("\nlocal logon: the name prompt never came\n");
      return 1;
    }
    const Window prompt = Measure(door, stretch);
    Report("local logon, console pseudo-terminal, at the name prompt", prompt, door.Ended());
    door.Send("SAM SYSOP\r");
    if (door.WaitFor(kCommandBarEnd)) {
      const Window menu = Measure(door, stretch);
      Report("local logon, console pseudo-terminal, at the main menu", menu, door.Ended());
    } else {
      std::printf("\nlocal logon, at the main menu\n  not reached: the door %s before it\n",
                  door.Ended() ? "ended" : "waited elsewhere");
    }
    EndDoor(door);
  }
  {
    DoorProcess door(binary, DoorProcess::Call::remote);
    if (door.WaitFor(kCommandBarEnd)) {
      const Window menu = Measure(door, stretch);
      Report("remote call, pseudo-terminal link, at the main menu", menu, door.Ended());
    } else {
      std::printf("\nremote call, at the main menu\n  not reached: the door %s before it\n",
                  door.Ended() ? "ended" : "waited elsewhere");
    }
    EndDoor(door);
  }
  return 0;
}
