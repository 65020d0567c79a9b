// The sysop's status line in rows 24-25 of the local screen, never sent to the caller, and the
// door's time accounting: minutes on since the door started and minutes left.
#pragma once

#include <cstdint>

#include "doorkit/caller_info.h"
#include "doorkit/local_screen.h"

namespace tallypay {

// What the status line shows; the sysop's Home key switches between them.
enum class StatusVariant { callerInformation, sysopKeys };

// Whole seconds from an earlier to a later reading, with 86400 added when midnight has passed.
[[nodiscard]] constexpr long SecondsBetween(long earlier, long later) {
  return later < earlier ? later + 86400 - earlier : later - earlier;
}

class StatusLine {
 public:
  // The door's start, in seconds since midnight: its minutes count from here.
  void Start(long now) { doorStart_ = now; }

  [[nodiscard]] std::int16_t MinutesOn(long now) const {
    return static_cast<std::int16_t>(SecondsBetween(doorStart_, now) / 60);
  }
  [[nodiscard]] std::int16_t MinutesLeft(long now, std::int16_t timeLeft) const {
    return static_cast<std::int16_t>(timeLeft - MinutesOn(now));
  }
  [[nodiscard]] long SecondsLeft(long now, std::int16_t timeLeft) const {
    return 60L * timeLeft - SecondsBetween(doorStart_, now);
  }

  // The Home key: the caller's information, or the sysop's keys.
  void SwitchVariant() {
    variant_ = variant_ == StatusVariant::callerInformation ? StatusVariant::sysopKeys
                                                            : StatusVariant::callerInformation;
  }

  // Writes the line into the screen's status rows, cleared first when asked.
  void Draw(LocalScreen& screen, const CallerInfo& caller, long now, bool clearFirst) const;

 private:
  long doorStart_ = 0;  // seconds since midnight
  StatusVariant variant_ = StatusVariant::callerInformation;
};

}  // namespace tallypay
