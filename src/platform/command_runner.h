// Running a program the sysop named and waiting for it a bounded time: the account command.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tallypay {

struct CommandOutcome {
  enum class Kind {
    exited,      // value: the exit status
    signalled,   // value: the signal that ended it
    timedOut,    // ended by the door after the time limit
    notStarted,  // value: the error number (not there, not executable)
  };
  Kind kind = Kind::exited;
  int value = 0;
  [[nodiscard]] bool Succeeded() const { return kind == Kind::exited && value == 0; }
};

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs program (a path, relative to the door's directory or absolute; no search, no shell)
  // with no arguments, the null device as its input and nothing of the caller's link, in the
  // door's environment with variables set on top. A program still running after limit is ended.
  virtual CommandOutcome Run(const std::filesystem::path& program,
                             const EnvironmentVariables& variables,
                             std::chrono::milliseconds limit) = 0;
};

// "exit status 3", "killed by signal 9", "still running after 30 s", "not started: ...".
[[nodiscard]] std::string DescribeOutcome(const CommandOutcome& outcome,
                                          std::chrono::milliseconds limit);

}  // namespace tallypay
