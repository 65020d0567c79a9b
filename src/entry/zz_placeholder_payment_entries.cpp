// Stand-ins for the card and bank paths the payment menu calls, until the payment paths land.
#include "entry/payment_entries.h"

namespace tallypay {

// Each stands in until the payment paths land: entries return at once, forms end the door.
void ChooseCardType(Door&, Session&) {}
void AskCheckRouting(Door&, Session&) {}
void AskSlipRouting(Door&, Session&) {}
void AskCheckAccount(Door&, Session&) {}
void AskSavingsAccount(Door&, Session&) {}
void AskIdentity(Door&, Session&) {}
void CardForm(Door&, Session&) {
  EndDoor(0);
}
void PersonalCheckForm(Door&, Session&) {
  EndDoor(0);
}
void CompanyCheckForm(Door&, Session&) {
  EndDoor(0);
}
void SavingsForm(Door&, Session&) {
  EndDoor(0);
}

}  // namespace tallypay
