// Running a program of the sysop's and waiting for it within its time limit.
#include "platform/posix/posix_command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tallypay {

namespace {

// The door's environment with the variables added, a variable of the same name replaced.
std::vector<std::string> Environment(const CommandVariables& variables) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [variable, value] : variables) replaced = replaced || name == variable;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [variable, value] : variables) entries.push_back(variable + "=" + value);
  return entries;
}

// Waits for child until the deadline; its status, or nothing when it is still running.
std::optional<int> WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline) {
  constexpr timespec kPoll{0, 10'000'000};
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::nanosleep(&kPoll, nullptr);
  }
}

}  // namespace

CommandOutcome PosixCommandRunner::Run(const std::filesystem::path& program,
                                       const CommandVariables& variables,
                                       std::chrono::milliseconds limit) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Never the caller's link: under a host the door's standard streams are often the caller's.
  if (outputFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd_, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &originalMask_);
  // Whatever the door ignores or catches, the program gets as a program normally would.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal :
       {SIGPIPE, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ, SIGCHLD}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::string path = program.string();
  std::vector<std::string> entries = Environment(variables);
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

  CommandOutcome outcome;
  pid_t child = -1;
  const int failed =
      ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv, environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    outcome.error = failed;
    return outcome;
  }
  const std::optional<int> status = WaitUntil(child, std::chrono::steady_clock::now() + limit);
  if (!status) {
    ::kill(-child, SIGKILL);
    int ignored = 0;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
    outcome.kind = CommandOutcome::Kind::timedOut;
  } else if (WIFSIGNALED(*status)) {
    outcome.kind = CommandOutcome::Kind::signalled;
    outcome.code = WTERMSIG(*status);
  } else {
    outcome.kind = CommandOutcome::Kind::exited;
    outcome.code = WEXITSTATUS(*status);
  }
  return outcome;
}

}  // namespace tallypay
