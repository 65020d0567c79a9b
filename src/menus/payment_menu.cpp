// The payment-method menu: TRANS screen and bar, the card and bank-draft notices (the sysop's
// CARDNOTE and BANKNOTE screens, else the door's own), the readiness question, and each method's
// entries in their fixed order, ending in the method's review form.
#include "menus/payment_menu.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/colored_pieces.h"
#include "doorkit/key_reader.h"
#include "entry/account_entry.h"
#include "entry/bank_draft_forms.h"
#include "entry/card_form.h"
#include "entry/field_editors.h"
#include "entry/field_prompts.h"
#include "entry/routing_entry.h"
#include "menus/online_payment.h"

namespace tallypay {

using enum PcColor;

namespace {

// A notice line: its colour (none: as before), its leading blanks and its text.
struct NoticeLine {
  std::optional<PcColor> color;
  int blanks;
  std::string_view text;
};

constexpr std::optional<PcColor> kAsBefore = std::nullopt;

void WriteNotice(Door& door, std::initializer_list<NoticeLine> lines) {
  for (const NoticeLine& line : lines) {
    if (line.color) door.DoorSetColor(*line.color, black);
    door.DoorWriteLn(std::string(static_cast<std::size_t>(line.blanks), ' ') +
                     std::string(line.text));
  }
}

constexpr std::string_view kNeedCheck = "You will need a CHECK to complete this purchase!";
constexpr std::string_view kNeedSlip =
    "You will need a DEPOSIT SLIP or a PASSBOOK to complete this transaction!";

// A notice screen of the sysop's; false when there is none for the caller's emulation. A RIP
// scene is shown whole, other notices page by page.
bool ShowNoticeFile(Door& door, const Session& session, std::string_view base) {
  return door.DoorShowFile(std::string(base) + "." + session.emulation.Str(),
                           session.emulation != "RIP");
}

constexpr std::string_view kPressAnyKey = "PRESS ANY KEY TO CONTINUE";

Purchase PayByCard(Door& door, Session& session) {
  CardNotice(door, session);
  ChooseCardType(door, session);
  AskCardNumber(door, session);
  AskCardExpiry(door, session);
  AskCardHolder(door, session);
  AskStreet(door, session);
  AskCity(door, session);
  AskState(door, session);
  AskZipCode(door, session);
  AskCountry(door, session);
  AskDayPhone(door, session);
  return CardForm(door, session);
}

// The entries every bank draft shares after its routing number.
void AskAddressAndIdentity(Door& door, Session& session) {
  AskStreet(door, session);
  AskCity(door, session);
  AskState(door, session);
  AskZipCode(door, session);
  AskCountry(door, session);
  AskDayPhone(door, session);
  AskIdentity(door, session);
}

Purchase PayByPersonalCheck(Door& door, Session& session) {
  session.paymentRecord.holderKind = "P";
  AskCheckFirstName(door, session);
  AskCheckLastName(door, session);
  AskCheckSecondFirstName(door, session);
  if (!session.paymentRecord.secondFirstName.Empty()) AskCheckSecondLastName(door, session);
  AskCheckAccount(door, session);
  AskCheckNumber(door, session);
  AskCheckRouting(door, session);
  AskAddressAndIdentity(door, session);
  return PersonalCheckForm(door, session);
}

Purchase PayByCompanyCheck(Door& door, Session& session) {
  session.paymentRecord.holderKind = "B";
  AskCompanyName(door, session);
  AskCheckFirstName(door, session);
  AskCheckLastName(door, session);
  AskCheckAccount(door, session);
  AskCheckNumber(door, session);
  AskCheckRouting(door, session);
  AskAddressAndIdentity(door, session);
  return CompanyCheckForm(door, session);
}

Purchase PayBySavings(Door& door, Session& session) {
  AskSlipFirstName(door, session);
  AskSlipLastName(door, session);
  AskSlipSecondFirstName(door, session);
  AskSlipSecondLastName(door, session);
  AskSavingsAccount(door, session);
  AskSlipRouting(door, session);
  AskAddressAndIdentity(door, session);
  return SavingsForm(door, session);
}

}  // namespace

std::optional<Purchase> PaymentMenu(Door& door, Session& session, OnlineCheckout* checkout) {
  const bool online = checkout != nullptr && checkout->Offered();
  char key = 0;
  for (;;) {
    session.purchaseDecision = 'N';
    door.DoorClrScr();
    door.DoorShowFile("TRANS." + session.emulation.Str(), true);
    if (online) {
      // One bar line as without it, so that a TRANS screen that fits still does.
      WritePieces(door, {BarText("Commands:  ["), BarKey("1-4"), BarText("]  ["), BarKey("5"),
                         BarText("] = Pay online with your phone or browser  ["), BarKey("Q"),
                         BarText("] = Quit")});
    } else {
      WritePieces(door, {BarText("Commands:  ["), BarKey("1-4"), BarText("]    ["), BarKey("Q"),
                         BarText("] = Quit To Main Menu")});
    }
    key = ReadAcceptedKey(door, online ? "12345Q" : "1234Q");
    if (key != '5') break;
    // Back here when the payment did not come through.
    if (std::optional<Purchase> paid = PayOnline(door, session, *checkout)) return paid;
  }
  if (key == 'Q') return std::nullopt;

  if (key == '1') {
    session.paymentRecord.methodCode = "P";
    return PayByCard(door, session);
  }

  door.DoorClrScr();
  BankDraftNotice(door, session);
  session.paymentRecord.methodCode = key == '3' ? "S" : "C";
  // A savings withdrawal is a person's, whatever the caller answers next.
  if (key == '3') session.paymentRecord.holderKind = "P";
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorWriteLn(key == '3' ? kNeedSlip : kNeedCheck);
  door.WriteBlankLines(2);
  door.WriteBlankLines(2);
  AskReady(door);
  if (ReadUpperKey(door) != 'Y') return std::nullopt;

  if (key == '2') return PayByPersonalCheck(door, session);
  if (key == '4') return PayByCompanyCheck(door, session);
  return PayBySavings(door, session);
}

void CardNotice(Door& door, const Session& session) {
  door.DoorClrScr();
  if (ShowNoticeFile(door, session, kCardNoticeScreen)) {
    door.DoorSetColor(lightRed, black);
    door.DoorWriteLn(std::string(28, ' ') + std::string(kPressAnyKey));
    door.DoorSetColor(lightGray, black);
    (void)door.DoorGetKey();
    return;
  }
  WriteNotice(
      door,
      {
          {lightRed, 29, "Please Read Carefully"},
          {yellow, 0, ""},
          {kAsBefore, 0,
           "All Credit Card purchases are processed by KESTREL BUSINESS SERVICES, INC"},
          {kAsBefore, 0, ""},
          {kAsBefore, 8, "Purchase's will appear on your credit card bill as being from:"},
          {kAsBefore, 25, "KESTREL BUSINESS SERVICES, INC."},
          {kAsBefore, 3,
           "Should you have a problem with your billing please contact us at the voice"},
          {kAsBefore, 13, "number or address below.  Thank you for your purchase!"},
          {kAsBefore, 4, "Credit cards are accepted in this door for the sole purpose of making a"},
          {kAsBefore, 35, "purchase."},
          {kAsBefore, 10, "Federal law prohibits the use of a credit card that is known"},
          {kAsBefore, 4, "to be stolen, forged, revolked, cancelled, used by a minor or any other"},
          {kAsBefore, 5, "unauthorized use.  Should anyone try to use a credit card in the above"},
          {kAsBefore, 5, "way, or use a fake card number, they will be subject to prosecution to"},
          {kAsBefore, 5, "the fullest extent of the law.  All information obtained in this door"},
          {kAsBefore, 27, "will be kept confidential."},
          {kAsBefore, 0, ""},
          {red, 27, "KESTREL BUSINESS SERVICES, INC"},
          {kAsBefore, 19, "1200 Harbor Point Road, Suite 4, Wilmington, NC  28401"},
          {kAsBefore, 21, "Voice: (910) 555-0147    BBS: (910) 555-0199"},
          {kAsBefore, 0, ""},
          {lightRed, 28, kPressAnyKey},
      });
  door.DoorSetColor(lightGray, black);
  (void)door.DoorGetKey();
}

void BankDraftNotice(Door& door, const Session& session) {
  if (ShowNoticeFile(door, session, kBankDraftNoticeScreen)) {
    door.PressEnterPrompt();
    return;
  }
  door.WriteBlankLines(2);
  WriteNotice(
      door,
      {
          {kAsBefore, 15, "Kestrel Business Services, Inc. will be  retailing"},
          {kAsBefore, 4,
           "the following purchases to you by using the following banking service "
           "to"},
          {kAsBefore, 3,
           "provide the direct electronic funds transfer from either your checking "
           "or"},
          {kAsBefore, 7, "savings account.  If you have any problems, please contact us at:"},
          {kAsBefore, 33, "(910) 555-0147."},
          {kAsBefore, 0, ""},
          {kAsBefore, 14, "BBS Paywire (TM) By Meridian Banking Systems"},
          {kAsBefore, 0, ""},
          {kAsBefore, 8, "WARNING:  ALL CHECKS WILL BE VERIFIED ONLINE BY MERIDIAN BANKING"},
          {kAsBefore, 6, "SYSTEMS.  CHECK FRAUD IS A FELONY PUNISHABLE BY LAW.  ALL FRADULENT"},
          {kAsBefore, 6, "CHECK WRITTERS WILL BE PROSECUTED AND CHARGED A RETURNED CHECK FEE!"},
      });
  door.WriteBlankLines(5);
  door.PressEnterPrompt();
}

void AskReady(Door& door) {
  WriteConfirmationBox(door,
                       {BarText("         ["), BarKey("Y"), BarText("] = Yes    ["), BarKey("N"),
                        BarText("]=No    ["), BarKey("Q"), BarText("] = Quit Back Main Menu")},
                       6, "        Are you ready to make this transaction?       ");
}

}  // namespace tallypay
