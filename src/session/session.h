// The order logic's shared records: the sysop's offer, what the caller chose and typed, and the
// host's drop file as read at start-up. Data only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/text.h"
#include "text/wiping.h"

namespace tallypay {

// TALLYPAY.DAT's settings.
struct ChargeConfig {
  LongText introOption;    // "BYPASS" skips the intro screen
  Text<40> orderFileName;  // where accepted orders are appended
  LongText sellerId;       // first field of every order line

  bool operator==(const ChargeConfig&) const = default;
};

// One item for sale, each field the exact text of its columns.
struct SaleItem {
  Text<7> price;          // as the sysop wrote it, e.g. "  25.00"
  Text<4> minutes;        // "0   " leaves the caller's time unchanged
  Text<3> securityLevel;  // "0  " leaves the caller's level unchanged
  Text<35> description;

  bool operator==(const SaleItem&) const = default;
};

// An item's texts that mean "leave the caller's value as it is".
inline constexpr std::string_view kUnchangedMinutes = "0   ";
inline constexpr std::string_view kUnchangedLevel = "0  ";

inline constexpr int kMaxItems = 25;
// Item n is offered under the n-th letter: Q stays the quit key.
inline constexpr std::string_view kMenuAlphabet = "ABCDEFGHIJKLMNOPRSTUVWXYZ";

struct ItemTable {
  std::array<SaleItem, kMaxItems> items{};
  std::int16_t count = 0;
  // Item numbers are 1-based.
  [[nodiscard]] const SaleItem& Item(int n) const { return items[static_cast<std::size_t>(n - 1)]; }
  [[nodiscard]] SaleItem& Item(int n) { return items[static_cast<std::size_t>(n - 1)]; }
};

// Every field a payment form can fill; the widths are the order line's.
struct PaymentRecord {
  Text<40> methodCode;  // "P" card, "C" personal or company check, "S" savings withdrawal
  Text<30> cardType;
  Text<50> cardNumber;
  Text<50> dayPhone;
  Text<50> cardExpiry;
  Text<50> cardHolder;
  Text<50> street;
  Text<50> city;
  Text<2> state;
  Text<50> zipCode;
  Text<50> country;
  LongText companyName;
  Text<40> firstName;
  Text<40> lastName;
  Text<40> secondFirstName;
  Text<40> secondLastName;
  LongText routingNumber;
  LongText checkNumber;
  Text<40> accountNumber;
  Text<1> idKind;  // "D" driver's licence, "S" social security number
  LongText idNumber;
  LongText holderKind;  // "P" a person, "B" a business

  bool operator==(const PaymentRecord&) const = default;
};

// Once the order line is on disk the numbers are needed nowhere else: the card's number and
// expiry, the bank account and routing numbers and the identity number are wiped.
inline void WipePaymentNumbers(PaymentRecord& record) {
  Wipe(record.cardNumber);
  Wipe(record.cardExpiry);
  Wipe(record.routingNumber);
  Wipe(record.accountNumber);
  Wipe(record.idNumber);
}

// The caller's note to the sysop, as far as it was typed.
struct PurchaseNote {
  std::array<Text<75>, 5> lines{};
  // The line being typed; a call that ends before its Enter still leaves it to the log.
  std::string typing;

  bool operator==(const PurchaseNote&) const = default;
};

struct Session {
  Text<3> emulation;  // "RIP", "ANS" or "ASC"; also the extension of every screen file
  ChargeConfig chargeConfig;
  ItemTable itemTable;
  Text<25> menuLetters;

  std::int16_t selectedItem = 0;  // 1-based
  Text<1> selectedLetter;
  char purchaseDecision = ' ';  // "Y", "N" or "Q"; neither Y nor N before the first answer

  PaymentRecord paymentRecord;
  LongText formError;
  char routingCheck = 'N';

  // The caller's user number: SFDOORS.DAT's line 1, else the drop file's own, else "0".
  LongText userNumber;
};

}  // namespace tallypay
