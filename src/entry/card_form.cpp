// The credit-card path after the field prompts: the card-type menu, the review form with its
// twelve lines, the card checks, and the form's ends.
#include <string>

#include "doorkit/key_reader.h"
#include "entry/field_prompts.h"
#include "entry/payment_entries.h"
#include "entry/review_screen.h"
#include "orders/order_record.h"
#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

namespace {

constexpr std::string_view kCardBoxes[] = {
    "                  ╔══════════╗                     ╔════════╗"_cp437,
    "           V      ║   VISA   ║                 J   ║   JCB  ║"_cp437,
    "                  ╚══════════╝                     ╚════════╝"_cp437,
};
constexpr std::string_view kMoreCardBoxes[] = {
    "                  ╔═════════╗                      ╔════════╗"_cp437,
    "           A      ║  AMEX   ║                  M   ║ MASTER ║"_cp437,
    "                  ╚═════════╝                      ╚════════╝"_cp437,
};

struct CardChoice {
  char key;
  std::string_view cardType;
};

constexpr CardChoice kCardChoices[] = {
    {'A', "American Express Card"},
    {'V', "Visa Card"},
    {'M', "Master Card"},
    {'J', "Japanese Credit Bank"},
};

// One editable line of the review form; every label is 26 characters, the colon last.
struct CardLine {
  char key;
  std::string_view label;
  std::string_view (*value)(const PaymentRecord&);
  void (*edit)(Door&, Session&);
};

constexpr CardLine kCardLines[] = {
    {'1', " CARD TYPE               :", [](const PaymentRecord& r) { return r.cardType.View(); },
     ChooseCardType},
    {'2', " CARD NUMBER             :", [](const PaymentRecord& r) { return r.cardNumber.View(); },
     AskCardNumber},
    {'3', " CARD EXPIRATION DATE    :", [](const PaymentRecord& r) { return r.cardExpiry.View(); },
     AskCardExpiry},
    {'4', " NAME AS APPEARS ON CARD :", [](const PaymentRecord& r) { return r.cardHolder.View(); },
     AskCardHolder},
    {'5', " ADDRESS                 :", [](const PaymentRecord& r) { return r.street.View(); },
     AskStreet},
    {'6', " CITY                    :", [](const PaymentRecord& r) { return r.city.View(); },
     AskCity},
    {'7', " STATE                   :", [](const PaymentRecord& r) { return r.state.View(); },
     AskState},
    {'8', " ZIP CODE                :", [](const PaymentRecord& r) { return r.zipCode.View(); },
     AskZipCode},
    {'9', " COUNTRY                 :", [](const PaymentRecord& r) { return r.country.View(); },
     AskCountry},
    {'0', " DAY TIME PHONE NUMBER   :", [](const PaymentRecord& r) { return r.dayPhone.View(); },
     AskDayPhone},
};

// Card-number prefix rule: digit must first occur at position in the number as typed.
struct PrefixRule {
  std::string_view cardType;
  char digit;
  std::size_t position;
};

// In effect: American Express 3, Visa 4, Master Card 5, Japanese Credit Bank 35.
constexpr PrefixRule kPrefixRules[] = {
    {"American Express Card", '3', 0}, {"Visa Card", '4', 0},
    {"Master Card", '5', 0},           {"Japanese Credit Bank", '3', 0},
    {"Japanese Credit Bank", '5', 1},
};

struct FilledRule {
  std::string_view (*field)(const PaymentRecord&);
  std::string_view message;
};

constexpr FilledRule kCardFilledRules[] = {
    {[](const PaymentRecord& r) { return r.dayPhone.View(); }, "INVALID DAY TIME PHONE NUMBER"},
    {[](const PaymentRecord& r) { return r.street.View(); }, "INVALID ADDRESS"},
    {[](const PaymentRecord& r) { return r.city.View(); }, "INVALID CITY"},
    {[](const PaymentRecord& r) { return r.state.View(); }, "INVALID STATE"},
    {[](const PaymentRecord& r) { return r.zipCode.View(); }, "INVALID ZIP CODE"},
    {[](const PaymentRecord& r) { return r.cardExpiry.View(); }, "INVALID EXPIRATION DATE OF CARD"},
};

const CardLine* CardLineOf(char key) {
  for (const CardLine& line : kCardLines) {
    if (line.key == key) return &line;
  }
  return nullptr;
}

void DrawCardForm(Door& door, Session& session) {
  FinalHeader(door);
  ReviewLine(door, " ", " USER NAME               :", door.Caller().userName.View());
  ReviewLine(door, " ", " USER NUMBER             :", session.userNumber.View());
  for (const CardLine& line : kCardLines) {
    ReviewLine(door, std::string_view(&line.key, 1), line.label, line.value(session.paymentRecord));
  }
  door.WriteBlankLines(2);
  CheckCardForm(session);
  door.DoorWriteLn("           " + session.formError.Str());
  door.WriteBlankLines(1);
  FormCommandLine(door, "1-0");
}

}  // namespace

void ChooseCardType(Door& door, Session& session) {
  door.DoorClrScr();
  door.WriteBlankLines(2);
  door.DoorSetColor(white, black);
  for (std::string_view line : kCardBoxes) door.DoorWriteLn(line);
  door.WriteBlankLines(1);
  door.DoorSetColor(lightBlue, black);
  for (std::string_view line : kMoreCardBoxes) door.DoorWriteLn(line);
  door.WriteBlankLines(4);
  door.DoorSetColor(yellow, black);
  door.DoorWriteLn("      All cardnames used are registered trademarks of respective companies");
  door.WriteBlankLines(2);
  door.DoorSetColor(lightRed, black);
  door.DoorWriteLn("Enter the Letter of the credit card you want use");
  door.DoorWriteLn("CARD  [ A,V,J,M ]  Q = Quit Back To BBS -> ");
  door.DoorSetColor(lightGray, black);
  std::string accepted = "Q";
  for (const CardChoice& choice : kCardChoices) accepted.push_back(choice.key);
  const char key = ReadAcceptedKey(door, accepted);
  if (key == 'Q') EndDoor(0);
  for (const CardChoice& choice : kCardChoices) {
    if (choice.key == key) session.paymentRecord.cardType = choice.cardType;
  }
}

void CheckCardForm(Session& session) {
  const PaymentRecord& record = session.paymentRecord;
  session.formError.Clear();
  for (const PrefixRule& rule : kPrefixRules) {
    if (record.cardType.View() == rule.cardType &&
        record.cardNumber.View().find(rule.digit) != rule.position) {
      session.formError = "INVALID CARD NUMBER";
    }
  }
  for (const FilledRule& rule : kCardFilledRules) {
    if (rule.field(record).empty()) session.formError = rule.message;
  }
}

void CardForm(Door& door, Session& session) {
  for (;;) {
    DrawCardForm(door, session);
    char key = 0;
    const CardLine* line = nullptr;
    do {
      key = UpperCaseChar(static_cast<char>(door.DoorGetKey()));
      line = CardLineOf(key);
    } while (line == nullptr && key != 'Q' && key != 'S');
    if (line != nullptr) {
      line->edit(door, session);
      continue;
    }
    if (key == 'Q') EndDoor(0);
    CheckCardForm(session);
    if (!session.formError.Empty()) FormErrorScreen(door, session, ErrorScreenEnd::cardForm);
    CleanCardNumber(session.paymentRecord);
    AcceptPurchase(door, session);
  }
}

}  // namespace tallypay
