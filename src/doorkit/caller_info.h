// What the door configuration file and the host's drop file tell about the caller, the
// connection and the BBS.
#pragma once

#include <cstdint>
#include <optional>

#include "text/text.h"

namespace tallypay {

struct CallerInfo {
  LongText userName;
  LongText userFirstName;
  LongText location;
  LongText phoneNumber;
  bool ansiGraphics = true;
  std::int16_t securityLevel = 0;
  std::int32_t baudRate = 0;   // 0: a local call, no link
  std::int16_t timeLeft = 60;  // minutes, counted from the door's start
  LongText bbsName;
  LongText sysopName;
  std::int32_t lockedRate = 0;  // 0: the port is not locked
  LongText dropPath;            // ends in the directory separator once the door is up
  LongText alias;
  bool errorCorrecting = false;
  std::int16_t nodeNumber = 1;
  std::int16_t nonstandardIrq = 0;  // 0..15
  std::int16_t comPort = 0;         // 1..4 select COM1..COM4; anything else, no port
  // A caller on a link although the drop file gives no rate: Linux hosts mark the calls they
  // hand to a door on its standard streams as local.
  bool linkedWithoutRate = false;
  // DOOR32.SYS: the descriptor the host names for the caller's connection (line 2, -1 for none),
  // whether that line is empty instead (and names none), and whether its comm type puts the
  // caller there rather than on the standard streams.
  std::optional<std::int64_t> linkHandle;
  bool linkHandleEmpty = false;
  bool callerOnHandle = false;
  // The host's number of the caller's user record, where the drop file gives one.
  LongText userNumber;

  [[nodiscard]] bool Remote() const { return baudRate != 0 || linkedWithoutRate; }

  bool operator==(const CallerInfo&) const = default;
};

}  // namespace tallypay
