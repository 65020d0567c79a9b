// The order line and the purchase log of one accepted purchase.
#include "orders/record_purchase.h"

#include <optional>
#include <string>

#include "orders/order_facts.h"
#include "orders/order_record.h"
#include "orders/purchase_log.h"

namespace tallypay {

namespace {

// What the sealed record keeps of the purchase beside its order line.
OrderFacts PurchaseFacts(const OrderDesk& desk, const OrderBook& book, const Purchase& purchase,
                         const LocalTime& now) {
  const HostAccount& account = book.account;
  const AccountUpgrade upgrade = BoughtUpgrade(purchase.item, PresentLevel(account));
  const std::optional<std::int64_t> cents = PriceCents(purchase.item.price);
  return OrderFacts{
      .orderId = purchase.orderNumber,
      .time = IsoTimeText(now),
      .node = std::to_string(account.caller.nodeNumber),
      .userNumber = account.userNumber.Str(),
      .userName = account.caller.userName.Str(),
      .userAlias = account.caller.alias.Str(),
      .item = purchase.letter.Str(),
      .level = upgrade.level ? TrimBlanks(*upgrade.level) : std::string(),
      .minutes = upgrade.minutes ? TrimBlanks(*upgrade.minutes) : std::string(),
      .method = purchase.paymentRecord.methodCode.Str(),
      .amountCents = cents ? std::to_string(*cents) : std::string(),
      .currency = desk.settings.currency,
      .reference = purchase.processorReference,
  };
}

}  // namespace

RecordedPurchase WriteOrderRecord(const OrderDesk& desk, const OrderBook& book, Purchase purchase) {
  if (purchase.orderNumber.empty()) purchase.orderNumber = NewOrderNumber(desk.random);
  const LocalTime now = desk.clock.Now();
  const ClockStamp stamp = MakeClockStamp(now);
  const std::filesystem::path orderFile = desk.ConfiguredPath(book.chargeConfig.orderFileName);
  const std::string line = BuildOrderLine(purchase, book.chargeConfig.sellerId, stamp);
  // A plain line stays the 25 fields merchants' importers read; a sealed record carries the
  // order's facts beside it.
  desk.files.AppendRecord(
      orderFile,
      book.orderKey
          ? SealOrderRecord(line, PurchaseFacts(desk, book, purchase, now), *book.orderKey)
          : line,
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
