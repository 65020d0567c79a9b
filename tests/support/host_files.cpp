#include "support/host_files.h"

#include <vector>

namespace tallypay::testing {

std::string SynchronetDoorSys(const DoorSysFields& f) {
  std::vector<std::string> lines = {f.comLine,
                                    "19200",
                                    "8",
                                    "1",
                                    "19200",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    f.userName,
                                    "RALEIGH, NC",
                                    "919-555-0100",
                                    "919-555-0100",
                                    "",
                                    std::to_string(f.securityLevel),
                                    "12",
                                    "12/20/26",
                                    "2700",
                                    "45",
                                    "GR",
                                    "24",
                                    "N",
                                    "",
                                    "0",
                                    "00/00/00",
                                    f.userNumber,
                                    "Z",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "01/01/80",
                                    "/sbbs/node1/",
                                    "/sbbs/data/",
                                    "Sam Sysop",
                                    "JOHNNY",
                                    "00:00",
                                    "Y",
                                    "N",
                                    "Y",
                                    "7",
                                    f.minuteBank,
                                    "12/20/26",
                                    "10:00",
                                    "09:00",
                                    "99",
                                    "0",
                                    "0",
                                    "0",
                                    "",
                                    "0",
                                    "3"};
  lines.resize(static_cast<std::size_t>(f.lines));
  std::string text;
  for (const std::string& line : lines) text += line + f.lineEnd;
  return text;
}

std::string Door32Sys(const Door32Fields& f) {
  const std::vector<std::string> lines = {std::to_string(f.commType),
                                          std::to_string(f.handle),
                                          "38400",
                                          f.software,
                                          f.userNumber,
                                          f.userName,
                                          "JOHNNY",
                                          std::to_string(f.securityLevel),
                                          std::to_string(f.timeLeft),
                                          "1",
                                          "1"};
  std::string text;
  for (const std::string& line : lines) text += line + f.lineEnd;
  return text;
}

}  // namespace tallypay::testing
