// The real clock.
#include "platform/posix/posix_clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

namespace tallypay {

LocalTime PosixClock::Now() {
  const time_t now = ::time(nullptr);
  struct tm parts {};
  ::localtime_r(&now, &parts);
  return LocalTime{parts.tm_year + 1900,
                   parts.tm_mon + 1,
                   parts.tm_mday,
                   parts.tm_hour,
                   parts.tm_min,
                   parts.tm_sec,
                   static_cast<int>(parts.tm_gmtoff)};
}

std::uint64_t PosixClock::Milliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t PosixClock::Ticks() {
  // 18.2 ticks a second: 182 ticks every 10 seconds.
  return Milliseconds() * 182 / 10000;
}

void PosixClock::Sleep(int milliseconds) {
  struct timespec left {
    milliseconds / 1000, (milliseconds % 1000) * 1000000L
  };
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tallypay
