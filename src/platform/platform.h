// Everything the door needs of the operating system, in one bundle handed to RunDoor.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/link.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tallypay {

struct Platform {
  Clock& clock;
  Console& console;
  Waiter& waiter;
  Shell& shell;
  LinkOpener& links;
  // The door's directory: TALLYPAY.DAT, the screen files and the logs; relative paths start here.
  std::filesystem::path workDir;
};

}  // namespace tallypay
