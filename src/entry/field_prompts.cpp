// The field prompts: each is fixed data (texts, editor, maximum count) and one field of the
// payment record; the Text field cuts the confirmed value to its width.
#include "entry/field_prompts.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "entry/field_editors.h"

namespace tallypay {

namespace {

enum class Editor { freeText, letters, optionalLetters, digits, phone, expiry };

struct Prompt {
  std::string_view line1;
  std::string_view line2;
  std::string_view example;
  Editor editor;
  std::int16_t maximum = 0;  // counting editors only
};

[[nodiscard]] std::string Ask(Door& door, const Prompt& prompt, std::string_view line1) {
  switch (prompt.editor) {
    case Editor::freeText:
      return EditFreeText(door, line1, prompt.line2, prompt.example);
    case Editor::letters:
      return EditLetters(door, line1, prompt.line2, prompt.example, prompt.maximum);
    case Editor::optionalLetters:
      return EditOptionalLetters(door, line1, prompt.line2, prompt.example, prompt.maximum);
    case Editor::digits:
      return EditDigits(door, line1, prompt.line2, prompt.example, prompt.maximum);
    case Editor::phone:
      return EditPhone(door, line1, prompt.line2, prompt.example);
    case Editor::expiry:
      return EditExpiry(door, line1, prompt.line2, prompt.example);
  }
  return {};
}

[[nodiscard]] std::string Ask(Door& door, const Prompt& prompt) {
  return Ask(door, prompt, prompt.line1);
}

// The two card prompts name the card chosen at the end of line 1.
[[nodiscard]] std::string AskNamingCard(Door& door, const Prompt& prompt, const Session& session) {
  return Ask(door, prompt, std::string(prompt.line1) + session.paymentRecord.cardType.Str());
}

constexpr Prompt kCardNumber{"Enter The Card Number of your ", "", "5555-5555-5555-5555",
                             Editor::digits, 25};
constexpr Prompt kCardExpiry{"Expiration Date Of Card  (  MM/YY   FORMAT!  )", "", " 05/97",
                             Editor::expiry};
constexpr Prompt kCardHolder{"Enter The Name Of Card Holder EXACTLY As Appears On Your ", "",
                             " JOHN D. DOE", Editor::letters, 40};
constexpr Prompt kStreet{"Enter Your STREET ADDRESS", "", " 555 Quenmoor Drive", Editor::freeText};
constexpr Prompt kCity{"Enter Your City", "", " Zoduzadavodo", Editor::letters, 40};
constexpr Prompt kState{"Enter Your State", "", " NC", Editor::letters, 2};
constexpr Prompt kZipCode{"What is your ZIPCODE ", "", " 28311", Editor::digits, 20};
constexpr Prompt kCountry{"Which COUNTRY do you reside ", "", " USA", Editor::letters, 20};
constexpr Prompt kDayPhone{"What Is Your Day Time Phone Number", "", " XXX-XXX-XXXX  ",
                           Editor::phone};
constexpr Prompt kCheckFirstName{"Enter The Your FIRST Name, EXACTLY As Appears On Your Check", "",
                                 " JOHN D.", Editor::letters, 20};
constexpr Prompt kCheckLastName{"Enter The Your LAST Name, EXACTLY As Appears On Your Check", "",
                                "DOE", Editor::letters, 20};
constexpr Prompt kCheckSecondFirstName{
    "Enter The FIRST Name Of SECOND Person, If it's a JOINT ACCOUNT!",
    "EXACTLY As Appears On Your Check", "JOHN D.", Editor::optionalLetters, 20};
constexpr Prompt kCheckSecondLastName{
    "Enter The LAST Name Of SECOND Person, If it's a JOINT ACCOUNT!",
    "EXACTLY As Appears On Your Check", "DOE", Editor::optionalLetters, 20};
constexpr Prompt kSlipFirstName{
    "Enter The Your FIRST Name, EXACTLY As Appears On Your DEPOSIT SLIP OR PASSBOOK", "",
    " JOHN D.", Editor::letters, 20};
constexpr Prompt kSlipLastName{
    "Enter The Your LAST Name, EXACTLY As Appears On Your DEPOSIT SLIP OR PASSBOOK", "", "DOE",
    Editor::letters, 20};
constexpr Prompt kSlipSecondFirstName{"Enter The FIRST Name Of 2nd Person, If it's a JOINT ACCOUNT",
                                      "EXACTLY As Appears On Your DEPOSIT SLIP", " JOHN",
                                      Editor::optionalLetters, 20};
constexpr Prompt kSlipSecondLastName{"Enter The LAST Name Of 2nd Person, If it's a JOINT ACCOUNT",
                                     "EXACTLY As Appears On Your DEPOSIT SLIP", " DOE",
                                     Editor::optionalLetters, 20};
constexpr Prompt kCheckNumber{"Enter The Check Number Of The Check You Are Using", "", "5555",
                              Editor::digits, 6};
constexpr Prompt kCompanyName{"Enter COMPANY NAME, EXACTLY As Appears On Your Check", "",
                              " Harborview International", Editor::letters, 40};

}  // namespace

void AskCardNumber(Door& door, Session& session) {
  session.paymentRecord.cardNumber = AskNamingCard(door, kCardNumber, session);
}
void AskCardExpiry(Door& door, Session& session) {
  session.paymentRecord.cardExpiry = Ask(door, kCardExpiry);
}
void AskCardHolder(Door& door, Session& session) {
  session.paymentRecord.cardHolder = AskNamingCard(door, kCardHolder, session);
}
void AskStreet(Door& door, Session& session) {
  session.paymentRecord.street = Ask(door, kStreet);
}
void AskCity(Door& door, Session& session) {
  session.paymentRecord.city = Ask(door, kCity);
}
void AskState(Door& door, Session& session) {
  session.paymentRecord.state = Ask(door, kState);
}
void AskZipCode(Door& door, Session& session) {
  session.paymentRecord.zipCode = Ask(door, kZipCode);
}
void AskCountry(Door& door, Session& session) {
  session.paymentRecord.country = Ask(door, kCountry);
}
void AskDayPhone(Door& door, Session& session) {
  session.paymentRecord.dayPhone = Ask(door, kDayPhone);
}
void AskCheckFirstName(Door& door, Session& session) {
  session.paymentRecord.firstName = Ask(door, kCheckFirstName);
}
void AskCheckLastName(Door& door, Session& session) {
  session.paymentRecord.lastName = Ask(door, kCheckLastName);
}
void AskCheckSecondFirstName(Door& door, Session& session) {
  session.paymentRecord.secondFirstName = Ask(door, kCheckSecondFirstName);
}
void AskCheckSecondLastName(Door& door, Session& session) {
  session.paymentRecord.secondLastName = Ask(door, kCheckSecondLastName);
}
void AskSlipFirstName(Door& door, Session& session) {
  session.paymentRecord.firstName = Ask(door, kSlipFirstName);
}
void AskSlipLastName(Door& door, Session& session) {
  session.paymentRecord.lastName = Ask(door, kSlipLastName);
}
void AskSlipSecondFirstName(Door& door, Session& session) {
  session.paymentRecord.secondFirstName = Ask(door, kSlipSecondFirstName);
}
void AskSlipSecondLastName(Door& door, Session& session) {
  session.paymentRecord.secondLastName = Ask(door, kSlipSecondLastName);
}
void AskCheckNumber(Door& door, Session& session) {
  session.paymentRecord.checkNumber = Ask(door, kCheckNumber);
}
void AskCompanyName(Door& door, Session& session) {
  session.paymentRecord.companyName = Ask(door, kCompanyName);
}

}  // namespace tallypay
