// One reading of the date and time of day, with the texts the order line and the logs write.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tallypay {

struct ClockStamp {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::string hourText;    // two digits
  std::string minuteText;  // two digits
  std::string secondText;  // two digits
  std::string timeText;    // HH:MM:SS
};

[[nodiscard]] ClockStamp MakeClockStamp(const LocalTime& now);

// month-day-year without leading zeros: 7-4-1997.
[[nodiscard]] std::string DateText(const ClockStamp& stamp);

// The moment in ISO 8601 with the zone's offset: 2027-01-02T12:42:53+01:00.
[[nodiscard]] std::string IsoTimeText(const LocalTime& now);

}  // namespace tallypay
