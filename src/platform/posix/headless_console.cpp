// Messages of a headless console go straight to stderr.
#include "platform/posix/headless_console.h"

#include <unistd.h>

#include <string>

namespace tallypay {

void HeadlessConsole::ReportAfterClose(std::string_view message) {
  std::string line(message);
  line += '\n';
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace tallypay
