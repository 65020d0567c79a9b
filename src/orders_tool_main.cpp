// tallypay-orders, the merchant's tool: its commands on the real files, standard streams,
// environment and clock.
#include <time.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "orders_tool/orders_tool.h"
#include "platform/posix/posix_files.h"

namespace {

// The local time as ISO 8601 with the zone's offset: 2027-01-02T12:42:53+01:00.
std::string LocalTimeNow() {
  const time_t now = ::time(nullptr);
  struct tm parts {};
  ::localtime_r(&now, &parts);
  char text[40];
  if (::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &parts) == 0) return {};
  std::string stamp(text);
  // strftime writes the offset as +0100.
  if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
  return stamp;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  tallypay::PosixFiles files;
  const tallypay::ToolSurroundings surroundings{
      .environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      .now = LocalTimeNow,
  };
  const int code = tallypay::RunOrdersTool(files, surroundings, std::cout, std::cerr,
                                           std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tallypay-orders: cannot write the output\n";
    return tallypay::kToolTrouble;
  }
  return code;
}
