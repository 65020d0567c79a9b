// Any door configuration file and second parameter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/door_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<DoorConfig> parsed = ParseDoorConfig(bytes, "door.cfg");
  if (parsed) {
    (void)BbsTypeFromCode(parsed->bbsTypeCode);
    if (WithSeparator(parsed->dropPath).back() != '/') std::abort();
  }
  if (const auto irq = ParseIrqParameter(bytes.substr(0, 32)); irq && (*irq < 0 || *irq > 15)) {
    std::abort();
  }
  return 0;
}
