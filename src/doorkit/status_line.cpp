// The status line's two variants and the door's minutes.
#include "doorkit/status_line.h"

#include <string>
#include <string_view>

#include "platform/pc_color.h"
#include "text/text.h"

namespace tallypay {

namespace {
constexpr std::uint8_t kStatusAttr = AttributeOf(PcColor::black, PcColor::lightGray);
}  // namespace

void StatusLine::Draw(LocalScreen& screen, const CallerInfo& caller, long now,
                      bool clearFirst) const {
  if (clearFirst) screen.FillRows(kFirstStatusRow, kScreenRows, kStatusAttr);
  auto put = [&](int column, int row, std::string_view text) {
    screen.PutAt(column, row, text, kStatusAttr);
  };
  if (variant_ == StatusVariant::sysopKeys) {
    put(2, 24, "[F6] Take 5 Minutes");
    put(30, 24, "[ALT]+[D] Drop To DOS");
    put(65, 24, "[F9] Quit Door");
    put(2, 25, "[F7] Give 5 Minutes");
    put(30, 25, "[F10] Chat Mode");
    return;
  }
  put(2, 24, caller.userName.Str() + " ");
  put(66, 24, "Time On  : " + RightAligned(MinutesOn(now), 3));
  put(2, 25, "Security Level: " + std::to_string(caller.securityLevel));
  put(33, 25, "[HOME] For Help");
  // A host's caller on the standard streams has a link but no rate to show.
  const std::string connection = !caller.Remote() ? "(LOCAL)"
                                 : caller.baudRate == 0
                                     ? "(REMOTE)"
                                     : "(" + std::to_string(caller.baudRate) + ")";
  put(55 - static_cast<int>(connection.size() / 2), 25, connection);
  put(66, 25, "Time Left :" + RightAligned(MinutesLeft(now, caller.timeLeft), 3));
}

}  // namespace tallypay
