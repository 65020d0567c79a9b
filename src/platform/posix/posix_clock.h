// The real clock: local time of day from the system, ticks from the monotonic clock.
#pragma once

#include "platform/clock.h"

namespace tallypay {

class PosixClock final : public Clock {
 public:
  LocalTime Now() override;
  std::uint64_t Ticks() override;
  std::uint64_t Milliseconds() override;
  void Sleep(int milliseconds) override;
};

}  // namespace tallypay
