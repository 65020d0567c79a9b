// Any output of a checkout program, read as start's and as state's reply.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orders/checkout_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const Result<CheckoutStart> start = ReadStartReply(bytes)) {
    // What is taken is what the door shows and stores: printable ASCII within its bounds.
    for (const std::string_view text :
         {std::string_view(start->url), std::string_view(start->reference)}) {
      for (const char c : text) {
        if (c < '!' || c > '~') std::abort();
      }
    }
    if (start->url.size() > kCheckoutLinkLimit || start->reference.empty() ||
        start->reference.size() > kCheckoutReferenceLimit) {
      std::abort();
    }
  }
  (void)ReadStateReply(bytes);
  return 0;
}
