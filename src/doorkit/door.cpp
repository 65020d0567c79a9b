// The door kit's object: its parts put together, the paths it finds files by, and the status
// line's operations. The kit's other operations are defined by topic: door_output.cpp (caller
// output and the two screen routines), door_input.cpp (caller input, waits and limits),
// door_startup.cpp (start-up and the end), emulation_detection.cpp.
#include "doorkit/door.h"

#include "doorkit/door_files.h"

namespace tallypay {

Door::Door(Platform& platform, KitSettings settings, std::vector<std::string> arguments)
    : platform_(platform),
      settings_(std::move(settings)),
      arguments_(std::move(arguments)),
      serial_(platform.clock, platform.waiter) {
  serial_.SetHeldOutputWait(
      [this](const WaitSet& set, int milliseconds) { WaitWhileOutputHeld(set, milliseconds); });
}

std::filesystem::path Door::DoorFile(std::string_view name) const {
  return platform_.files.Locate(platform_.workDir, name);
}

std::filesystem::path Door::ConfiguredPath(std::string_view path) const {
  return tallypay::ConfiguredPath(platform_.workDir, path);
}

std::optional<std::filesystem::path> Door::ConfigurationFile() const {
  if (arguments_.empty()) return std::nullopt;
  return ConfiguredPath(arguments_[0]);
}

void Door::DrawStatusLine(bool clearFirst) {
  HideCursor();
  statusLine_.Draw(screen_, callerInfo, NowSeconds(), clearFirst);
  ShowCursor();
}

std::int16_t Door::MinutesOn() {
  return statusLine_.MinutesOn(NowSeconds());
}

std::int16_t Door::MinutesLeft() {
  return statusLine_.MinutesLeft(NowSeconds(), callerInfo.timeLeft);
}

long Door::SecondsLeft() {
  return statusLine_.SecondsLeft(NowSeconds(), callerInfo.timeLeft);
}

}  // namespace tallypay
