// Builds the real platform and runs the door.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run_door.h"
#include "platform/posix/curses_console.h"
#include "platform/posix/headless_console.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_links.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_waiter.h"

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

constexpr const char* kUsage =
    "usage: tallypay CONFIG [/L | IRQ]\n"
    "  CONFIG  the five-line door configuration file\n"
    "  /L      a local logon at the sysop's console\n"
    "  IRQ     a nonstandard interrupt line 0-15 (accepted for old configurations)\n"
    "environment:\n"
    "  TALLYPAY_LINK     the caller's link: a terminal device, stdio, fd:N or tcp:HOST:PORT,\n"
    "                    with ,telnet for a raw telnet connection\n"
    "  TALLYPAY_CONSOLE  the sysop's console: a terminal device, or none\n"
    "  TALLYPAY_MODUSER  1: also write MODUSER.DAT for hosts that ignore SFDOORS.DAT\n";

// The sysop's console: TALLYPAY_CONSOLE, else the standard streams when they are a terminal and
// not the caller's link, else none.
tallypay::Result<std::unique_ptr<tallypay::Console>> MakeConsole(
    const std::optional<std::string>& link) {
  using tallypay::Failure;
  const std::optional<std::string> chosen = Environment("TALLYPAY_CONSOLE");
  if (chosen && *chosen == "none") return std::make_unique<tallypay::HeadlessConsole>();
  if (chosen) {
    const int fd = ::open(chosen->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || !::isatty(fd)) {
      if (fd >= 0) ::close(fd);
      return Failure{"TALLYPAY_CONSOLE names no terminal: " + *chosen};
    }
    auto console = tallypay::CursesConsole::Open(fd, fd, true);
    if (!console) return console.AsFailure();
    return std::move(*console);
  }
  if (!tallypay::LinkUsesStandardStreams(link) && ::isatty(STDIN_FILENO) &&
      ::isatty(STDOUT_FILENO)) {
    if (auto console = tallypay::CursesConsole::Open(STDIN_FILENO, STDOUT_FILENO, false)) {
      return std::move(*console);
    }
  }
  return std::make_unique<tallypay::HeadlessConsole>();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--version") {
    std::printf("tallypay %s\n", TALLYPAY_VERSION);
    return 0;
  }

  tallypay::PosixWaiter waiter;
  tallypay::PosixClock clock;
  const std::optional<std::string> link = Environment("TALLYPAY_LINK");
  tallypay::Result<std::unique_ptr<tallypay::Console>> made = MakeConsole(link);
  if (!made) {
    std::fprintf(stderr, "tallypay: %s\n", made.Error().c_str());
    return 0;
  }
  std::unique_ptr<tallypay::Console> console = std::move(*made);
  const int consoleFd = console->PollFd();
  std::unique_ptr<tallypay::LinkOpener> links = tallypay::MakeLinkOpener(link, consoleFd);
  tallypay::PosixShell shell(consoleFd, waiter.OriginalMask());
  tallypay::PosixFiles files([&waiter] { return waiter.TerminationRequested(); });
  std::error_code ignored;
  tallypay::Platform platform{
      clock, *console, waiter, shell, *links, files, std::filesystem::current_path(ignored)};
  platform.options.writeModUser = Environment("TALLYPAY_MODUSER") == "1";
  const int code = tallypay::RunDoor(platform, std::move(arguments));
  console->Close();
  return code;
}
