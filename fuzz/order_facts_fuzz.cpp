// Any bytes as what a sealed record of the second version opened to: an order line and its facts.
// The reader must never crash; facts it reads must be written back to text that reads as the same
// facts and holds no raw control byte; and an opened record it takes must hold 25 fields and the
// facts that ParseOrderFacts gives for the text after its line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orders/order_facts.h"
#include "orders/order_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Result<OrderFacts> facts = ParseOrderFacts(bytes);
  if (facts) {
    const std::string text = OrderFactsText(*facts);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      const bool lineEnd = (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                           (byte == '\n' && i > 0 && text[i - 1] == '\r');
      if ((byte < 32 || byte == 127) && !lineEnd) std::abort();
    }
    const Result<OrderFacts> again = ParseOrderFacts(text);
    if (!again || !(*again == *facts)) std::abort();
  }

  const OrderRecord record = ReadOpenedRecord(bytes, 2);
  if (record.kind == RecordKind::plain) {
    if (!record.facts) std::abort();
    const std::size_t lineEnd = bytes.find('\n');
    const Result<OrderFacts> after = ParseOrderFacts(bytes.substr(lineEnd + 1));
    if (!after || !(*after == *record.facts)) std::abort();
  } else if (record.fault.empty()) {
    std::abort();
  }
  return 0;
}
