// How a command's end is reported.
#include "platform/command_runner.h"

#include <cstring>

namespace tallypay {

std::string DescribeOutcome(const CommandOutcome& outcome, std::chrono::milliseconds limit) {
  switch (outcome.kind) {
    case CommandOutcome::Kind::exited:
      return "exit status " + std::to_string(outcome.value);
    case CommandOutcome::Kind::signalled:
      return "ended by signal " + std::to_string(outcome.value);
    case CommandOutcome::Kind::timedOut:
      return "still running after " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
             " s, ended";
    case CommandOutcome::Kind::notStarted:
      break;
  }
  return std::string("not started: ") + std::strerror(outcome.value);
}

}  // namespace tallypay
