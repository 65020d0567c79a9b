// ERROR.LOG's line layout.
#include "app/error_log.h"

#include "orders/clock_stamp.h"

namespace tallypay {

std::string ErrorLogLine(std::string_view message, const LocalTime& now) {
  std::string line = MakeClockStamp(now).timeText;
  line += ": ";
  line += message;
  line += "\r\n";
  return line;
}

void LogError(Door& door, std::string_view message) {
  door.FileSystem().AppendRecord(door.DoorFile("ERROR.LOG"), ErrorLogLine(message, door.Now()),
                                 Privacy::shared);
}

}  // namespace tallypay
