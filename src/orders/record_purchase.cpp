// The order line and the purchase log of one accepted purchase.
#include "orders/record_purchase.h"

#include <string>

#include "orders/order_record.h"
#include "orders/purchase_log.h"

namespace tallypay {

RecordedPurchase WriteOrderRecord(const OrderDesk& desk, const OrderBook& book, Purchase purchase) {
  const ClockStamp stamp = MakeClockStamp(desk.clock.Now());
  const std::filesystem::path orderFile = desk.ConfiguredPath(book.chargeConfig.orderFileName);
  const std::string line = BuildOrderLine(purchase, book.chargeConfig.sellerId, stamp);
  desk.files.AppendRecord(orderFile, book.orderKey ? SealOrderLine(line, *book.orderKey) : line,
                          Privacy::ownerOnly);
  // A file the sysop made is left as it is; the sysop hears of it once the run is over.
  const bool readableByOthers = desk.files.ReadableByOthers(orderFile);
  return RecordedPurchase{.purchase = std::move(purchase),
                          .stamp = MakeClockStamp(desk.clock.Now()),
                          .orderFileReadableByOthers = readableByOthers};
}

void LogPurchase(const OrderDesk& desk, const OrderBook& book, const RecordedPurchase& recorded,
                 const PurchaseNote& note) {
  desk.files.AppendRecord(
      desk.DoorFile("CHARGE.LOG"),
      BuildChargeLogEntry(recorded.purchase, book.account.caller.userName, recorded.stamp, note),
      Privacy::ownerOnly);
}

}  // namespace tallypay
