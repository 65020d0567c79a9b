// Start-up time and memory of the real door: from the start of the process to the main menu's
// command bar on the console of a local logon (the name typed as soon as it is asked for), and
// the peak resident set (VmHWM) then; beside the same binary run with --version, which loads the
// same program and libraries and does nothing else.
//   tallypay_start_up [--runs N] [--trace] [BINARY]   (--trace: the first run's console output)
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door_process.h"

namespace tallypay::bench {

namespace {

constexpr double kTargetMilliseconds = 20;
constexpr double kTargetMegabytes = 10;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  using namespace tallypay::bench;
  std::string binary = TALLYPAY_BINARY;
  int runs = 20;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--trace") {
      trace = true;
    } else if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      binary = argument;
    }
  }
  std::printf("start-up of %s, median of %d runs\n", binary.c_str(), runs);

  std::vector<double> times, memory, referenceTimes, referenceMemory;
  int reached = 0;
  for (int run = 0; run < runs; ++run) {
    DoorProcess door(binary, DoorProcess::Call::localLogon);
    if (!door.WaitFor(kNamePrompt)) {
      std::printf("local logon: the name prompt never came\n");
      return 1;
    }
    door.Send("SAM SYSOP\r");
    if (door.WaitFor(kCommandBarEnd)) {
      ++reached;
      times.push_back(Milliseconds(Clock::now() - door.Started()));
      memory.push_back(door.PeakResidentKilobytes().value_or(0));
      ::kill(door.Pid(), SIGTERM);
      (void)door.Reap();
    } else {
      // No main menu in this build: the start-up runs to its end instead.
      const Usage usage = door.Reap();
      times.push_back(Milliseconds(Clock::now() - door.Started()));
      memory.push_back(usage.maxResidentKilobytes);
    }
    if (trace && run == 0) PrintOutput(door.Output());
    const auto [time, usage] = DoorProcess::RunToEnd(binary, {"--version"});
    referenceTimes.push_back(Milliseconds(time));
    referenceMemory.push_back(usage.maxResidentKilobytes);
  }

  const std::string endpoint = reached == runs ? "to the main menu's command bar"
                               : reached == 0  ? "to the end of start-up (no main menu reached)"
                                               : "mixed: the main menu was reached in some runs";
  const double time = Median(times);
  const double referenceTime = Median(referenceTimes);
  PrintFigure("local logon, start " + endpoint + ", ms", time, "ms",
              "below " + std::to_string(static_cast<int>(kTargetMilliseconds)),
              time < kTargetMilliseconds);
  PrintReference("the same binary with --version, start to end", referenceTime, "ms");
  PrintRatio(referenceTime > 0 ? time / referenceTime : 0);

  const double megabytes = Median(memory) / 1024;
  const double referenceMegabytes = Median(referenceMemory) / 1024;
  PrintFigure("local logon, peak resident memory (VmHWM) " + endpoint, megabytes, "MiB",
              "below " + std::to_string(static_cast<int>(kTargetMegabytes)),
              megabytes < kTargetMegabytes);
  PrintReference("the same binary with --version (maximum resident set)", referenceMegabytes,
                 "MiB");
  PrintRatio(referenceMegabytes > 0 ? megabytes / referenceMegabytes : 0);
  return 0;
}
