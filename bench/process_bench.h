// What the idle and start-up benchmarks of the real binary share: a door directory with a main
// menu screen, readings of a running process from /proc, a reference run to its end, and the
// figure lines in the form of the Google Benchmark summary.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tallypay::bench {

using Clock = std::chrono::steady_clock;

// The last piece of the main menu's command bar, and the local logon's question.
inline constexpr std::string_view kCommandBarEnd = "Extended Discriptions";
inline constexpr std::string_view kNamePrompt = "Please enter your name";
// The ANSI probe of a remote call, and a terminal's answer to it.
inline constexpr std::string_view kAnsiQuery = "\x1b[6n";
inline constexpr std::string_view kCursorReport = "\x1b[1;1R";

// door.cfg, SFDOORS.DAT for a local logon or a remote call at 38400 on COM1, TALLYPAY.DAT that
// skips the intro, and MAIN.ANS, one screen of ANSI art.
void WriteDoorFiles(const testing::TempDir& dir, bool remote);

// False once the process has ended (a zombie not yet reaped included).
[[nodiscard]] bool ProcessRunning(pid_t pid);
// CPU seconds used so far (user + system, /proc/PID/stat, in clock ticks).
[[nodiscard]] double ProcessCpuSeconds(pid_t pid);
// Time on the processor so far, in nanoseconds' resolution (/proc/PID/schedstat).
[[nodiscard]] std::optional<double> ProcessScheduledSeconds(pid_t pid);
// The peak resident set so far in kilobytes (VmHWM of /proc/PID/status).
[[nodiscard]] std::optional<double> PeakResidentKilobytes(pid_t pid);
// How often the process has gone to sleep of its own accord so far (voluntary_ctxt_switches of
// /proc/PID/status). A door at a wait sleeps only in its poll, so each one is a wake-up of it.
[[nodiscard]] std::optional<long long> ProcessSleeps(pid_t pid);

struct Usage {
  double cpuSeconds = 0;
  double maxResidentKilobytes = 0;
};
// Runs the binary with the arguments, its streams on /dev/null, to its end: the time from the
// start to the end, and its usage.
[[nodiscard]] std::pair<Clock::duration, Usage> RunToEnd(const std::string& binary,
                                                         const std::vector<std::string>& arguments);

void PrintFigure(std::string_view name, double value, std::string_view unit,
                 std::string_view target, bool met);
void PrintReference(std::string_view name, double value, std::string_view unit);
void PrintRatio(double ratio);
// Terminal output with its control bytes made visible, for looking into a run.
void PrintOutput(std::string_view output);

}  // namespace tallypay::bench
