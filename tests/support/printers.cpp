#include "support/printers.h"

#include <optional>
#include <string>

namespace tallypay {
namespace {

// Writes "name=value" pieces, one per line.
class FieldWriter {
 public:
  explicit FieldWriter(std::ostream* out) : out_(*out) {}
  template <std::size_t N>
  FieldWriter& operator()(const char* name, const Text<N>& value) {
    out_ << "\n  " << name << "=\"" << EscapeControlBytes(value.View()) << '"';
    return *this;
  }
  FieldWriter& operator()(const char* name, const std::string& value) {
    out_ << "\n  " << name << "=\"" << EscapeControlBytes(value) << '"';
    return *this;
  }
  template <typename T>
  FieldWriter& operator()(const char* name, const std::optional<T>& value) {
    out_ << "\n  " << name << "=";
    if (value) {
      out_ << *value;
    } else {
      out_ << "(none)";
    }
    return *this;
  }
  template <typename T>
  FieldWriter& operator()(const char* name, const T& value) {
    out_ << "\n  " << name << "=" << +value;
    return *this;
  }

 private:
  std::ostream& out_;
};

}  // namespace

void PrintTo(const CallerInfo& info, std::ostream* out) {
  const auto& [userName, userFirstName, location, phoneNumber, ansiGraphics, securityLevel,
               baudRate, timeLeft, bbsName, sysopName, lockedRate, dropPath, alias, errorCorrecting,
               nodeNumber, nonstandardIrq, comPort, linkedWithoutRate, linkHandle, linkHandleEmpty,
               callerOnHandle, userNumber] = info;
  *out << "CallerInfo{";
  FieldWriter{out}("userName", userName)("userFirstName", userFirstName)("location", location)(
      "phoneNumber", phoneNumber)("ansiGraphics", ansiGraphics)("securityLevel", securityLevel)(
      "baudRate", baudRate)("timeLeft", timeLeft)("bbsName", bbsName)("sysopName", sysopName)(
      "lockedRate", lockedRate)("dropPath", dropPath)("alias", alias)(
      "errorCorrecting", errorCorrecting)("nodeNumber", nodeNumber)(
      "nonstandardIrq", nonstandardIrq)("comPort", comPort)("linkedWithoutRate", linkedWithoutRate)(
      "linkHandle", linkHandle)("linkHandleEmpty", linkHandleEmpty)(
      "callerOnHandle", callerOnHandle)("userNumber", userNumber);
  *out << "}";
}

void PrintTo(const SaleItem& item, std::ostream* out) {
  const auto& [price, minutes, securityLevel, description] = item;
  *out << "SaleItem{";
  FieldWriter{out}("price", price)("minutes", minutes)("securityLevel", securityLevel)(
      "description", description);
  *out << "}";
}

void PrintTo(const PaymentRecord& record, std::ostream* out) {
  const auto& [methodCode, cardType, cardNumber, dayPhone, cardExpiry, cardHolder, street, city,
               state, zipCode, country, companyName, firstName, lastName, secondFirstName,
               secondLastName, routingNumber, checkNumber, accountNumber, idKind, idNumber,
               holderKind] = record;
  *out << "PaymentRecord{";
  FieldWriter{out}("methodCode", methodCode)("cardType", cardType)("cardNumber", cardNumber)(
      "dayPhone", dayPhone)("cardExpiry", cardExpiry)("cardHolder", cardHolder)("street", street)(
      "city", city)("state", state)("zipCode", zipCode)("country", country)(
      "companyName", companyName)("firstName", firstName)("lastName", lastName)(
      "secondFirstName", secondFirstName)("secondLastName", secondLastName)(
      "routingNumber", routingNumber)("checkNumber", checkNumber)("accountNumber", accountNumber)(
      "idKind", idKind)("idNumber", idNumber)("holderKind", holderKind);
  *out << "}";
}

void PrintTo(const Purchase& purchase, std::ostream* out) {
  const auto& [itemNumber, letter, item, paymentRecord, processorReference, orderNumber] = purchase;
  *out << "Purchase{";
  FieldWriter{out}("itemNumber", itemNumber)("letter", letter)(
      "processorReference", processorReference)("orderNumber", orderNumber);
  *out << "\n  item=";
  PrintTo(item, out);
  *out << "\n  paymentRecord=";
  PrintTo(paymentRecord, out);
  *out << "}";
}

void PrintTo(const AccountUpgrade& upgrade, std::ostream* out) {
  const auto& [level, minutes] = upgrade;
  *out << "AccountUpgrade{";
  FieldWriter{out}("level", level)("minutes", minutes);
  *out << "}";
}

}  // namespace tallypay
