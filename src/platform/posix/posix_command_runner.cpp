// Running the account command and waiting for it, at most its time limit.
#include "platform/posix/posix_command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace tallypay {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};
// After SIGTERM a program gets this long to end before SIGKILL.
constexpr std::chrono::milliseconds kGrace{2000};

// The door's environment with the variables set on top (an inherited variable of the same name
// is replaced, never doubled).
std::vector<std::string> EnvironmentWith(const EnvironmentVariables& variables) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(variables.begin(), variables.end(),
                                      [&](const auto& variable) { return variable.first == name; });
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

CommandOutcome Ended(int status) {
  if (WIFEXITED(status)) return {CommandOutcome::Kind::exited, WEXITSTATUS(status)};
  return {CommandOutcome::Kind::signalled, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// The child's status once it has ended, or nothing when it is still running at the deadline.
std::optional<int> WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return 0;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

CommandOutcome PosixCommandRunner::Run(const std::filesystem::path& program,
                                       const EnvironmentVariables& variables,
                                       std::chrono::milliseconds limit) {
  std::vector<std::string> environment = EnvironmentWith(variables);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Under a host the door's standard output is the caller's: the program's never is.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errorFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorFd_, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &originalMask_);
  sigset_t defaults = defaulted_;
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // A host that started the door with SIGCHLD ignored would have the program reaped unseen, and
  // its exit status lost.
  struct sigaction reaping {};
  reaping.sa_handler = SIG_DFL;
  sigemptyset(&reaping.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGCHLD, &reaping, &before);

  pid_t child = -1;
  const int error = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  CommandOutcome outcome{CommandOutcome::Kind::notStarted, error};
  if (error == 0) {
    const auto start = std::chrono::steady_clock::now();
    if (const std::optional<int> status = WaitUntil(child, start + limit)) {
      outcome = Ended(*status);
    } else {
      // The whole group: whatever the program started goes with it.
      ::kill(-child, SIGTERM);
      if (!WaitUntil(child, std::chrono::steady_clock::now() + kGrace)) {
        ::kill(-child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      }
      outcome = {CommandOutcome::Kind::timedOut, 0};
    }
  }
  ::sigaction(SIGCHLD, &before, nullptr);
  return outcome;
}

}  // namespace tallypay
