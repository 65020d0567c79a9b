// Building the order line from the payment record, the chosen item and the date.
#include "orders/order_record.h"

#include <array>
#include <cstring>
#include <string_view>

#include "orders/order_file.h"
#include "orders/sealed_record.h"
#include "text/text.h"

namespace tallypay {
namespace {

// A key file is one short line; anything larger under its name is something else.
constexpr std::size_t kKeyFileLimit = 4096;

// The order line quotes fields without escaping, so a caller's double quote or line end would
// close a field early or start a forged record: such bytes are replaced before writing.
std::string CallerField(std::string_view typed) {
  std::string field(typed);
  for (char& c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      c = '\'';
    } else if (byte < 32 || byte == 127) {
      c = ' ';
    }
  }
  return field;
}

std::string WithoutChars(std::string text, std::string_view removed) {
  for (char c : removed) text = StripChar(text, c);
  return text;
}

}  // namespace

std::string OrderLinePrice(std::string_view price) {
  return WithoutChars(std::string(price), " .$");
}

void CleanCardNumber(PaymentRecord& record) {
  record.cardNumber = WithoutChars(record.cardNumber.Str(), "- \\/_");
}

std::string BuildOrderLine(const Purchase& purchase, std::string_view sellerId,
                           const ClockStamp& stamp) {
  const PaymentRecord& record = purchase.paymentRecord;
  const SaleItem& item = purchase.item;
  const bool licence = record.idKind.View() == "D";
  const bool socialSecurity = record.idKind.View() == "S";

  const std::array<std::string, kOrderFields> fields = {
      std::string(sellerId),
      CallerField(record.methodCode),
      OrderLinePrice(item.price),
      CallerField(record.cardNumber),
      WithoutChars(CallerField(record.dayPhone), " -"),
      CallerField(record.cardExpiry),
      CallerField(record.cardHolder),
      CallerField(record.street),
      CallerField(record.city),
      CallerField(record.state),
      CallerField(record.zipCode),
      CallerField(record.country),
      DateText(stamp),
      CallerField(record.companyName),
      CallerField(record.firstName),
      CallerField(record.lastName),
      CallerField(record.secondFirstName),
      CallerField(record.secondLastName),
      CallerField(record.routingNumber),
      CallerField(record.checkNumber),
      CallerField(record.accountNumber),
      licence ? CallerField(record.idNumber) : std::string(),
      socialSecurity ? CallerField(record.idNumber) : std::string(),
      CallerField(record.holderKind),
      item.description.Str(),
  };

  std::string line = "\"";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += "\",\"";
    line += fields[i];
  }
  line += "\"\r\n";
  return line;
}

Result<OrderKeyBytes> ReadOrderKey(Files& files, const std::filesystem::path& path) {
  const FileResult<std::string> content = files.ReadWhole(path, kKeyFileLimit);
  if (!content) {
    const FileFault& fault = content.Error();
    if (fault.kind == FileFaultKind::notRegular) return Failure{"IS NOT A REGULAR FILE"};
    if (fault.kind == FileFaultKind::tooLarge) return Failure{"IS NOT A PUBLIC ORDER KEY"};
    return Failure{std::string("CANNOT BE READ: ") + std::strerror(fault.error)};
  }
  // The door must never hold the merchant's secret key: one given by mistake is refused.
  if (content->starts_with(kSecretKeyPrefix)) {
    return Failure{"IS THE SECRET KEY: GIVE THE DOOR THE PUBLIC ONE"};
  }
  const Result<OrderKeyBytes> parsed = ParseKeyFile(*content, kPublicKeyPrefix);
  if (!parsed) return Failure{"IS NOT A PUBLIC ORDER KEY"};
  if (!StartSealing()) return Failure{"CANNOT SEAL: THE CRYPTO LIBRARY DOES NOT START"};
  return *parsed;
}

Result<std::optional<OrderKeyBytes>> LoadOrderKey(const OrderDesk& desk) {
  const std::string& name = desk.settings.orderKeyPath;
  if (name.empty()) return std::optional<OrderKeyBytes>();
  const Result<OrderKeyBytes> key = ReadOrderKey(desk.files, desk.ConfiguredPath(name));
  if (!key) return Failure{"ORDER KEY " + name + " " + key.Error() + "!"};
  return std::optional<OrderKeyBytes>(*key);
}

Result<void> CheckOrderFile(const OrderDesk& desk, const ChargeConfig& chargeConfig) {
  const std::string_view name = chargeConfig.orderFileName.View();
  if (const Result<void, FileFault> writable = desk.files.CanAppend(desk.ConfiguredPath(name));
      !writable) {
    return Failure{"ORDER FILE " + std::string(name) +
                   " CANNOT BE WRITTEN: " + writable.Error().detail + "!"};
  }
  return {};
}

}  // namespace tallypay
