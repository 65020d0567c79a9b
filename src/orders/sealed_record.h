// Sealed orders: an order line made readable to the holder of the merchant's secret key alone
// (a libsodium sealed box), kept as one line of the order file beside plain ones, and the key
// files that carry the merchant's keys.
//
// A sealed record is "TPSEALED2 ", the base64 (standard alphabet, padded) of the sealed box of
// the whole plain order line, CR LF included, followed by the order's facts (orders/order_facts.h),
// and CR LF. The first version, "TPSEALED1 ", sealed the order line alone; it stays readable.
// A key file is one line: its kind's prefix, a blank and the base64 of the 32 key bytes, then a
// line end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orders/order_facts.h"
#include "text/result.h"

namespace tallypay {

inline constexpr std::string_view kSealedRecordPrefix = "TPSEALED1 ";
inline constexpr std::string_view kSealedFactsRecordPrefix = "TPSEALED2 ";
inline constexpr std::string_view kPublicKeyPrefix = "tallypay-order-public-key-1";
inline constexpr std::string_view kSecretKeyPrefix = "tallypay-order-secret-key-1";

inline constexpr std::size_t kKeyBytes = 32;
using OrderKeyBytes = std::array<std::uint8_t, kKeyBytes>;

// What a sealed box adds to the bytes it seals: the sender's one-time public key and the tag.
inline constexpr std::size_t kSealOverhead = 48;

// False when the crypto library cannot start (no source of randomness): nothing can be sealed.
[[nodiscard]] Result<void> StartSealing();

// The sealed record of one plain order line (its CR LF included), CR LF included. Needs
// StartSealing first; a failure of the library throws IoFailure, so no plain line is ever written
// in its place.
[[nodiscard]] std::string SealOrderLine(std::string_view plainLine, const OrderKeyBytes& key);

// The sealed record of one plain order line (its CR LF included) with the order's facts beside
// it, CR LF included; as SealOrderLine otherwise.
[[nodiscard]] std::string SealOrderRecord(std::string_view plainLine, const OrderFacts& facts,
                                          const OrderKeyBytes& key);

// The key of a key file's bytes of the given kind, or why the bytes are not such a key file.
[[nodiscard]] Result<OrderKeyBytes> ParseKeyFile(std::string_view bytes, std::string_view prefix);

// A key file's one line for a key of the given kind, LF included.
[[nodiscard]] std::string KeyFileText(const OrderKeyBytes& key, std::string_view prefix);

// Base64 of bytes, standard alphabet with padding.
[[nodiscard]] std::string Base64(std::string_view bytes);
// The bytes of strict base64 (standard alphabet, padded, nothing else), or nothing.
[[nodiscard]] std::optional<std::string> FromBase64(std::string_view text);

}  // namespace tallypay
