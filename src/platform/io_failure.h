// An unexpected input/output failure after a file or device was opened. It ends the door with
// the error number as exit code.
#pragma once

#include <string>

namespace tallypay {

struct IoFailure {
  int error = 0;       // errno
  std::string detail;  // what failed, for the one-line report
};

}  // namespace tallypay
