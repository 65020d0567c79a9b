#include "support/order_session.h"

#include <gtest/gtest.h>

#include "app/charge_config.h"
#include "orders/account_update.h"

namespace tallypay::testing {

Session LoadedSession(DoorFixture& fixture, Door& door, char letter) {
  const OrderDesk desk = fixture.Desk();
  Session session;
  const Result<HostAccount> account =
      PrepareAccountUpdate(desk, door.Caller(), door.DropFileType());
  EXPECT_TRUE(account.Ok());
  if (account) session.userNumber = account->userNumber;
  const Result<ChargeFileContent> offer =
      ReadChargeConfig(desk.files, desk.DoorFile("TALLYPAY.DAT"));
  EXPECT_TRUE(offer.Ok());
  if (offer) {
    session.chargeConfig = offer->chargeConfig;
    session.itemTable = offer->itemTable;
  }
  session.menuLetters = BuildMenuLetters(session.itemTable.count);
  session.emulation = "ANS";
  session.selectedItem = static_cast<std::int16_t>(kMenuAlphabet.find(letter) + 1);
  session.selectedLetter = std::string_view(&letter, 1);
  return session;
}

PaymentRecord CardRecord() {
  PaymentRecord r;
  r.methodCode = "P";
  r.cardType = "Visa Card";
  r.cardNumber = "4111-1111-1111-1111";
  r.cardExpiry = "12/29";
  r.cardHolder = "ANN LEE";
  r.street = "12 Main St.";
  r.city = "FAYETTEVILLE";
  r.state = "NC";
  r.zipCode = "28311";
  r.country = "USA";
  r.dayPhone = "910-555-0147";
  return r;
}

PaymentRecord CheckRecord() {
  PaymentRecord r;
  r.methodCode = "C";
  r.holderKind = "P";
  r.firstName = "ANN";
  r.lastName = "LEE";
  r.secondFirstName = "BOB";
  r.secondLastName = "LEE";
  r.accountNumber = "987654";
  r.checkNumber = "1001";
  r.routingNumber = "123456780";
  r.street = "12 Main St.";
  r.city = "FAYETTEVILLE";
  r.state = "NC";
  r.zipCode = "28311";
  r.country = "USA";
  r.dayPhone = "910-555-0147";
  r.idKind = "D";
  r.idNumber = "NCAB-1234";
  return r;
}

}  // namespace tallypay::testing
