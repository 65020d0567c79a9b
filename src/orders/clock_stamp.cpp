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

std::string IsoTimeText(const LocalTime& now) {
  const auto padded = [](int value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
  };
  const int offset = now.utcOffsetSeconds < 0 ? -now.utcOffsetSeconds : now.utcOffsetSeconds;
  return padded(now.year, 4) + "-" + padded(now.month, 2) + "-" + padded(now.day, 2) + "T" +
         padded(now.hour, 2) + ":" + padded(now.minute, 2) + ":" + padded(now.second, 2) +
         (now.utcOffsetSeconds < 0 ? "-" : "+") + padded(offset / 3600, 2) + ":" +
         padded(offset / 60 % 60, 2);
}

}  // namespace tallypay
