// Starting, asking after and settling online payments.
#include "orders/online_checkout.h"

#include "orders/error_log.h"
#include "orders/order_facts.h"
#include "platform/io_failure.h"

namespace tallypay {
namespace {

constexpr long long kDaySeconds = 24LL * 3600;

// A pending payment as the purchase it pays for.
Purchase PendingPurchase(const PendingPayment& payment) {
  Purchase chosen{
      .itemNumber = static_cast<std::int16_t>(kMenuAlphabet.find(payment.letter.View()) + 1),
      .letter = payment.letter,
      .item = payment.item,
      .paymentRecord = {},
      .processorReference = {},
      .orderNumber = {}};
  return OnlinePurchase(chosen, payment.orderNumber, payment.reference);
}

}  // namespace

Purchase OnlinePurchase(const Purchase& chosen, const std::string& orderNumber,
                        const std::string& reference) {
  Purchase purchase{.itemNumber = chosen.itemNumber,
                    .letter = chosen.letter,
                    .item = chosen.item,
                    .paymentRecord = {},
                    .processorReference = reference,
                    .orderNumber = orderNumber};
  purchase.paymentRecord.methodCode = "O";
  purchase.paymentRecord.cardNumber = reference;
  return purchase;
}

OnlineCheckout::OnlineCheckout(const OrderDesk& desk, const OrderBook& book,
                               std::optional<std::string> program, CheckoutTimes times)
    : desk_(desk), book_(book), times_(times) {
  if (program) program_.emplace(desk, std::move(*program));
}

Result<WaitedPayment> OnlineCheckout::Start(const Purchase& chosen, CheckoutStart& reply) {
  if (!program_) return Failure{"no checkout program"};
  const std::string orderNumber = NewOrderNumber(desk_.random);
  Result<CheckoutStart> started =
      program_->Start(OnlinePurchase(chosen, orderNumber, ""), book_.account);
  if (!started) return started.AsFailure();
  reply = *started;
  return WaitedPayment{.purchase = OnlinePurchase(chosen, orderNumber, started->reference),
                       .waits = started->waits,
                       .startedAt = PendingTime(desk_.clock.Now()),
                       .paid = false};
}

Result<PaymentState> OnlineCheckout::State(const Purchase& purchase) {
  if (!program_) return Failure{"no checkout program"};
  return program_->State(purchase, book_.account);
}

void OnlineCheckout::Cancel(const Purchase& purchase) {
  if (program_) (void)program_->Cancel(purchase, book_.account);
}

void OnlineCheckout::KeepPending(const WaitedPayment& payment) {
  const PendingPayment pending{.orderNumber = payment.purchase.orderNumber,
                               .time = payment.startedAt,
                               .userNumber = book_.account.userNumber.Str(),
                               .reference = payment.purchase.processorReference,
                               .waits = payment.waits,
                               .letter = payment.purchase.letter,
                               .item = payment.purchase.item};
  // A confirmation line here upgrades a caller: only the door's own user may write the file.
  desk_.files.AppendRecord(desk_.DoorFile(kPendingFileName), PendingLine(pending),
                           Privacy::ownerOnly);
}

RecordedPurchase OnlineCheckout::Record(const Purchase& purchase) {
  RecordedPurchase recorded = WriteOrderRecord(desk_, book_, purchase);
  UpdateCallerAccount(desk_, book_.account, recorded.purchase);
  return recorded;
}

std::optional<RecordedPurchase> SettleLeftPayment(OnlineCheckout& checkout) {
  if (!checkout.waiting) return std::nullopt;
  const WaitedPayment payment = *checkout.waiting;
  checkout.waiting.reset();
  bool paid = payment.paid;
  bool over = false;
  if (!paid) {
    const Result<PaymentState> state = checkout.State(payment.purchase);
    paid = state && *state == PaymentState::paid;
    over = state && (*state == PaymentState::expired || *state == PaymentState::canceled);
  }
  if (over) return std::nullopt;
  if (!paid) {
    checkout.KeepPending(payment);
    return std::nullopt;
  }
  try {
    return checkout.Record(payment.purchase);
  } catch (const IoFailure&) {
    // The money is the merchant's: a next visit records it once the order file takes it.
    checkout.KeepPending(payment);
    throw;
  }
}

std::optional<RecordedPurchase> SettlePendingPayments(OnlineCheckout& checkout,
                                                      const std::string& userNumber) {
  const OrderDesk& desk = checkout.Desk();
  const std::filesystem::path path = desk.DoorFile(kPendingFileName);
  const Result<PendingRead, FileFault> read = ReadPendingPayments(
      desk.files, path, [&](const PendingPayment& p) { return p.userNumber == userNumber; });
  if (!read) {
    LogError(desk, std::string(kPendingFileName) + " CANNOT BE READ (" + read.Error().detail +
                       "): PENDING ONLINE PAYMENTS WAIT FOR THE NEXT VISIT!");
    return std::nullopt;
  }
  if (read->badLines > 0) {
    LogError(desk, std::string(kPendingFileName) + " HAS " + std::to_string(read->badLines) +
                       " LINE(S) THAT ARE NO PENDING PAYMENT; THEY ARE PASSED OVER!");
  }
  for (const PendingPayment& payment : read->payments) {
    if (!StillOpen(payment)) continue;
    const Purchase purchase = PendingPurchase(payment);
    auto settle = [&](PendingEnd end) {
      desk.files.AppendRecord(path, SettledLine(payment.orderNumber, end, desk.clock.Now()),
                              Privacy::ownerOnly);
    };
    std::optional<PaymentState> state;
    if (payment.confirmed) {
      state = PaymentState::paid;
    } else if (checkout.Offered()) {
      const Result<PaymentState> asked = checkout.State(purchase);
      if (asked) state = *asked;
    }
    if (!state) continue;
    switch (*state) {
      case PaymentState::paid: {
        // Recorded before it is marked: a door that ends in between records it again on the
        // next visit (the same order number) rather than never.
        RecordedPurchase recorded = checkout.Record(purchase);
        settle(PendingEnd::paid);
        return recorded;
      }
      case PaymentState::expired:
        settle(PendingEnd::expired);
        break;
      case PaymentState::canceled:
        settle(PendingEnd::canceled);
        break;
      case PaymentState::open: {
        const std::optional<long long> age = SecondsSince(payment.time, desk.clock.Now());
        if (age && *age <= kDaySeconds) break;
        settle(PendingEnd::stale);
        LogError(desk, "ONLINE PAYMENT OF ORDER " + payment.orderNumber + " (REFERENCE " +
                           payment.reference + ") FOR USER " + payment.userNumber +
                           " STILL OPEN A DAY AFTER IT STARTED: DROPPED!");
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace tallypay
