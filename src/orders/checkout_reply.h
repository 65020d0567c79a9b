// What a checkout program prints, read as outside input: start's one JSON object with the payment
// link and the program's reference, and state's one word. Anything else is the program failing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/result.h"

namespace tallypay {

// The version of the protocol the door speaks with its checkout program.
inline constexpr int kCheckoutProtocol = 1;
// A link is printable ASCII of at most this many bytes; a reference, of at most 64.
inline constexpr std::size_t kCheckoutLinkLimit = 512;
inline constexpr std::size_t kCheckoutReferenceLimit = 64;

struct CheckoutStart {
  std::string url;        // https:// or http://, printable ASCII
  std::string reference;  // printable ASCII without blanks
  std::string expires;    // as the program gave it; empty when it gave none
  // false: the processor's confirmation comes later (a merchant who checks by hand), and the
  // door does not wait for it.
  bool waits = true;

  bool operator==(const CheckoutStart&) const = default;
};

enum class PaymentState { paid, open, expired, canceled };

// start's reply: one JSON object on one line (a line end after it, nothing more) holding
// "protocol": 1, "url" and "ref", and optionally "expires" (a string) and "wait" (true or
// false); other members are passed over. The failure says what is wrong, for ERROR.LOG.
[[nodiscard]] Result<CheckoutStart> ReadStartReply(std::string_view output);

// state's reply: paid, open, expired or canceled, and a line end.
[[nodiscard]] Result<PaymentState> ReadStateReply(std::string_view output);

[[nodiscard]] std::string_view PaymentStateName(PaymentState state);

}  // namespace tallypay
