// A purchase the caller has accepted, as a value: what was bought and how it is paid. The menus
// and the payment forms make it, orders record it, the completion screens show it.
#pragma once

#include <cstdint>
#include <string>

#include "session/session.h"
#include "text/text.h"

namespace tallypay {

struct Purchase {
  std::int16_t itemNumber = 0;  // 1-based, in the item table
  Text<1> letter;               // the menu letter it was bought under
  SaleItem item;
  PaymentRecord paymentRecord;  // its methodCode says how it is paid
  // Paid online: the payment processor's reference for the payment; empty otherwise.
  std::string processorReference;
  // The merchant's order number (XXXXX-XXXXX); given when the purchase is recorded, or before,
  // when an online payment needs it to start.
  std::string orderNumber;

  bool operator==(const Purchase&) const = default;
};

// The purchase of session's selected item with its payment record as the form leaves it.
[[nodiscard]] inline Purchase SelectedPurchase(const Session& session) {
  return Purchase{.itemNumber = session.selectedItem,
                  .letter = session.selectedLetter,
                  .item = session.itemTable.Item(session.selectedItem),
                  .paymentRecord = session.paymentRecord,
                  .processorReference = {},
                  .orderNumber = {}};
}

}  // namespace tallypay
