// Order lines for the tests, written by the names of their fields.
#pragma once

#include <string>
#include <vector>

namespace tallypay::testing {

// The 25 fields of an order line in their order, each empty unless given.
struct OrderLineFields {
  std::string sellerId{};
  std::string method{};
  std::string price{};
  std::string cardNumber{};
  std::string dayPhone{};
  std::string cardExpiry{};
  std::string cardHolder{};
  std::string street{};
  std::string city{};
  std::string state{};
  std::string zipCode{};
  std::string country{};
  std::string date{};
  std::string companyName{};
  std::string firstName{};
  std::string lastName{};
  std::string secondFirstName{};
  std::string secondLastName{};
  std::string routingNumber{};
  std::string checkNumber{};
  std::string accountNumber{};
  std::string driversLicence{};
  std::string socialSecurityNumber{};
  std::string holderKind{};
  std::string description{};
};

// The line as the door writes it: every field quoted, commas between, CR LF.
[[nodiscard]] std::string OrderLineText(const OrderLineFields& fields);
// The same of the first fields given in order, the rest empty.
[[nodiscard]] std::string OrderLine(const std::vector<std::string>& fields);

}  // namespace tallypay::testing
