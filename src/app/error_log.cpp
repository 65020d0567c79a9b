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

}  // namespace tallypay
