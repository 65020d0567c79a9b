// Builds the real platform and runs the door.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/door_settings.h"
#include "app/run_door.h"
#include "check/make_screens.h"
#include "check/setup_check.h"
#include "platform/posix/curses_console.h"
#include "platform/posix/headless_console.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_command_runner.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_links.h"
#include "platform/posix/posix_random.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_waiter.h"
#include "platform/posix/process_guard.h"
#include "text/text.h"

namespace {

// The environment the door was started with, read once.
tallypay::Environment CurrentEnvironment() {
  tallypay::Environment environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

struct ConsoleChoice {
  std::unique_ptr<tallypay::Console> console;
  std::string failure;  // why the chosen console could not be opened (then console is headless)
};

// The sysop's console. Under a host the standard streams are the caller's, so they are the
// console only when TALLYPAY_CONSOLE says "tty" or in a local logon, where the sysop runs the door
// at their own terminal; otherwise the console is the terminal TALLYPAY_CONSOLE names, or none.
// reportFd: where the console's messages go; refusedReportFd: where they go once the console
// chosen is refused (here, or later for being the caller's terminal), which leaves it open
// whether the standard streams are the sysop's.
ConsoleChoice MakeConsole(const std::optional<std::string>& chosen, bool localLogon, int reportFd,
                          int refusedReportFd) {
  ConsoleChoice choice;
  auto headless = [&](std::string failure) {
    choice.console =
        std::make_unique<tallypay::HeadlessConsole>(failure.empty() ? reportFd : refusedReportFd);
    choice.failure = std::move(failure);
    return std::move(choice);
  };
  if (chosen && *chosen == "none") return headless("");
  if ((chosen && *chosen == "tty") || (!chosen && localLogon)) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
      // A local logon without a terminal is refused by the door itself, with its own message.
      return headless(chosen ? "ERROR: TALLYPAY_CONSOLE is tty, but stdin and stdout are no "
                               "terminal!"
                             : "");
    }
    auto console = tallypay::CursesConsole::Open(STDIN_FILENO, STDOUT_FILENO, false, reportFd,
                                                 refusedReportFd);
    if (!console) return headless("ERROR: The sysop's console: " + console.Error() + "!");
    choice.console = std::move(*console);
    return choice;
  }
  if (!chosen) return headless("");
  const int fd = ::open(chosen->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || !::isatty(fd)) {
    if (fd >= 0) ::close(fd);
    return headless("ERROR: TALLYPAY_CONSOLE names no terminal: " + *chosen + "!");
  }
  auto console = tallypay::CursesConsole::Open(fd, fd, true, reportFd, refusedReportFd);
  if (!console) {
    return headless("ERROR: The sysop's console " + *chosen + ": " + console.Error() + "!");
  }
  choice.console = std::move(*console);
  return choice;
}

int CheckSetup(const tallypay::DoorSettings& settings, const std::string& config) {
  tallypay::PosixFiles files;
  std::error_code ignored;
  const tallypay::Findings findings =
      tallypay::RunSetupCheck({.files = files,
                               .workDir = std::filesystem::current_path(ignored),
                               .configParameter = config,
                               .settings = settings,
                               .standardInputIsTerminal = ::isatty(STDIN_FILENO) == 1});
  const int code = tallypay::ReportSetupCheck(findings, std::cout);
  std::cout.flush();
  return code;
}

int UsageError(std::string_view message) {
  std::fprintf(stderr, "tallypay: %.*s\n%s", static_cast<int>(message.size()), message.data(),
               tallypay::UsageSummary());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a caller's ^C on a line-buffered link may arrive in the first instant.
  const sigset_t defaulted = tallypay::GuardProcess();
  std::setlocale(LC_ALL, "");
  // The screen maker has options of its own.
  if (argc >= 2 && std::string_view(argv[1]) == "--make-screens") {
    tallypay::PosixFiles files;
    std::error_code ignored;
    return tallypay::MakeScreens({files, std::filesystem::current_path(ignored),
                                  std::vector<std::string>(argv + 2, argv + argc),
                                  tallypay::ReadDoorSettings(CurrentEnvironment()).orders},
                                 std::cout, std::cerr);
  }
  const tallypay::Result<tallypay::CommandLine> parsed =
      tallypay::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) return UsageError(parsed.Error());
  const tallypay::CommandLine& line = *parsed;
  if (line.verb == tallypay::CommandLine::Verb::help) {
    std::fputs(tallypay::UsageText(), stdout);
    return 0;
  }
  if (line.verb == tallypay::CommandLine::Verb::version) {
    std::printf("tallypay %s\n", TALLYPAY_VERSION);
    return 0;
  }
  // The door's directory is the working directory from here on, for the door and for the
  // programs it starts alike.
  if (line.doorDirectory) {
    std::error_code failed;
    std::filesystem::current_path(*line.doorDirectory, failed);
    if (failed) return UsageError("--door-dir " + *line.doorDirectory + ": " + failed.message());
  }
  tallypay::DoorSettings settings = tallypay::ReadDoorSettings(CurrentEnvironment());
  settings.kit.dropDirectory = line.dropDirectory;
  if (line.verb == tallypay::CommandLine::Verb::check) {
    return CheckSetup(settings, line.parameters.front());
  }
  const std::vector<std::string>& arguments = line.parameters;

  tallypay::PosixWaiter waiter;
  tallypay::PosixClock clock;
  const std::optional<std::string>& link = settings.link;
  const bool localLogon = arguments.size() >= 2 && tallypay::UpperCase(arguments[1]) == "/L";
  const std::optional<std::string>& consoleSetting = settings.console;
  // stderr is left alone when the caller could see it: under a host it is often the caller's
  // own terminal, and a start-up message would show the caller the host's paths.
  const bool standardStreamsAreSysops = localLogon || (consoleSetting && *consoleSetting == "tty");
  const int reportFd =
      tallypay::MayReachCaller(STDERR_FILENO, link, !standardStreamsAreSysops) ? -1 : STDERR_FILENO;
  const int refusedReportFd =
      tallypay::MayReachCaller(STDERR_FILENO, link, true) ? -1 : STDERR_FILENO;
  ConsoleChoice choice = MakeConsole(consoleSetting, localLogon, reportFd, refusedReportFd);
  std::unique_ptr<tallypay::Console> console = std::move(choice.console);
  const int consoleFd = console->PollFd();
  std::unique_ptr<tallypay::LinkOpener> links = tallypay::MakeLinkOpener(link, console.get());
  tallypay::PosixShell shell(consoleFd, waiter.OriginalMask(), defaulted);
  tallypay::PosixCommandRunner commands(reportFd, waiter.OriginalMask(),
                                        [&waiter] { return waiter.TerminationRequested(); });
  tallypay::PosixFiles files([&waiter] { return waiter.TerminationRequested(); });
  std::error_code ignored;
  tallypay::PosixRandom random;
  tallypay::Platform platform{clock,    *console, waiter,
                              shell,    *links,   files,
                              commands, random,   std::filesystem::current_path(ignored)};
  platform.setupFailure = std::move(choice.failure);
  const int code = tallypay::RunDoor(platform, settings, arguments);
  console->Close();
  return code;
}
