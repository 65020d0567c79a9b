// What recording a purchase needs of the world, and nothing more: the files, the clock, the
// programs of the sysop's, the door's directory and the settings of orders. The door kit's
// screens and keys are not among them: orders are recorded without a caller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/door_files.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/random.h"

namespace tallypay {

// The installation's settings for recording orders, from the door's environment.
struct OrderSettings {
  // TALLYPAY_ACCOUNT as set: how a purchase reaches the host's user record; unset, the default.
  std::optional<std::string> accountChannels;
  // TALLYPAY_MODUSER=1: MODUSER.DAT as well, for hosts that read it back.
  bool writeModUser = false;
  // TALLYPAY_ORDER_KEY: the merchant's public key file; when set, every order is sealed to it.
  std::string orderKeyPath;
  // SBBSCTRL is set: the door runs under Synchronet, which reads a purchase back from DOOR.SYS or
  // MODUSER.DAT, so that is where an unset TALLYPAY_ACCOUNT sends it.
  bool underSynchronet = false;
  // TALLYPAY_CURRENCY: the currency of TALLYPAY.DAT's prices, an ISO 4217 code; USD unset.
  std::string currency = "USD";

  bool operator==(const OrderSettings&) const = default;
};

struct OrderDesk {
  Files& files;
  Clock& clock;
  CommandRunner& commands;
  // Where new order numbers come from.
  Random& random;
  // TALLYPAY.DAT, the order file and the logs are here; relative paths start here.
  std::filesystem::path doorDirectory;
  OrderSettings settings;

  // A file named in the door's directory, found by exact name first, then ignoring case.
  [[nodiscard]] std::filesystem::path DoorFile(std::string_view name) const {
    return files.Locate(doorDirectory, name);
  }
  // A path as configured (the order file, the drop-file directory, a key): relative to the
  // door's directory, used as written.
  [[nodiscard]] std::filesystem::path ConfiguredPath(std::string_view path) const {
    return tallypay::ConfiguredPath(doorDirectory, path);
  }
};

}  // namespace tallypay
