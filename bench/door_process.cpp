// Starting the door on pseudo-terminals, reading its output, and reading /proc.
#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ansi_corpus.h"
#include "support/door_fixture.h"

namespace tallypay::bench {

namespace {

// The door asks for the cursor position with this on a remote call. ReadSome looks for it in the
// output and sends kCursorReport, row 1 and column 1, back as the answer.
constexpr std::string_view kAnsiQuery = "\x1b[6n";
constexpr std::string_view kCursorReport = "\x1b[1;1R";
// Fewer than the 22 lines after which the generator starts a new screen, so no second clear wipes
// the menu.
constexpr int kMenuScreenLines = 21;

// Call it directly after the failing system call, since errno is read here and later calls may
// change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// This is the door's whole environment. Nothing is inherited from the shell, so its settings do
// not sway a measurement.
std::vector<std::string> Environment(DoorProcess::Call call, const std::string& home) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home,
                                          "TERM=xterm-256color", "LANG=C.UTF-8"};
  if (call == DoorProcess::Call::remote) {
    environment.emplace_back("TALLYPAY_LINK=stdio");
    environment.emplace_back("TALLYPAY_CONSOLE=none");
  }
  return environment;
}

// Runs in the child after fork and does not return. The pointer arrays borrow the strings'
// storage, so the arguments must live until execve replaces the process. If execve fails, _exit
// leaves without destructors, which would otherwise delete the parent's scratch directory, and
// without flushing copied stdio buffers.
[[noreturn]] void Exec(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  ::execve(binary.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

// User and system time are added: 1 s 200000 us and 0 s 50000 us give 1.25. Linux counts ru_maxrss
// in kilobytes, so it needs no conversion.
Usage UsageOf(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime),
               static_cast<double>(usage.ru_maxrss)};
}

// Gives an empty string when the file cannot be opened, for instance because the process is gone;
// the callers test for that.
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
  // Lines with their CR LF take at most 250 bytes, so the 21 * 250 bytes asked for need at least
  // 21 lines. The resize therefore cuts and never adds empty lines.
  lines.resize(kMenuScreenLines);
  dir.Write("MAIN.ANS", testing::JoinCrLf(lines));
}

// Pty has no destructor: whoever gets it must close both descriptors. The master is closed on
// exec, so the door does not hold the other end of its own terminal.
Pty OpenPty(bool raw) {
  Pty pty;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  char name[256] = {};
  if (::openpty(&pty.master, &pty.slave, name, nullptr, &size) != 0) Fail("openpty");
  ::fcntl(pty.master, F_SETFD, FD_CLOEXEC);
  pty.slavePath = name;
  if (raw) {
    termios settings{};
    ::tcgetattr(pty.slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(pty.slave, TCSANOW, &settings);
  }
  return pty;
}

// The files and the terminal must be ready before the fork, because the door reads and writes them
// as soon as it runs.
DoorProcess::DoorProcess(const std::string& binary, Call call) : call_(call) {
  WriteDoorFiles(dir_, call == Call::remote);
  // The caller's line comes from the host in raw mode; the console is the door's to set up.
  terminal_ = OpenPty(call == Call::remote);
  const std::vector<std::string> environment = Environment(call, dir_.Path().string());
  std::vector<std::string> arguments = {"door.cfg"};
  if (call == Call::localLogon) arguments.emplace_back("/L");
  const std::string directory = dir_.Path().string();

  // Taken before the fork, so times measured from Started include creating the process and loading
  // the binary.
  started_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    ::setsid();
    // The terminal can become the controlling one because setsid has just made the child a session
    // leader without one. A remote call gets no controlling terminal.
    if (call == Call::localLogon) ::ioctl(terminal_.slave, TIOCSCTTY, 0);
    ::dup2(terminal_.slave, STDIN_FILENO);
    ::dup2(terminal_.slave, STDOUT_FILENO);
    // Error output stays off the terminal, so it cannot mix into output_ and upset a match.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // The path is resolved after the chdir, so a relative one would count from the door directory.
    Exec(binary, arguments, environment);
  }
  ::close(terminal_.slave);
  // With the parent's copy of the slave closed, reading the master fails once the door's own
  // copies are gone, which is how ReadSome notices the end. The -1 marks the descriptor as closed.
  terminal_.slave = -1;
}

// After Reap the system may give the pid to another process, so reaped_ guards the kill. The wait
// leaves no zombie, and the door is gone before dir_ is destroyed.
DoorProcess::~DoorProcess() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (terminal_.master >= 0) ::close(terminal_.master);
}

std::pair<Clock::duration, Usage> DoorProcess::RunToEnd(const std::string& binary,
                                                        const std::vector<std::string>& arguments) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    Exec(binary, arguments, {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"});
  }
  int status = 0;
  // wait4 gives the usage of this child, where getrusage would add up all children waited for so
  // far.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return {Clock::now() - start, UsageOf(usage)};
}

