// The credit-card path after the field prompts: the card-type menu, the review form's twelve
// lines (run by the review screens' one form loop) and the card checks.
#include "entry/card_form.h"

#include <string>

#include "doorkit/key_reader.h"
#include "entry/card_checks.h"
#include "entry/field_prompts.h"
#include "entry/review_screen.h"
#include "orders/order_record.h"
#include "text/cp437.h"

namespace tallypay {

using enum PcColor;

namespace {

// Kept apart from kMoreCardBoxes because ChooseCardType draws the two rows in different colours.
// The letters beside the boxes are the keys of kCardChoices and have to be changed together with
// them.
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

// Ties a menu key to the text stored in the record. A new card needs an entry here, a box, a
// letter in the prompt and its prefix rules.
struct CardChoice {
  char key;
  // Must match the text in kPrefixRules exactly; with any difference no prefix rule would apply to
  // that card.
  std::string_view cardType;
};

constexpr CardChoice kCardChoices[] = {
    {'A', "American Express Card"},
    {'V', "Visa Card"},
    {'M', "Master Card"},
    {'J', "Japanese Credit Bank"},
};

// The name comes from the door's caller information, the user number below from the session. Both
// lines are for display: they have a blank for a key and no edit function.
std::string UserName(const Door& door, const Session&) {
  return door.Caller().userName.Str();
}
std::string UserNumber(const Door&, const Session& session) {
  return session.userNumber.Str();
}

// The review form: the caller's two lines, then one retypeable line per field; every label is
// 26 characters, the colon last.
constexpr ReviewItem kCardLines[] = {
    {' ', " USER NAME               :", UserName},
    {' ', " USER NUMBER             :", UserNumber},
    {'1', " CARD TYPE               :", RecordField<&PaymentRecord::cardType>, ChooseCardType},
    {'2', " CARD NUMBER             :", RecordField<&PaymentRecord::cardNumber>, AskCardNumber},
    {'3', " CARD EXPIRATION DATE    :", RecordField<&PaymentRecord::cardExpiry>, AskCardExpiry},
    {'4', " NAME AS APPEARS ON CARD :", RecordField<&PaymentRecord::cardHolder>, AskCardHolder},
    {'5', " ADDRESS                 :", RecordField<&PaymentRecord::street>, AskStreet},
    {'6', " CITY                    :", RecordField<&PaymentRecord::city>, AskCity},
    {'7', " STATE                   :", RecordField<&PaymentRecord::state>, AskState},
    {'8', " ZIP CODE                :", RecordField<&PaymentRecord::zipCode>, AskZipCode},
    {'9', " COUNTRY                 :", RecordField<&PaymentRecord::country>, AskCountry},
    {'0', " DAY TIME PHONE NUMBER   :", RecordField<&PaymentRecord::dayPhone>, AskDayPhone},
};
static_assert(LabelsAreWide(kCardLines, 26));

// Unlike the prefix rules these apply to every card type. The function returns the field's text,
// and an empty text is the failure.
struct FilledRule {
  std::string_view (*field)(const PaymentRecord&);
  std::string_view message;
};

// Card number is not listed because the prefix rules cover it: in an empty number find returns
// npos, which matches no position.
constexpr FilledRule kCardFilledRules[] = {
    {[](const PaymentRecord& r) { return r.dayPhone.View(); }, "INVALID DAY TIME PHONE NUMBER"},
    {[](const PaymentRecord& r) { return r.street.View(); }, "INVALID ADDRESS"},
    {[](const PaymentRecord& r) { return r.city.View(); }, "INVALID CITY"},
    {[](const PaymentRecord& r) { return r.state.View(); }, "INVALID STATE"},
    {[](const PaymentRecord& r) { return r.zipCode.View(); }, "INVALID ZIP CODE"},
    {[](const PaymentRecord& r) { return r.cardExpiry.View(); }, "INVALID EXPIRATION DATE OF CARD"},
};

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
  // Built from the table, giving "QAVMJ", so each card that can be chosen is also an accepted key.
  // The letters in the prompt above are separate text.
  std::string accepted = "Q";
  for (const CardChoice& choice : kCardChoices) accepted.push_back(choice.key);
  const char key = ReadAcceptedKey(door, accepted);
  // Quitting from this menu ends the door with 0, whereas Q in the field editors ends it with 1.
  if (key == 'Q') EndDoor(0);
  for (const CardChoice& choice : kCardChoices) {
    // Stores the full text, not the letter, as both the review line and the prefix rules work on
    // it.
    if (choice.key == key) session.paymentRecord.cardType = choice.cardType;
  }
}

void CheckCardForm(Session& session, const LocalTime& today) {
  const PaymentRecord& record = session.paymentRecord;
  session.formError.Clear();
  if (!CardNumberFits(record.cardType, record.cardNumber)) {
    session.formError = "INVALID CARD NUMBER";
  }
  for (const FilledRule& rule : kCardFilledRules) {
    if (rule.field(record).empty()) session.formError = rule.message;
  }
  // A month gone by, or a date no card carries, fails as an empty one does.
  if (!record.cardExpiry.Empty() && !CardExpiryValid(record.cardExpiry, today)) {
    session.formError = "INVALID EXPIRATION DATE OF CARD";
  }
}

Purchase CardForm(Door& door, Session& session) {
  return RunReviewForm(door, session,
                       ReviewForm{.lines = kCardLines,
                                  .blankLines = 2,
                                  .editKeys = "1-0",
                                  .check = CheckCardForm,
                                  .errorEnd = ErrorScreenEnd::cardForm,
                                  .beforeAccept = CleanCardNumber});
}

}  // namespace tallypay
