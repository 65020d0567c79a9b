// The program entry: one caller's whole visit.
#pragma once

#include <string>
#include <vector>

#include "app/door_settings.h"
#include "platform/platform.h"

namespace tallypay {

// Runs the door with the installation's settings and the command-line parameters (the
// configuration file first) and returns the exit code for the host BBS. The only place that
// catches the end of the door.
[[nodiscard]] int RunDoor(Platform& platform, const DoorSettings& settings,
                          std::vector<std::string> arguments);

}  // namespace tallypay
