// Everything the door needs of the operating system, in one bundle handed to RunDoor.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/link.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tallypay {

// Settings of the installation that the door reads from its environment at start.
struct PlatformOptions {
  // Also write MODUSER.DAT after a purchase, for hosts that read it instead of SFDOORS.DAT.
  bool writeModUser = false;
  // TALLYPAY_ACCOUNT as set: how a purchase reaches the host's user record; unset, the default.
  std::optional<std::string> accountChannels = std::nullopt;
  // The merchant's public key file (TALLYPAY_ORDER_KEY): when set, every order is sealed to it.
  std::string orderKeyPath = {};
  // TALLYPAY_CHARSET as given (the door kit reads it): the caller's character set.
  std::string charset = {};
  // --drop-dir as given: the drop-file directory in place of line 2 of the configuration.
  std::optional<std::string> dropDirectory = std::nullopt;
  // SBBSCTRL is set: the door runs under Synchronet, which reads a purchase back from DOOR.SYS or
  // MODUSER.DAT, so that is where an unset TALLYPAY_ACCOUNT sends it.
  bool underSynchronet = false;
};

struct Platform {
  Clock& clock;
  Console& console;
  Waiter& waiter;
  Shell& shell;
  LinkOpener& links;
  Files& files;
  CommandRunner& commands;
  // The door's directory: TALLYPAY.DAT, the screen files and the logs; relative paths start here.
  std::filesystem::path workDir;
  PlatformOptions options = {};
  // A failure found while the platform was set up (a console that would not open), reported as
  // the door's first start-up failure so that it reaches the sysop the same way as the others.
  std::string setupFailure = {};
  // The value of an environment variable, nothing when it is unset (or there is no environment).
  std::function<std::optional<std::string>(const std::string& name)> environment = {};
};

}  // namespace tallypay
