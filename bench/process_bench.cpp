// The door directory, /proc readings, the reference run and the figure lines.
#include "process_bench.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ansi_corpus.h"
#include "support/door_fixture.h"

namespace tallypay::bench {

namespace {

// Lays out a door's input files, samples a running process through /proc, runs a binary to its end
// as a yardstick and prints results in aligned columns. Each reader takes a pid and reads /proc
// afresh, so no state is kept between calls, and it has to be called before the process is reaped,
// when its entry vanishes. A missing entry comes back as empty text, which the readers turn into
// false, zero or no value. RunToEnd takes its usage from wait4 instead, since its child is gone by
// then.
constexpr std::size_t kMenuScreenLines = 21;

// When the file cannot be opened nothing is inserted and the result is an empty string, which the
// callers rely on.
std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

void WriteDoorFiles(const testing::TempDir& dir, bool remote) {
  testing::SfDoorsFields fields;
  if (remote) {
    fields.baudRate = 38400;
    fields.comPort = 1;
  }
  dir.Write("door.cfg",
            "SF\r\n" + dir.Path().string() + "/\r\nHarbor Lights BBS\r\nSam Sysop\r\n0\r\n");
  dir.Write("SFDOORS.DAT", testing::JoinCrLf(testing::SfDoorsLines(fields)));
  dir.Write("TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems(), "BYPASS"));
  // One screen: the first line clears it, and the lines stay short of the pager's 24.
  std::vector<std::string> lines = AnsiArtLines(kMenuScreenLines * 250);
  // The request above is by size, 21 * 250 = 5250 bytes, so the number of lines may differ; this
  // makes it exactly 21, cutting or padding with empty lines.
  lines.resize(kMenuScreenLines);
  dir.Write("MAIN.ANS", testing::JoinCrLf(lines));
}

bool ProcessRunning(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  // Searches from the end because the command name may itself hold a parenthesis: in "42 (a) b) S
  // 1" the last one is at 8, so the state is at 10.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  // A zombie keeps its /proc entry until its parent waits for it, so finding the entry is not
  // enough.
  return state != 'Z' && state != 'X';
}

double ProcessCpuSeconds(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  // The command name in parentheses may hold blanks; the fields after it are plain.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (number == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  // At 100 ticks a second, 150 user and 50 system ticks give 2.0 seconds, in steps of 10 ms.
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<double> ProcessScheduledSeconds(pid_t pid) {
  const std::string schedstat = ReadProcFile(pid, "schedstat");
  if (schedstat.empty()) return std::nullopt;
  // Only the first number is parsed, as strtod stops at the blank after it: 2500000000 gives 2.5.
  return std::strtod(schedstat.c_str(), nullptr) / 1e9;
}

std::optional<double> PeakResidentKilobytes(pid_t pid) {
  std::istringstream status(ReadProcFile(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return std::nullopt;
}

std::optional<long long> ProcessSleeps(pid_t pid) {
  std::istringstream status(ReadProcFile(pid, "status"));
  std::string line;
  constexpr std::string_view kField = "voluntary_ctxt_switches:";
  while (std::getline(status, line)) {
    // The match must be at position 0, since nonvoluntary_ctxt_switches holds the same text from
    // position 3.
    if (line.rfind(kField, 0) == 0) return std::strtoll(line.c_str() + kField.size(), nullptr, 10);
  }
  return std::nullopt;
}

std::pair<Clock::duration, Usage> RunToEnd(const std::string& binary,
                                           const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // These pointers borrow from the caller's strings, which outlive the call.
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Replaces the inherited environment, so the caller's variables cannot sway the run.
  const char* environment[] = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8",
                               nullptr};
  // Taken before the fork, so the time includes creating the process and loading the program.
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // If execve fails, _exit ends the child without flushing stdio buffers copied from the parent.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execve(binary.c_str(), argv.data(), const_cast<char**>(environment));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const Clock::duration took = Clock::now() - start;
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  // Linux gives ru_maxrss in kilobytes, so it needs no scaling.
  return {took, Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime),
                      static_cast<double>(usage.ru_maxrss)}};
}

void PrintFigure(std::string_view name, double value, std::string_view unit,
                 std::string_view target, bool met) {
  std::printf("\n%.*s\n", static_cast<int>(name.size()), name.data());
  std::printf("  figure     %12.3f %.*s   target %.*s: %s\n", value, static_cast<int>(unit.size()),
              unit.data(), static_cast<int>(target.size()), target.data(), met ? "met" : "MISSED");
}

void PrintReference(std::string_view name, double value, std::string_view unit) {
  std::printf("  reference  %12.3f %.*s   %.*s\n", value, static_cast<int>(unit.size()),
              unit.data(), static_cast<int>(name.size()), name.data());
}

void PrintRatio(double ratio) {
  std::printf("  ratio      %12.6f\n", ratio);
}

void PrintOutput(std::string_view output) {
  for (const char c : output) {
    // Where char is signed, 0xC4 would be -60 and count as a control byte; as 196 it is printed
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      std::printf("\\n\n");
    } else if (byte < 32 || byte == 127) {
      std::printf("\\x%02x", byte);
    } else {
      std::putchar(c);
    }
  }
  std::printf("\n");
}

}  // namespace tallypay::bench
