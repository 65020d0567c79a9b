// An unexpected input/output failure after a file or device was opened. It ends the door with
// the error number as exit code.
#pragma once

#include <string>

namespace tallypay {

struct IoFailure {
  int error = 0;       // errno
  std::string detail;  // what failed, for the one-line report
};

// The exit code the door ends with on the failure: its error number, never 0.
[[nodiscard]] inline int ExitCodeOf(const IoFailure& failure) {
  return failure.error != 0 ? failure.error : 1;
}

}  // namespace tallypay
