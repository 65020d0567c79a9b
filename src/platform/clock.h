// Wall-clock time of day and date, a monotonic tick count, and sleeping.
#pragma once

#include <cstdint>

namespace tallypay {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The local zone's distance from UTC at this moment, east positive.
  int utcOffsetSeconds = 0;
  [[nodiscard]] long SecondsSinceMidnight() const { return hour * 3600L + minute * 60L + second; }
};

// The PC timer ticks 18.2 times a second; wait lengths and send budgets count in these ticks.
inline constexpr double kTicksPerSecond = 18.2;

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual LocalTime Now() = 0;
  // Monotonic count of timer ticks since some start.
  [[nodiscard]] virtual std::uint64_t Ticks() = 0;
  // Monotonic milliseconds since some start.
  [[nodiscard]] virtual std::uint64_t Milliseconds() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace tallypay
