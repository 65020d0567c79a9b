// Key pairs and opening sealed boxes with libsodium.
#include "orders_tool/order_keys.h"

#include <sodium.h>

namespace tallypay {

std::optional<OrderKeyPair> MakeOrderKeyPair() {
  if (sodium_init() < 0) return std::nullopt;
  OrderKeyPair keys;
  if (crypto_box_keypair(keys.publicKey.data(), keys.secretKey.data()) != 0) return std::nullopt;
  return keys;
}

Result<OrderKeyPair> ParseSecretKeyFile(std::string_view bytes) {
  if (bytes.starts_with(kPublicKeyPrefix)) {
    return Failure{"this is the public key; opening orders needs the secret one"};
  }
  const Result<OrderKeyBytes> parsed = ParseKeyFile(bytes, kSecretKeyPrefix);
  if (!parsed) return parsed.AsFailure();
  if (sodium_init() < 0) return Failure{"the crypto library cannot start"};
  OrderKeyPair keys;
  keys.secretKey = *parsed;
  if (crypto_scalarmult_base(keys.publicKey.data(), keys.secretKey.data()) != 0) {
    return Failure{"its key is damaged"};
  }
  return keys;
}

std::optional<std::string> OpenSealedBox(std::string_view box, const OrderKeyPair& keys) {
  if (box.size() < crypto_box_SEALBYTES) return std::nullopt;
  std::string plain(box.size() - crypto_box_SEALBYTES, '\0');
  if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()),
                           reinterpret_cast<const unsigned char*>(box.data()), box.size(),
                           keys.publicKey.data(), keys.secretKey.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace tallypay
