// Any TALLYPAY.DAT: at most 25 items, every field within its width.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/charge_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  const ChargeFileContent content =
      ParseChargeConfig(std::string_view(reinterpret_cast<const char*>(data), size));
  if (content.itemTable.count < 0 || content.itemTable.count > kMaxItems) std::abort();
  if (BuildMenuLetters(content.itemTable.count).Size() !=
      static_cast<std::size_t>(content.itemTable.count)) {
    std::abort();
  }
  if (content.chargeConfig.orderFileName.Size() > 40) std::abort();
  return 0;
}
