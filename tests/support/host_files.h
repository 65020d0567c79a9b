// Drop files as maintained Linux hosts write them, for the tests that run the door under them.
#pragma once

#include <string>
#include <string_view>

namespace tallypay::testing {

struct DoorSysFields {
  std::string comLine = "COM1:";
  std::string userName = "JOHN Q DOE";
  int securityLevel = 20;
  std::string userNumber = "4077";
  std::string minuteBank = "0";  // line 42
  std::string lineEnd = "\n";    // Synchronet writes LF for native doors
  int lines = 52;
};
// DOOR.SYS in Synchronet's 52-line layout (31 lines, then empty ones, for its short type).
[[nodiscard]] std::string SynchronetDoorSys(const DoorSysFields& fields = {});

struct Door32Fields {
  int commType = 2;
  long handle = -1;
  std::string software = "Synchronet BBS for Linux Version 3.20";
  std::string userNumber = "5";
  std::string userName = "JOHN Q DOE";
  int securityLevel = 20;
  long timeLeft = 45;
  std::string lineEnd = "\n";
};
[[nodiscard]] std::string Door32Sys(const Door32Fields& fields = {});

}  // namespace tallypay::testing
