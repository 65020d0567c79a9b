// Messages of a headless console go straight to stderr, where stderr is the sysop's.
#include "platform/posix/headless_console.h"

#include <unistd.h>

#include <string>

namespace tallypay {

Result<void> HeadlessConsole::ReportAfterClose(std::string_view message) {
  if (reportFd_ < 0) return Failure{"no console, and stderr may be the caller's"};
  std::string line(message);
  line += '\n';
  (void)!::write(reportFd_, line.data(), line.size());
  return {};
}

}  // namespace tallypay
