// ERROR.LOG's line layout.
#include "app/error_log.h"

#include "orders/clock_stamp.h"
#include "platform/files.h"

namespace tallypay {

std::string ErrorLogLine(std::string_view message, const LocalTime& now) {
  std::string line = MakeClockStamp(now).timeText;
  line += ": ";
  line += message;
  line += "\r\n";
  return line;
}

void LogError(Door& door, std::string_view message) {
  files::AppendRecord(door.DoorFile("ERROR.LOG"), ErrorLogLine(message, door.Now()),
                      files::Privacy::shared);
}

}  // namespace tallypay
