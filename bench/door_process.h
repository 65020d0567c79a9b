// The real door binary for the process benchmarks: a scratch door directory with a main menu
// screen, the sysop's console or the caller on a pseudo-terminal, output read as it comes, and
// readings of the running process from /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tallypay::bench {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded two-core machine; a normal run never waits this long.
inline constexpr std::chrono::seconds kGenerousWait{30};

// The last piece of the main menu's command bar.
inline constexpr std::string_view kCommandBarEnd = "Extended Discriptions";
inline constexpr std::string_view kNamePrompt = "Please enter your name";

// A door directory: door.cfg, SFDOORS.DAT for a local logon or a remote call at 38400 on COM1,
// TALLYPAY.DAT that skips the intro, and MAIN.ANS, a screen of ANSI art.
void WriteDoorFiles(const testing::TempDir& dir, bool remote);

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slavePath;
};
// An 80x25 pseudo-terminal; the slave in raw mode when raw is set.
[[nodiscard]] Pty OpenPty(bool raw);

struct Usage {
  double cpuSeconds = 0;  // user + system time
  double maxResidentKilobytes = 0;
};

class DoorProcess {
 public:
  enum class Call { localLogon, remote };
  // The door binary, started at once in a fresh door directory: a local logon (/L) with its
  // console on a pseudo-terminal, or a remote call with the caller's link on one (the standard
  // streams, TALLYPAY_LINK=stdio) and no console.
  DoorProcess(const std::string& binary, Call call);
  // Runs the binary with the arguments in the current directory, its streams on /dev/null, and
  // waits for it to end: the time from the start to the end, and its usage.
  static std::pair<Clock::duration, Usage> RunToEnd(const std::string& binary,
                                                    const std::vector<std::string>& arguments);
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  // Kills the door if it still runs.
  ~DoorProcess();

  [[nodiscard]] pid_t Pid() const { return pid_; }
  [[nodiscard]] Clock::time_point Started() const { return started_; }
  // Reads the terminal until text has come after the last match, the door ends or the time-out
  // passes; answers the ANSI query of a remote call as a terminal would.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = kGenerousWait);
  // Keeps reading what the door writes, without looking for anything, for the duration.
  void ReadFor(std::chrono::milliseconds duration);
  void Send(std::string_view bytes);
  [[nodiscard]] bool Ended() const { return ended_; }
  [[nodiscard]] const std::string& Output() const { return output_; }

  // CPU seconds used so far (user + system, from /proc/PID/stat).
  [[nodiscard]] double CpuSeconds() const;
  // Time on the processor so far in seconds, in nanoseconds' resolution (/proc/PID/schedstat).
  [[nodiscard]] std::optional<double> ScheduledSeconds() const;
  // The peak resident set so far, in kilobytes (VmHWM of /proc/PID/status).
  [[nodiscard]] std::optional<double> PeakResidentKilobytes() const;
  // Waits for the end (killing the door after the time-out) and returns its usage.
  Usage Reap(std::chrono::milliseconds timeout = kGenerousWait);

 private:
  // One read of whatever has arrived, waiting at most until the deadline; false at the end.
  bool ReadSome(Clock::time_point deadline);

  testing::TempDir dir_;
  Pty terminal_;
  Call call_;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::string output_;
  std::size_t matched_ = 0;
  std::size_t answered_ = 0;
  bool ended_ = false;
  bool reaped_ = false;
};

// CPU seconds used by any process so far, from /proc/PID/stat.
[[nodiscard]] double ProcessCpuSeconds(pid_t pid);
[[nodiscard]] std::optional<double> ProcessScheduledSeconds(pid_t pid);

// The figure lines the process benchmarks print, in the form of the Google Benchmark summary.
void PrintFigure(std::string_view name, double value, std::string_view unit,
                 std::string_view target, bool met);
void PrintReference(std::string_view name, double value, std::string_view unit);
void PrintRatio(double ratio);
// Terminal output with its control bytes made visible, for looking into a run.
void PrintOutput(std::string_view output);

}  // namespace tallypay::bench
