// Every screen the door shows, made from TALLYPAY.DAT's items and the merchant's details: the menu,
// the item index and each item's page, the payment methods, the two notices, a bank draft's
// completion text and each item's thank-you screen, in ANSI, plain text and RIP. Each fits the 22 rows above the door's command
// bar (or its prompt) and 78 columns, in code page 437 with CR LF line ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/merchant_file.h"
#include "session/session.h"

namespace tallypay {

// What the thank-you and item screens may promise about the caller's account.
enum class UpgradeReach {
  byDoor,   // an account channel hands the level and minutes to the host
  byHand,   // no channel: the host's record stays as it is
  unknown,  // not said: the screens promise nothing
};

struct ScreenSetInput {
  ItemTable items;
  Merchant merchant;
  UpgradeReach reach = UpgradeReach::unknown;
};

struct ScreenFile {
  std::string name;  // as the door looks for it, "MAIN.ANS"
  std::string bytes;
};

[[nodiscard]] std::vector<ScreenFile> MakeScreenSet(const ScreenSetInput& input);

// The screens' names without extension, in the order they are made.
[[nodiscard]] std::vector<std::string> ScreenSetBases(int itemCount);

}  // namespace tallypay
