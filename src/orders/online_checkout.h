// Online payment over the run: the checkout program for this visit's caller, the payment the
// caller is being shown, and what becomes of a payment the caller did not see through (recorded
// when paid, else kept in PENDING.DAT for the caller's next visit).
#pragma once

#include <optional>
#include <string>

#include "orders/checkout_program.h"
#include "orders/pending_payments.h"
#include "orders/record_purchase.h"
#include "session/purchase.h"

namespace tallypay {

// A payment the caller has been given a link for, from its start until it is recorded or kept.
struct WaitedPayment {
  Purchase purchase;      // method O, with its order number and the program's reference
  bool waits = true;      // false: the merchant confirms it by hand, later
  std::string startedAt;  // PendingTime
  bool paid = false;      // the program has said paid
};

// The purchase of an item paid online as the order line keeps it: method O, the processor's
// reference in the card number field, every other card and bank field empty.
[[nodiscard]] Purchase OnlinePurchase(const Purchase& chosen, const std::string& orderNumber,
                                      const std::string& reference);

class OnlineCheckout {
 public:
  // program: the checkout program, or nothing when the door offers no online payment.
  OnlineCheckout(const OrderDesk& desk, const OrderBook& book, std::optional<std::string> program,
                 CheckoutTimes times);

  [[nodiscard]] bool Offered() const { return program_.has_value(); }
  [[nodiscard]] const CheckoutTimes& Times() const { return times_; }
  [[nodiscard]] const OrderDesk& Desk() const { return desk_; }

  // A payment for the chosen item under a new order number: the program's reply and the payment
  // as it will be recorded. A failure has been logged.
  [[nodiscard]] Result<WaitedPayment> Start(const Purchase& chosen, CheckoutStart& reply);
  [[nodiscard]] Result<PaymentState> State(const Purchase& purchase);
  // Cancels what can still be cancelled; a failure has been logged and changes nothing.
  void Cancel(const Purchase& purchase);

  // Appends the payment to PENDING.DAT, for the caller's next visit.
  void KeepPending(const WaitedPayment& payment);
  // The order line and the upgrade of a paid payment.
  [[nodiscard]] RecordedPurchase Record(const Purchase& purchase);

  // The payment the caller is being shown, until it is recorded; whatever ends the door before
  // then, SettleLeftPayment sees it through.
  std::optional<WaitedPayment> waiting;

 private:
  const OrderDesk& desk_;
  const OrderBook& book_;
  std::optional<CheckoutProgram> program_;
  CheckoutTimes times_;
};

// The door ends (a hang-up, the time limit, a signal, the sysop) while a payment is waited for:
// the state is asked once more unless it is known to be paid. Paid: recorded and upgraded before
// the door ends, and returned for CHARGE.LOG; otherwise kept pending.
[[nodiscard]] std::optional<RecordedPurchase> SettleLeftPayment(OnlineCheckout& checkout);

// The start of a visit: the caller's pending payments, oldest first. A payment the merchant has
// confirmed is paid; for the others the program is asked (when there is one): paid is recorded
// and upgraded, expired and canceled are dropped, one still open a day after it started is
// dropped with an ERROR.LOG line, and a failure leaves it for the next visit. One paid payment is
// recorded per visit, since the host takes one upgrade when the door ends: the others wait for
// the next visit. Returns the one recorded.
[[nodiscard]] std::optional<RecordedPurchase> SettlePendingPayments(OnlineCheckout& checkout,
                                                                    const std::string& userNumber);

}  // namespace tallypay