// True means that the door may still write, not that bytes came: a time-out returns true too. Once
// ended_ is set it returns false at once.
bool DoorProcess::ReadSome(Clock::time_point deadline) {
  if (ended_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd ready{terminal_.master, POLLIN, 0};
  // A negative time-out would make poll wait for ever, so a deadline already past becomes 0, a
  // plain look at what is there.
  const int waited = ::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
  if (waited <= 0) return !ended_;
  char buffer[4096];
  const ssize_t n = ::read(terminal_.master, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO: every descriptor of the slave is closed, so the door has gone.
    if (n == 0 || errno != EINTR) ended_ = true;
    return !ended_;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  if (call_ == Call::remote) {
    // A terminal that shows ANSI answers the cursor-position query.
    for (auto at = output_.find(kAnsiQuery, answered_); at != std::string::npos;
         at = output_.find(kAnsiQuery, answered_)) {
      // Moves past the query before answering, so each is answered once. A query split over two
      // reads, ESC[6 and then n, is found when output_ holds both parts.
      answered_ = at + kAnsiQuery.size();
      Send(kCursorReport);
    }
  }
  return true;
}

// Looks through the output already held before it reads, since one read may bring several texts.
// matched_ then moves behind the match, so waiting again for the same text needs a new occurrence.
bool DoorProcess::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (const auto at = output_.find(text, matched_); at != std::string::npos) {
      matched_ = at + text.size();
      return true;
    }
    // Tested after the search, so text from the last read before the deadline or the door's end
    // still counts.
    if (ended_ || Clock::now() >= deadline) return false;
    ReadSome(deadline);
  }
}

// Reading on keeps the terminal's buffer from filling, which would block the door in its writes
// and distort what is measured.
void DoorProcess::ReadFor(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    if (!ReadSome(deadline)) {
      // The door has ended, so ReadSome no longer waits. Sleeping out the rest keeps the duration
      // and avoids a busy loop.
      std::this_thread::sleep_until(deadline);
    }
  }
}

// The terminal may take part of the bytes, so the loop sends the remainder. On an error other than
// the two retried ones the rest is dropped and the caller is not told.
void DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(terminal_.master, bytes.data(), bytes.size());
    if (n <= 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

double DoorProcess::CpuSeconds() const {
  return ProcessCpuSeconds(pid_);
}
std::optional<double> DoorProcess::ScheduledSeconds() const {
  return ProcessScheduledSeconds(pid_);
}

std::optional<double> DoorProcess::PeakResidentKilobytes() const {
  std::istringstream status(ReadProcFile(pid_, "status"));
  std::string line;
  while (std::getline(status, line)) {
    // The 6 skips the label. From "VmHWM: 5120 kB" strtod passes over the blanks, stops at the
    // unit and gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return std::nullopt;
}

// Use the /proc readings before this, because the process entry is gone afterwards.
Usage DoorProcess::Reap(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  rusage usage{};
  for (;;) {
    // WNOHANG returns at once while the door runs, which leaves room to read its output between
    // checks. A blocking wait could hang on a door stuck writing to a full terminal.
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) break;
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    // At most 20 ms a turn, so the end is noticed soon even when nothing is written.
    ReadSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
  }
  reaped_ = true;
  return UsageOf(usage);
}

double ProcessCpuSeconds(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  // The command name in parentheses may hold blanks; the fields after it are plain.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // Skips the parenthesis and the blank after it, so the first field read is the state.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (number == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  // The fields count clock ticks: at 100 a second, 150 user and 50 system ticks make 2 seconds.
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<double> ProcessScheduledSeconds(pid_t pid) {
  const std::string schedstat = ReadProcFile(pid, "schedstat");
  if (schedstat.empty()) return std::nullopt;
  // The first number is the time on the processor in nanoseconds and strtod stops at the blank
  // after it: 2500000 gives 0.0025.
  return std::strtod(schedstat.c_str(), nullptr) / 1e9;
}

void PrintFigure(std::string_view name, double value, std::string_view unit,
                 std::string_view target, bool met) {
  // A string_view need not end in a zero byte, so the length goes along as the precision, which
  // printf takes as an int.
  std::printf("\n%.*s\n", static_cast<int>(name.size()), name.data());
  std::printf("  figure     %12.3f %.*s   target %.*s: %s\n", value, static_cast<int>(unit.size()),
              unit.data(), static_cast<int>(target.size()), target.data(), met ? "met" : "MISSED");
}

void PrintReference(std::string_view name, double value, std::string_view unit) {
  std::printf("  reference  %12.3f %.*s   %.*s\n", value, static_cast<int>(unit.size()),
              unit.data(), static_cast<int>(name.size()), name.data());
}

void PrintRatio(double ratio) {
  // Six decimals, since an idle door against a spinning process gives ratios that three would show
  // as zero.
  std::printf("  ratio      %12.6f\n", ratio);
}

void PrintOutput(std::string_view output) {
  for (const char c : output) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes below
    // 32. As unsigned values they go out unchanged, while ESC prints as \x1b.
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
