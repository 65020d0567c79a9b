// Any order file, read by the merchant's tool: split into lines, each told apart, sealed records
// opened with a fixed key pair, the orders listed, exported, checked and imported into a ledger
// in memory. The first byte chooses the size of the pieces the file is read in. No command may
// crash or fail for want of usage, what open and list show holds no control byte but tabs and
// line ends, and an export is never cut short.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "orders/sealed_record.h"
#include "orders_tool/order_keys.h"
#include "orders_tool/orders_tool.h"
#include "support/fake_files.h"

namespace {

// The seed corpus's sealed records are sealed to the public half of this secret key.
const tallypay::OrderKeyBytes kSecretKey = [] {
  tallypay::OrderKeyBytes key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x42 + i);
  return key;
}();

int Tool(tallypay::testing::FakeFiles& files, std::vector<std::string> arguments,
         std::string& out) {
  std::ostringstream output;
  std::ostringstream errors;
  const int code = tallypay::RunOrdersTool(files, output, errors, arguments);
  out = output.str();
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  if (size == 0) return 0;
  testing::FakeFiles files;
  files.MakeDirectory("");
  files.readPiece = 1 + data[0] % 64;
  files.Write("/m/merchant.sec", KeyFileText(kSecretKey, kSecretKeyPrefix));
  files.Write("/m/ORDERS.TXT", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  std::string out;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"verify", "/m/ORDERS.TXT"},
        {"verify", "--key", "/m/merchant.sec", "/m/ORDERS.TXT"},
        {"export", "--csv", "--key", "/m/merchant.sec", "/m/ORDERS.TXT"},
        {"import", "--ledger", ":memory:", "--key", "/m/merchant.sec", "/m/ORDERS.TXT"}}) {
    const int code = Tool(files, command, out);
    if (code != kToolSound && code != kToolBadRecords) std::abort();
  }

  // A listed row ends in LF, an opened line in CR LF.
  for (const bool open : {false, true}) {
    if (Tool(files, {open ? "open" : "list", "--key", "/m/merchant.sec", "/m/ORDERS.TXT"}, out) ==
        kToolTrouble) {
      std::abort();
    }
    for (std::size_t at = 0; at < out.size(); ++at) {
      const auto byte = static_cast<unsigned char>(out[at]);
      const bool lineEnd =
          byte == '\n' || (open && byte == '\r' && at + 1 < out.size() && out[at + 1] == '\n');
      if ((byte < 32 && byte != '\t' && !lineEnd) || byte == 127) std::abort();
    }
  }

  if (Tool(files, {"export", "--json", "--key", "/m/merchant.sec", "/m/ORDERS.TXT"}, out) ==
          kToolTrouble ||
      !out.starts_with("[") || !out.ends_with("\n]\n")) {
    std::abort();
  }
  return 0;
}
