// Start-up time and memory of the real door: from the start of the process to the main menu's
// command bar on the console of a local logon (the name typed as soon as it is asked for), and
// the peak resident set (VmHWM) then; beside the same binary run with --version, which loads the
// same program and libraries and does nothing else; and the peak once a screen file of 32 MiB has
// been shown.
//   tallypay_start_up [--runs N] [--trace] [BINARY]   (--trace: the first run's console output)
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ansi_corpus.h"
#include "process_bench.h"
#include "support/pty_harness.h"

namespace tallypay::bench {

namespace {

constexpr double kTargetMilliseconds = 20;
constexpr double kTargetMegabytes = 10;
// A screen file far bigger than anything the door should hold in memory at once.
constexpr std::size_t kBigScreenBytes = std::size_t{32} << 20;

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
  using tallypay::testing::DoorProcess;
  using tallypay::testing::Peer;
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
  for (int run = 0; run < runs; ++run) {
    DoorProcess door(binary);
    WriteDoorFiles(door.Dir(), false);
    Peer& console = door.UseConsolePty();
    const Clock::time_point start = Clock::now();
    door.Start({"door.cfg", "/L"});
    const bool reached = console.WaitFor(kNamePrompt) && console.Send("SAM SYSOP\r") &&
                         console.WaitFor(kCommandBarEnd);
    const Clock::time_point end = Clock::now();
    if (trace && run == 0) PrintOutput(console.Received());
    if (!reached) {
      std::printf("\nthe main menu's command bar never came; the console showed:\n");
      PrintOutput(console.Received());
      return 1;
    }
    times.push_back(Milliseconds(end - start));
    memory.push_back(PeakResidentKilobytes(door.Pid()).value_or(0));
    door.Signal(SIGTERM);
    (void)door.WaitExit();

    const auto [time, usage] = RunToEnd(binary, {"--version"});
    referenceTimes.push_back(Milliseconds(time));
    referenceMemory.push_back(usage.maxResidentKilobytes);
  }

  // The same logon with a MAIN.ANS of kBigScreenBytes, shown to its end (N at the pager).
  std::vector<double> bigMemory;
  const std::string bigScreen = AnsiArtText(kBigScreenBytes);
  for (int run = 0; run < std::min(runs, 3); ++run) {
    DoorProcess door(binary);
    WriteDoorFiles(door.Dir(), false);
    door.Dir().Write("MAIN.ANS", bigScreen);
    Peer& console = door.UseConsolePty();
    door.Start({"door.cfg", "/L"});
    const bool reached = console.WaitFor(kNamePrompt) && console.Send("SAM SYSOP\r") &&
                         console.WaitFor("<N>onstop") && console.Send("N") &&
                         console.WaitFor(kCommandBarEnd, std::chrono::minutes(5));
    if (!reached) {
      std::printf("\nwith the big MAIN.ANS the main menu's command bar never came\n");
      return 1;
    }
    bigMemory.push_back(PeakResidentKilobytes(door.Pid()).value_or(0));
    door.Signal(SIGTERM);
    (void)door.WaitExit();
  }

  const double time = Median(times);
  const double referenceTime = Median(referenceTimes);
  PrintFigure("local logon, start to the main menu's command bar", time, "ms",
              "below " + std::to_string(static_cast<int>(kTargetMilliseconds)),
              time < kTargetMilliseconds);
  PrintReference("the same binary with --version, start to end", referenceTime, "ms");
  PrintRatio(referenceTime > 0 ? time / referenceTime : 0);

  const double megabytes = Median(memory) / 1024;
  const double referenceMegabytes = Median(referenceMemory) / 1024;
  PrintFigure("local logon, peak resident memory (VmHWM) at the main menu's command bar", megabytes,
              "MiB", "below " + std::to_string(static_cast<int>(kTargetMegabytes)),
              megabytes < kTargetMegabytes);
  PrintReference("the same binary with --version (maximum resident set)", referenceMegabytes,
                 "MiB");
  PrintRatio(referenceMegabytes > 0 ? megabytes / referenceMegabytes : 0);

  const double bigMegabytes = Median(bigMemory) / 1024;
  PrintFigure(
      "local logon, peak resident memory (VmHWM) at the command bar after a 32 MiB "
      "MAIN.ANS shown to its end",
      bigMegabytes, "MiB", "below " + std::to_string(static_cast<int>(kTargetMegabytes)),
      bigMegabytes < kTargetMegabytes);
  PrintReference("the same logon with a one-screen MAIN.ANS", megabytes, "MiB");
  PrintRatio(megabytes > 0 ? bigMegabytes / megabytes : 0);
  return 0;
}
