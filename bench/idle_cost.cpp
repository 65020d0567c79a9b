// Idle cost of the real door at a key wait: the CPU time it uses over a stretch of seconds, read
// from /proc/PID/stat, beside a process that spins on one core over the same stretch (what one
// core amounts to on this machine, measured the same way); and how often it wakes up there, read
// from its voluntary context switches over a longer stretch, which takes in a minute's check.
//   tallypay_idle_cost [--seconds N] [--wakeup-seconds N] [BINARY]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "process_bench.h"
#include "support/pty_harness.h"

namespace tallypay::bench {

namespace {

using testing::DoorProcess;
using testing::Peer;

constexpr double kTargetPercent = 0.5;
constexpr double kTargetWakeups = 0.05;

struct Window {
  double wall = 0;
  double doorCpu = 0;
  double spinnerCpu = 0;
  std::optional<double> doorScheduled;
  std::optional<long long> doorSleeps;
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
  const std::optional<long long> sleepsStart = ProcessSleeps(pid);
  const double spinnerStart = ProcessCpuSeconds(spinner);
  (void)terminal.WaitUntil([] { return false; }, stretch);
  window.doorCpu = ProcessCpuSeconds(pid) - doorStart;
  window.spinnerCpu = ProcessCpuSeconds(spinner) - spinnerStart;
  if (const auto scheduled = ProcessScheduledSeconds(pid); scheduled && scheduledStart) {
    window.doorScheduled = *scheduled - *scheduledStart;
  }
  if (const auto sleeps = ProcessSleeps(pid); sleeps && sleepsStart) {
    window.doorSleeps = *sleeps - *sleepsStart;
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
  if (window.doorSleeps) {
    std::printf("  wake-ups   %12lld in %.1f s (voluntary context switches)\n", *window.doorSleeps,
                window.wall);
  }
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

// A door brought to the main menu's key wait, and the terminal it is watched on.
struct AtMenu {
  std::string name;
  std::unique_ptr<DoorProcess> door;
  Peer* terminal = nullptr;
  bool reached = false;
};

AtMenu LocalLogonAtMenu(const std::string& binary) {
  AtMenu at{"local logon, console pseudo-terminal", std::make_unique<DoorProcess>(binary)};
  WriteDoorFiles(at.door->Dir(), false);
  at.terminal = &at.door->UseConsolePty();
  at.door->Start({"door.cfg", "/L"});
  at.reached = at.terminal->WaitFor(kNamePrompt) && at.terminal->Send("SAM SYSOP\r") &&
               at.terminal->WaitFor(kCommandBarEnd);
  return at;
}

AtMenu RemoteCallAtMenu(const std::string& binary) {
  AtMenu at{"remote call, pseudo-terminal link", std::make_unique<DoorProcess>(binary)};
  WriteDoorFiles(at.door->Dir(), true);
  at.terminal = &at.door->UsePtyLink();
  at.door->Start({"door.cfg"});
  at.reached = at.terminal->WaitFor(kAnsiQuery) && at.terminal->Send(kCursorReport) &&
               at.terminal->WaitFor(kCommandBarEnd);
  return at;
}

// Both doors wait at their main menus over the same stretch; each one's wake-ups per second.
void MeasureWakeups(std::vector<AtMenu>& doors, std::chrono::seconds stretch) {
  std::vector<std::optional<long long>> before;
  for (const AtMenu& at : doors) before.push_back(ProcessSleeps(at.door->Pid()));
  const Clock::time_point start = Clock::now();
  // The first terminal is read as the door writes; the other door writes nothing at its wait
  // but the local status line, which its terminal holds until it is read afterwards.
  (void)doors.front().terminal->WaitUntil([] { return false; }, stretch);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const AtMenu& at = doors[i];
    const std::string name = at.name + ", wake-ups per second at the main menu's key wait";
    const std::optional<long long> after = ProcessSleeps(at.door->Pid());
    if (!ProcessRunning(at.door->Pid()) || !after || !before[i]) {
      std::printf("\n%s\n  not measured: the door ended during the wait\n", name.c_str());
      continue;
    }
    const long long sleeps = *after - *before[i];
    const double perSecond = static_cast<double>(sleeps) / wall;
    PrintFigure(name, perSecond, "/s", "below 0.05", perSecond < kTargetWakeups);
    std::printf("  door       %12lld wake-ups in %.1f s (voluntary context switches)\n", sleeps,
                wall);
    PrintReference("a wait that wakes every second, over the same stretch", wall, "wake-ups");
    PrintRatio(static_cast<double>(sleeps) / wall);
  }
}

}  // namespace

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  using namespace tallypay::bench;
  std::string binary = TALLYPAY_BINARY;
  auto stretch = std::chrono::seconds(10);
  // Past the first minute's check of a key wait (61 s), so that it is counted.
  auto wakeupStretch = std::chrono::seconds(65);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      stretch = std::chrono::seconds(std::atoi(argv[++i]));
    } else if (argument == "--wakeup-seconds" && i + 1 < argc) {
      wakeupStretch = std::chrono::seconds(std::atoi(argv[++i]));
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
  {
    std::printf("\nwake-ups at a key wait over %lld s, both doors at once\n",
                static_cast<long long>(wakeupStretch.count()));
    std::vector<AtMenu> doors;
    doors.push_back(RemoteCallAtMenu(binary));
    doors.push_back(LocalLogonAtMenu(binary));
    bool reached = true;
    for (const AtMenu& at : doors) {
      if (!at.reached) {
        NotReached(at.name + ", at the main menu", *at.terminal);
        reached = false;
      }
    }
    if (reached) MeasureWakeups(doors, wakeupStretch);
    for (AtMenu& at : doors) End(*at.door);
  }
  return 0;
}
