// Running a program of the sysop's for a moment, without a shell, and waiting for it within a
// time limit; or running one with arguments and keeping what it prints, up to a bound.
#pragma once

#include <chrono>
#include <cstddef>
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

// A run whose output the door reads: a program that answers a question.
struct CommandRequest {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // after the program's name, each passed as it is
  CommandVariables variables;
  // Where it runs; empty: the door's own working directory.
  std::filesystem::path directory;
  std::chrono::milliseconds limit{0};
  // At most this many bytes of its standard output, and as many of its standard error, are kept.
  std::size_t outputLimit = 0;
};

struct CommandCapture {
  CommandOutcome outcome;
  std::string output;  // standard output, at most outputLimit bytes
  std::string errors;  // standard error, at most outputLimit bytes
  // It printed more than outputLimit on standard output: what is kept is only its start.
  bool outputCut = false;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs program by its path with no arguments and no shell, input from nothing, its output kept
  // off the caller's link, the door's environment plus variables (which win). A program still
  // running after limit, or when the door is told to end, is stopped with everything it started.
  virtual CommandOutcome Run(const std::filesystem::path& program,
                             const CommandVariables& variables,
                             std::chrono::milliseconds limit) = 0;
  // Runs the program as Run does, with the request's arguments and working directory, its
  // standard output and error read into the capture (never the caller's link) as it runs.
  virtual CommandCapture RunCapturing(const CommandRequest& request) = 0;
};

}  // namespace tallypay
