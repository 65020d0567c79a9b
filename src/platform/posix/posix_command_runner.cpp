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

#include "text/result.h"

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

// Why the wait for a program ended before it did.
enum class Stop { limit, endOfDoor };

// Waits for child until the deadline or until the door is told to end; its status, or why it is
// still running.
Result<int, Stop> WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()>& stopWaiting) {
  constexpr timespec kPoll{0, 10'000'000};
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (stopWaiting()) return Failure{Stop::endOfDoor};
    if (std::chrono::steady_clock::now() >= deadline) return Failure{Stop::limit};
    ::nanosleep(&kPoll, nullptr);
  }
}

// True once child has ended, which leaves it unreaped: while it is, its number (the group's)
// cannot go to another process.
bool Ended(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

// Ends the program's process group: asked to end first (SIGTERM), so that a program in the middle
// of a write may finish it, and a moment later killed with whatever it started.
void EndGroup(pid_t child, bool gently) {
  constexpr auto kGrace = std::chrono::milliseconds(250);
  constexpr timespec kPoll{0, 10'000'000};
  if (gently) {
    ::kill(-child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    while (!Ended(child) && std::chrono::steady_clock::now() < deadline)
      ::nanosleep(&kPoll, nullptr);
  }
  ::kill(-child, SIGKILL);
  int ignored = 0;
  while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
  }
}

// SIGCHLD at its default action while it lives: a host that started the door with SIGCHLD ignored
// would have the kernel reap the program unseen, and its exit status would be lost.
class ChildrenReported {
 public:
  ChildrenReported() {
    struct sigaction reported {};
    reported.sa_handler = SIG_DFL;
    sigemptyset(&reported.sa_mask);
    ::sigaction(SIGCHLD, &reported, &before_);
  }
  ChildrenReported(const ChildrenReported&) = delete;
  ChildrenReported& operator=(const ChildrenReported&) = delete;
  ~ChildrenReported() { ::sigaction(SIGCHLD, &before_, nullptr); }

 private:
  struct sigaction before_ {};
};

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
  const ChildrenReported reported;
  pid_t child = -1;
  const int failed =
      ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv, environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    outcome.error = failed;
    return outcome;
  }
  const Result<int, Stop> status =
      WaitUntil(child, std::chrono::steady_clock::now() + limit, stopWaiting_);
  if (!status) {
    // A hang-up or a termination signal must not wait for the program: the host kills the door
    // soon after, and the door still has its log to write.
    const bool endOfDoor = status.Error() == Stop::endOfDoor;
    EndGroup(child, endOfDoor);
    outcome.kind = endOfDoor ? CommandOutcome::Kind::interrupted : CommandOutcome::Kind::timedOut;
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
