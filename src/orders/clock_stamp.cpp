// Date and time texts of a clock reading.
#include "orders/clock_stamp.h"

#include "text/text.h"

namespace tallypay {

ClockStamp MakeClockStamp(const LocalTime& now) {
  ClockStamp stamp;
  stamp.year = static_cast<std::uint16_t>(now.year);
  stamp.month = static_cast<std::uint16_t>(now.month);
  stamp.day = static_cast<std::uint16_t>(now.day);
  stamp.hour = static_cast<std::uint16_t>(now.hour);
  stamp.minute = static_cast<std::uint16_t>(now.minute);
  stamp.second = static_cast<std::uint16_t>(now.second);
  stamp.hourText = TwoDigitText(stamp.hour);
  stamp.minuteText = TwoDigitText(stamp.minute);
  stamp.secondText = TwoDigitText(stamp.second);
  stamp.timeText = stamp.hourText + ":" + stamp.minuteText + ":" + stamp.secondText;
  return stamp;
}

std::string DateText(const ClockStamp& stamp) {
  return DecimalText(stamp.month) + "-" + DecimalText(stamp.day) + "-" + DecimalText(stamp.year);
}

}  // namespace tallypay
