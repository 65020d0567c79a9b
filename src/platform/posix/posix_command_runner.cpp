// Running a program of the sysop's and waiting for it within its time limit.
#include "platform/posix/posix_command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// The attributes every program of the sysop's is started with: a process group of its own, the
// signal mask the door started with, and whatever the door ignores or catches back at its default,
// as a program normally gets it.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(const sigset_t& originalMask) {
    posix_spawnattr_init(&attributes_);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setsigmask(&attributes_, &originalMask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal :
         {SIGPIPE, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  [[nodiscard]] const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

// One of the program's output streams as the door reads it: the pipe's end, and what is kept.
struct OutputStream {
  int fd = -1;
  std::string kept;
  bool cut = false;

  // Takes what the pipe holds now; false once the program's side is closed (or reading fails).
  bool Take(std::size_t limit) {
    std::array<char, 4096> piece;
    for (;;) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got > 0) {
        const std::size_t room = limit - std::min(limit, kept.size());
        const auto size = static_cast<std::size_t>(got);
        kept.append(piece.data(), std::min(room, size));
        // What does not fit is read all the same, so that the program never blocks on a full
        // pipe.
        cut = cut || size > room;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      return false;
    }
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A pipe whose ends close on exec, the door's end not blocking; nothing when one cannot be made.
std::optional<std::array<int, 2>> OutputPipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return ends;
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
  const SpawnAttributes attributes(originalMask_);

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
      ::posix_spawn(&child, path.c_str(), &actions, attributes.Get(), argv, environment.data());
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

CommandCapture PosixCommandRunner::RunCapturing(const CommandRequest& request) {
  CommandCapture capture;
  const std::optional<std::array<int, 2>> outputPipe = OutputPipe();
  const std::optional<std::array<int, 2>> errorPipe = outputPipe ? OutputPipe() : std::nullopt;
  if (!errorPipe) {
    capture.outcome.error = errno;
    if (outputPipe) {
      ::close((*outputPipe)[0]);
      ::close((*outputPipe)[1]);
    }
    return capture;
  }
  OutputStream output{.fd = (*outputPipe)[0], .kept = {}, .cut = false};
  OutputStream errors{.fd = (*errorPipe)[0], .kept = {}, .cut = false};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, (*outputPipe)[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, (*errorPipe)[1], STDERR_FILENO);
  if (!request.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  }
  const SpawnAttributes attributes(originalMask_);

  const std::string path = request.program.string();
  std::vector<std::string> words{path};
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = Environment(request.variables);
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);

  const ChildrenReported reported;
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, path.c_str(), &actions, attributes.Get(), argv.data(),
                                   environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close((*outputPipe)[1]);
  ::close((*errorPipe)[1]);
  if (failed != 0) {
    output.Close();
    errors.Close();
    capture.outcome.error = failed;
    return capture;
  }

  // Reads both streams as they come until the program has ended, or its time is up.
  const auto deadline = std::chrono::steady_clock::now() + request.limit;
  std::optional<int> status;
  for (;;) {
    int waited = 0;
    const pid_t done = ::waitpid(child, &waited, WNOHANG);
    if (done == child) status = waited;
    if (done < 0 && errno != EINTR) status = 0;
    // Once it has ended, what it left in the pipes is all there is: a child it left running
    // with the pipes open is not waited for.
    for (OutputStream* stream : {&output, &errors}) {
      if (stream->fd >= 0 && !stream->Take(request.outputLimit)) stream->Close();
    }
    if (status) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // The pipes wake the wait when something comes or they close; the program's end alone does
    // not, so it is looked for every few milliseconds as well.
    std::array<pollfd, 2> watched{};
    nfds_t count = 0;
    for (const OutputStream* stream : {&output, &errors}) {
      if (stream->fd >= 0) watched[count++] = pollfd{stream->fd, POLLIN, 0};
    }
    const int pause = count == 0 ? 10 : 50;
    ::poll(watched.data(), count, static_cast<int>(std::min<long long>(left.count(), pause)));
  }
  output.Close();
  errors.Close();
  if (!status) {
    ::kill(-child, SIGKILL);
    int ignored = 0;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
    capture.outcome.kind = CommandOutcome::Kind::timedOut;
  } else if (WIFSIGNALED(*status)) {
    capture.outcome.kind = CommandOutcome::Kind::signalled;
    capture.outcome.code = WTERMSIG(*status);
  } else {
    capture.outcome.kind = CommandOutcome::Kind::exited;
    capture.outcome.code = WEXITSTATUS(*status);
  }
  capture.output = std::move(output.kept);
  capture.errors = std::move(errors.kept);
  capture.outputCut = output.cut;
  return capture;
}

}  // namespace tallypay
