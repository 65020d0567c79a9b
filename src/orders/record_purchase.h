// Recording an accepted purchase: the order line first, on disk before anything else (the
// caller's account follows, account_update.h); and, once the caller is done, its CHARGE.LOG entry.
#pragma once

#include <optional>

#include "orders/account_update.h"
#include "orders/clock_stamp.h"
#include "orders/order_desk.h"
#include "orders/sealed_record.h"
#include "session/purchase.h"
#include "session/session.h"

namespace tallypay {

// Everything start-up settled for recording this run's purchase.
struct OrderBook {
  ChargeConfig chargeConfig;
  // The merchant's public key when orders are sealed; nothing for plain lines.
  std::optional<OrderKeyBytes> orderKey;
  HostAccount account;
};

struct RecordedPurchase {
  Purchase purchase;
  // The clock read once the order line was written: the log carries its date.
  ClockStamp stamp;
  // The order file lets others than its owner read it (the sysop made it so); the door leaves it
  // as it is and says so once the run is over.
  bool orderFileReadableByOthers = false;
};

// Gives the purchase its order number when it has none, and appends its order line, sealed with
// the order's facts when the book holds a key, to the order file named in TALLYPAY.DAT: created
// owner-only when missing, never truncated, one write under a record lock, flushed to disk before
// it returns, so that the account (UpdateCallerAccount, next) is never upgraded for an order that
// is not kept. A failure after the line was written leaves it standing.
[[nodiscard]] RecordedPurchase WriteOrderRecord(const OrderDesk& desk, const OrderBook& book,
                                                Purchase purchase);

// Appends the purchase's CHARGE.LOG entry with the note as far as it was typed.
void LogPurchase(const OrderDesk& desk, const OrderBook& book, const RecordedPurchase& recorded,
                 const PurchaseNote& note);

}  // namespace tallypay
