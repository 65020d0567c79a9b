// The merchant's side of sealed orders: making a key pair, reading the secret key file, and
// opening sealed records. Only the merchant's tool holds a secret key; the door never links this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orders/sealed_record.h"

namespace tallypay {

struct OrderKeyPair {
  OrderKeyBytes publicKey{};
  OrderKeyBytes secretKey{};
};

// A new key pair, or nothing when the crypto library cannot start.
[[nodiscard]] std::optional<OrderKeyPair> MakeOrderKeyPair();

// The key pair of a secret key file's bytes (the public half is derived from the secret one), or
// why the bytes are not a secret key file.
[[nodiscard]] Result<OrderKeyPair> ParseSecretKeyFile(std::string_view bytes);

// The plain bytes a sealed box was made of, or nothing when it does not open with these keys
// (another key, or a damaged box).
[[nodiscard]] std::optional<std::string> OpenSealedBox(std::string_view box,
                                                       const OrderKeyPair& keys);

}  // namespace tallypay
