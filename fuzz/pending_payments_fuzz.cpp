// Any PENDING.DAT, read in pieces whose size the first byte chooses: the same payments as read
// whole, within the bounds, and each one written anew reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orders/pending_payments.h"

namespace {

std::vector<tallypay::PendingPayment> Read(std::string_view bytes, std::size_t piece) {
  tallypay::PendingFold fold([](const tallypay::PendingPayment&) { return true; });
  for (std::size_t at = 0; at < bytes.size(); at += piece) fold.Feed(bytes.substr(at, piece));
  return fold.Payments();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<PendingPayment> whole = Read(bytes, bytes.size() + 1);
  if (Read(bytes, piece) != whole) std::abort();
  if (whole.size() > PendingFold::kPendingKept) std::abort();
  for (PendingPayment payment : whole) {
    payment.confirmed = false;
    payment.end.reset();
    const std::vector<PendingPayment> again = Read(PendingLine(payment), 4096);
    if (again.size() != 1 || again[0] != payment) std::abort();
  }
  return 0;
}
