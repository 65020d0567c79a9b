// Sealing order lines with libsodium, and the text forms of records and keys.
#include "orders/sealed_record.h"

#include <sodium.h>

#include <cerrno>

#include "platform/io_failure.h"

namespace tallypay {

static_assert(crypto_box_PUBLICKEYBYTES == kKeyBytes && crypto_box_SECRETKEYBYTES == kKeyBytes);
static_assert(crypto_box_SEALBYTES == kSealOverhead);

namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The text without one final line end (LF or CR LF).
std::string_view WithoutLineEnd(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

std::string SealedRecord(std::string_view prefix, std::string_view plain,
                         const OrderKeyBytes& key) {
  std::string box(plain.size() + crypto_box_SEALBYTES, '\0');
  if (crypto_box_seal(reinterpret_cast<unsigned char*>(box.data()), Bytes(plain), plain.size(),
                      key.data()) != 0) {
    throw IoFailure{EIO, "cannot seal the order"};
  }
  std::string record(prefix);
  record += Base64(box);
  record += "\r\n";
  return record;
}

}  // namespace

Result<void> StartSealing() {
  if (sodium_init() < 0) return Failure{"the crypto library does not start"};
  return {};
}

std::string Base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), Bytes(bytes), bytes.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer the decoder stops at the first byte that is not base64 instead of
  // failing; anything left over makes the text no base64.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, kVariant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::string SealOrderLine(std::string_view plainLine, const OrderKeyBytes& key) {
  return SealedRecord(kSealedRecordPrefix, plainLine, key);
}

std::string SealOrderRecord(std::string_view plainLine, const OrderFacts& facts,
                            const OrderKeyBytes& key) {
  std::string plain(plainLine);
  plain += OrderFactsText(facts);
  const std::string record = SealedRecord(kSealedFactsRecordPrefix, plain, key);
  sodium_memzero(plain.data(), plain.size());
  return record;
}

Result<OrderKeyBytes> ParseKeyFile(std::string_view bytes, std::string_view prefix) {
  const std::string_view line = WithoutLineEnd(bytes);
  if (!line.starts_with(prefix) || line.size() == prefix.size() || line[prefix.size()] != ' ') {
    return Failure{std::string("not a ") + std::string(prefix) + " file"};
  }
  const std::optional<std::string> key = FromBase64(line.substr(prefix.size() + 1));
  if (!key || key->size() != kKeyBytes) return Failure{"its key is damaged"};
  OrderKeyBytes result{};
  for (std::size_t i = 0; i < kKeyBytes; ++i) result[i] = static_cast<std::uint8_t>((*key)[i]);
  return result;
}

std::string KeyFileText(const OrderKeyBytes& key, std::string_view prefix) {
  std::string text(prefix);
  text += ' ';
  text += Base64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  text += '\n';
  return text;
}

}  // namespace tallypay
