#include "support/order_lines.h"

#include <initializer_list>

namespace tallypay::testing {

std::string OrderLineText(const OrderLineFields& f) {
  std::string line;
  for (const std::string* field : {&f.sellerId,
                                   &f.method,
                                   &f.price,
                                   &f.cardNumber,
                                   &f.dayPhone,
                                   &f.cardExpiry,
                                   &f.cardHolder,
                                   &f.street,
                                   &f.city,
                                   &f.state,
                                   &f.zipCode,
                                   &f.country,
                                   &f.date,
                                   &f.companyName,
                                   &f.firstName,
                                   &f.lastName,
                                   &f.secondFirstName,
                                   &f.secondLastName,
                                   &f.routingNumber,
                                   &f.checkNumber,
                                   &f.accountNumber,
                                   &f.driversLicence,
                                   &f.socialSecurityNumber,
                                   &f.holderKind,
                                   &f.description}) {
    line += line.empty() ? "\"" : "\",\"";
    line += *field;
  }
  return line + "\"\r\n";
}

std::string OrderLine(const std::vector<std::string>& fields) {
  std::string line = "\"";
  for (std::size_t i = 0; i < 25; ++i) {
    if (i > 0) line += "\",\"";
    if (i < fields.size()) line += fields[i];
  }
  return line + "\"\r\n";
}

}  // namespace tallypay::testing
