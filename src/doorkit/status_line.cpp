// The sysop's status line in rows 24-25, never sent to the caller, and the door's time
// accounting: minutes on since the door started and minutes left.
#include <string>

#include "doorkit/door.h"

namespace tallypay {

namespace {
constexpr std::uint8_t kStatusAttr = AttributeOf(PcColor::black, PcColor::lightGray);
}  // namespace

std::int16_t Door::MinutesOn() {
  return static_cast<std::int16_t>(SecondsBetween(doorStart_, NowSeconds()) / 60);
}

std::int16_t Door::MinutesLeft() {
  return static_cast<std::int16_t>(callerInfo.timeLeft - MinutesOn());
}

long Door::SecondsLeft() {
  return 60L * callerInfo.timeLeft - SecondsBetween(doorStart_, NowSeconds());
}

void Door::DrawStatusLine(bool clearFirst) {
  HideCursor();
  if (clearFirst) screen_.FillRows(kFirstStatusRow, kScreenRows, kStatusAttr);
  auto put = [&](int column, int row, std::string_view text) {
    screen_.PutAt(column, row, text, kStatusAttr);
  };
  if (statusVariant_ == StatusVariant::sysopKeys) {
    put(2, 24, "[F6] Take 5 Minutes");
    put(30, 24, "[ALT]+[D] Drop To DOS");
    put(65, 24, "[F9] Quit Door");
    put(2, 25, "[F7] Give 5 Minutes");
    put(30, 25, "[F10] Chat Mode");
  } else {
    put(2, 24, callerInfo.userName.Str() + " ");
    put(66, 24, "Time On  : " + RightAligned(MinutesOn(), 3));
    put(2, 25, "Security Level: " + std::to_string(callerInfo.securityLevel));
    put(33, 25, "[HOME] For Help");
    // A host's caller on the standard streams has a link but no rate to show.
    const std::string connection = !callerInfo.Remote() ? "(LOCAL)"
                                   : callerInfo.baudRate == 0
                                       ? "(REMOTE)"
                                       : "(" + std::to_string(callerInfo.baudRate) + ")";
    put(55 - static_cast<int>(connection.size() / 2), 25, connection);
    put(66, 25, "Time Left :" + RightAligned(MinutesLeft(), 3));
  }
  ShowCursor();
}

}  // namespace tallypay
