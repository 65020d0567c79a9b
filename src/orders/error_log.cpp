// ERROR.LOG's line layout.
#include "orders/error_log.h"

#include "orders/clock_stamp.h"
#include "text/text.h"

namespace tallypay {

std::string ErrorLogLine(std::string_view message, const LocalTime& now) {
  std::string line = MakeClockStamp(now).timeText;
  line += ": ";
  // A message may quote outside bytes (a path from the configuration); the log keeps one line
  // per message, each a line of plain text.
  line += EscapeControlBytes(message);
  line += "\r\n";
  return line;
}

void LogError(const OrderDesk& desk, std::string_view message) {
  desk.files.AppendRecord(desk.DoorFile("ERROR.LOG"), ErrorLogLine(message, desk.clock.Now()),
                          Privacy::shared);
}

}  // namespace tallypay
