// Messages of a headless console go straight to stderr, where stderr is the sysop's.
#include "platform/posix/headless_console.h"

#include <unistd.h>

#include <string>

namespace tallypay {

bool HeadlessConsole::ReportAfterClose(std::string_view message) {
  if (reportFd_ < 0) return false;
  std::string line(message);
  line += '\n';
  (void)!::write(reportFd_, line.data(), line.size());
  return true;
}

}  // namespace tallypay
