// Any MERCHANT.TXT, and the same bytes as a TALLYPAY.DAT, made into screens: the settings read
// stay within a screen line and hold no control byte, and every screen is CR LF lines a door shows
// whole (RIP lines within 255 characters).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/charge_config.h"
#include "check/merchant_file.h"
#include "check/screen_set.h"

namespace {

void CheckValue(std::string_view value) {
  if (value.size() > tallypay::kMerchantValueLimit) std::abort();
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<Merchant> read = ParseMerchantFile(bytes);
  Merchant merchant;
  if (read) {
    merchant = *read;
    for (const std::string* value :
         {&merchant.name, &merchant.address, &merchant.phone, &merchant.statementName}) {
      CheckValue(*value);
    }
  }
  const ItemTable items = ParseChargeConfig(bytes).itemTable;
  for (const ScreenFile& screen :
       MakeScreenSet({items, merchant, static_cast<UpgradeReach>(size % 3)})) {
    if (!screen.bytes.ends_with("\r\n")) std::abort();
    std::string_view rest = screen.bytes;
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
      if (screen.name.ends_with(".RIP") && line.size() > 255) std::abort();
      rest.remove_prefix(end + 2);
    }
  }
  return 0;
}
