// The sysop's checkout program, which takes online payments through a payment processor: its
// settings, and its three verbs (start, state REF, cancel REF) run for one purchase, every
// failure one ERROR.LOG line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orders/account_update.h"
#include "orders/checkout_reply.h"
#include "orders/order_desk.h"
#include "session/purchase.h"
#include "text/result.h"

namespace tallypay {

// The installation's settings for online payment, from the door's environment, as given.
struct CheckoutSettings {
  // TALLYPAY_CHECKOUT: the checkout program (relative to the door's directory); unset, the door
  // offers no online payment.
  std::optional<std::string> program;
  // TALLYPAY_CHECKOUT_POLL: seconds between two questions for the payment's state.
  std::optional<std::string> poll;
  // TALLYPAY_CHECKOUT_WAIT: minutes the door waits for a payment at most.
  std::optional<std::string> wait;

  bool operator==(const CheckoutSettings&) const = default;
};

struct CheckoutTimes {
  std::chrono::seconds poll{3};
  std::chrono::seconds wait{std::chrono::minutes(10)};

  bool operator==(const CheckoutTimes&) const = default;
};

// The poll and wait settings, each a whole number in its range (poll 1 to 60 seconds, wait 1 to
// 60 minutes), the defaults where unset. The failure is the line for ERROR.LOG.
[[nodiscard]] Result<CheckoutTimes> ReadCheckoutTimes(const CheckoutSettings& settings);

// How long the program may take for each verb before it is stopped.
inline constexpr std::chrono::milliseconds kCheckoutStartLimit{20000};
inline constexpr std::chrono::milliseconds kCheckoutStateLimit{10000};

// The order line keeps the reference in its card number field, which holds 50 bytes; a
// double quote there would end the field.
inline constexpr std::size_t kStoredReferenceLimit = 50;

// What the program is told of the purchase, in its environment; currency: TALLYPAY.DAT's.
[[nodiscard]] CommandVariables CheckoutVariables(const Purchase& purchase,
                                                 const HostAccount& account,
                                                 std::string_view currency);

// The program's verbs for one purchase (its order number given). Each failure, whatever it is
// (the program missing, a non-zero exit, a reply the door does not take, a time-out), has
// already been written to ERROR.LOG, the program's text escaped; the failure says what it was.
class CheckoutProgram {
 public:
  CheckoutProgram(const OrderDesk& desk, std::string program) : desk_(desk), program_(program) {}

  [[nodiscard]] Result<CheckoutStart> Start(const Purchase& purchase, const HostAccount& account);
  [[nodiscard]] Result<PaymentState> State(const Purchase& purchase, const HostAccount& account);
  [[nodiscard]] Result<void> Cancel(const Purchase& purchase, const HostAccount& account);

  [[nodiscard]] const std::string& Program() const { return program_; }

 private:
  // The run's output when the program did its work (exit code 0), else the failure, logged.
  Result<std::string> RunVerb(const Purchase& purchase, const HostAccount& account,
                              std::string_view verb, std::chrono::milliseconds limit);
  Failure<std::string> Fail(const Purchase& purchase, std::string_view verb, const std::string& why,
                            std::string_view errors);

  const OrderDesk& desk_;
  std::string program_;
};

}  // namespace tallypay
