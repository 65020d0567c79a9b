// ERROR.LOG's line layout.
#include "orders/error_log.h"

#include "orders/clock_stamp.h"
#include "platform/io_failure.h"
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

void LogError(Door& door, std::string_view message) {
  door.FileSystem().AppendRecord(door.DoorFile("ERROR.LOG"), ErrorLogLine(message, door.Now()),
                                 Privacy::shared);
}

void EndOnStartupProblem(Door& door, std::string_view message) {
  try {
    LogError(door, message);
  } catch (const IoFailure& failure) {
    door.ReportUnlogged(std::string(message) + " (ERROR.LOG: " + failure.detail + ")");
  }
  EndDoor(0);
}

}  // namespace tallypay
