// Everything the door needs of the operating system, in one bundle handed to RunDoor.
#pragma once

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/link.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tallypay {

struct Platform {
  Clock& clock;
  Console& console;
  Waiter& waiter;
  Shell& shell;
  LinkOpener& links;
  Files& files;
  CommandRunner& commands;
  Random& random;
  // The door's directory: TALLYPAY.DAT, the screen files and the logs; relative paths start here.
  std::filesystem::path workDir;
  // A failure found while the platform was set up (a console that would not open), reported as
  // the door's first start-up failure so that it reaches the sysop the same way as the others.
  std::string setupFailure = {};
};

}  // namespace tallypay
