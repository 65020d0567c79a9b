// Running a program of the sysop's for a moment, without a shell, and waiting for it within a
// time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tallypay {

struct CommandOutcome {
  // interrupted: the door was told to end (a hang-up, a termination signal) while the program ran,
  // and stopped it at once.
  enum class Kind { exited, signalled, timedOut, notStarted, interrupted };
  Kind kind = Kind::notStarted;
  int code = 0;   // the exit code, or the signal that ended it
  int error = 0;  // errno when it could not be started
};

using CommandVariables = std::vector<std::pair<std::string, std::string>>;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs program by its path with no arguments and no shell, input from nothing, its output kept
  // off the caller's link, the door's environment plus variables (which win). A program still
  // running after limit, or when the door is told to end, is stopped with everything it started.
  virtual CommandOutcome Run(const std::filesystem::path& program,
                             const CommandVariables& variables,
                             std::chrono::milliseconds limit) = 0;
};

}  // namespace tallypay
