// The review forms of the three bank drafts (personal check, company check, savings withdrawal):
// the lettered review lines, the form checks, and the form's ends.
#include <span>
#include <string>

#include "entry/field_prompts.h"
#include "entry/payment_entries.h"
#include "entry/review_screen.h"

namespace tallypay {

namespace {

// One review line: its key, its label (28 characters on the check forms, 31 on the savings
// form, the colon last), what it shows and how it is retyped.
struct DraftLine {
  char key;
  std::string_view label;
  std::string (*value)(const PaymentRecord&);
  void (*edit)(Door&, Session&);
};

// The identity line, labelled by the document chosen and left out when none was.
struct IdentityLine {
  char key;
  std::string_view licenceLabel;
  std::string_view socialSecurityLabel;
};

struct DraftForm {
  std::span<const DraftLine> lines;
  IdentityLine identity;
  void (*check)(Session&);
};

// The values the review lines show.
std::string CheckNumberOf(const PaymentRecord& r) {
  return r.checkNumber.Str();
}
std::string AccountNumberOf(const PaymentRecord& r) {
  return r.accountNumber.Str();
}
std::string RoutingNumberOf(const PaymentRecord& r) {
  return r.routingNumber.Str();
}
std::string StreetOf(const PaymentRecord& r) {
  return r.street.Str();
}
std::string CityOf(const PaymentRecord& r) {
  return r.city.Str();
}
std::string StateOf(const PaymentRecord& r) {
  return r.state.Str();
}
std::string ZipCodeOf(const PaymentRecord& r) {
  return r.zipCode.Str();
}
std::string CountryOf(const PaymentRecord& r) {
  return r.country.Str();
}
std::string DayPhoneOf(const PaymentRecord& r) {
  return r.dayPhone.Str();
}
std::string CompanyNameOf(const PaymentRecord& r) {
  return r.companyName.Str();
}
std::string FullName(const PaymentRecord& r) {
  return r.firstName.Str() + " " + r.lastName.Str();
}
std::string SecondFullName(const PaymentRecord& r) {
  return r.secondFirstName.Str() + " " + r.secondLastName.Str();
}

void EditCheckName(Door& door, Session& session) {
  AskCheckFirstName(door, session);
  AskCheckLastName(door, session);
}
// An empty second first name means no joint account: the last name is not asked for.
void EditCheckSecondName(Door& door, Session& session) {
  AskCheckSecondFirstName(door, session);
  if (!session.paymentRecord.secondFirstName.Empty()) AskCheckSecondLastName(door, session);
}
void EditSlipName(Door& door, Session& session) {
  AskSlipFirstName(door, session);
  AskSlipLastName(door, session);
}
void EditSlipSecondName(Door& door, Session& session) {
  AskSlipSecondFirstName(door, session);
  if (!session.paymentRecord.secondFirstName.Empty()) AskSlipSecondLastName(door, session);
}

constexpr DraftLine kPersonalCheckLines[] = {
    {'A', " Your FIRST & LAST Name    :", FullName, EditCheckName},
    {'B', " 2nd Name on Joint Account :", SecondFullName, EditCheckSecondName},
    {'C', " Check Number              :", CheckNumberOf, AskCheckNumber},
    {'D', " Account Number            :", AccountNumberOf, AskCheckAccount},
    {'E', " Route Number On Check     :", RoutingNumberOf, AskCheckRouting},
    {'F', " Street Address            :", StreetOf, AskStreet},
    {'G', " City                      :", CityOf, AskCity},
    {'H', " State                     :", StateOf, AskState},
    {'I', " Zip Code                  :", ZipCodeOf, AskZipCode},
    {'J', " Country                   :", CountryOf, AskCountry},
    {'K', " Day Time Phone Number     :", DayPhoneOf, AskDayPhone},
};

constexpr DraftLine kCompanyCheckLines[] = {
    {'A', " Company Name  (If Any)    :", CompanyNameOf, AskCompanyName},
    {'B', " Your FIRST & LAST Name    :", FullName, EditCheckName},
    {'C', " Check Number              :", CheckNumberOf, AskCheckNumber},
    {'D', " Account Number            :", AccountNumberOf, AskCheckAccount},
    {'E', " Route Number On Check     :", RoutingNumberOf, AskCheckRouting},
    {'F', " Street Address            :", StreetOf, AskStreet},
    {'G', " City                      :", CityOf, AskCity},
    {'H', " State                     :", StateOf, AskState},
    {'I', " Zip Code                  :", ZipCodeOf, AskZipCode},
    {'J', " Country                   :", CountryOf, AskCountry},
    {'K', " Day Time Phone Number     :", DayPhoneOf, AskDayPhone},
};

constexpr DraftLine kSavingsLines[] = {
    {'A', " Your FIRST & LAST Name       :", FullName, EditSlipName},
    {'B', " 2nd Name on Joint Account    :", SecondFullName, EditSlipSecondName},
    {'C', " Savings Account Number       :", AccountNumberOf, AskSavingsAccount},
    {'D', " Savings Account Route Number :", RoutingNumberOf, AskSlipRouting},
    {'E', " Street Address               :", StreetOf, AskStreet},
    {'F', " City                         :", CityOf, AskCity},
    {'G', " State                        :", StateOf, AskState},
    {'H', " Zip Code                     :", ZipCodeOf, AskZipCode},
    {'I', " Country                      :", CountryOf, AskCountry},
    {'J', " Day Time Phone Number        :", DayPhoneOf, AskDayPhone},
};

constexpr IdentityLine kCheckIdentity = {
    'L', " Driver's License Number   :", " Social Security Number    :"};
constexpr IdentityLine kSavingsIdentity = {
    'K', " Driver's License Number      :", " Social Security Number       :"};

constexpr bool LabelsAreWide(std::span<const DraftLine> lines, const IdentityLine& identity,
                             std::size_t width) {
  for (const DraftLine& line : lines) {
    if (line.label.size() != width || line.label.back() != ':') return false;
  }
  return identity.licenceLabel.size() == width && identity.socialSecurityLabel.size() == width;
}
static_assert(LabelsAreWide(kPersonalCheckLines, kCheckIdentity, 28));
static_assert(LabelsAreWide(kCompanyCheckLines, kCheckIdentity, 28));
static_assert(LabelsAreWide(kSavingsLines, kSavingsIdentity, 31));

std::string_view IdentityLabel(const IdentityLine& identity, const PaymentRecord& record) {
  if (record.idKind == "D") return identity.licenceLabel;
  if (record.idKind == "S") return identity.socialSecurityLabel;
  return {};
}

struct FilledRule {
  std::string_view message;
  bool (*missing)(const PaymentRecord&);
  bool personalCheckOnly;
};

// In this order; the last failing test's message is the one kept.
constexpr FilledRule kDraftRules[] = {
    {"INVALID DAY TIME PHONE NUMBER", [](const PaymentRecord& r) { return r.dayPhone.Empty(); },
     false},
    {"INVALID ADDRESS", [](const PaymentRecord& r) { return r.street.Empty(); }, false},
    {"INVALID CITY", [](const PaymentRecord& r) { return r.city.Empty(); }, false},
    {"INVALID STATE", [](const PaymentRecord& r) { return r.state.Empty(); }, false},
    {"INVALID ZIP CODE", [](const PaymentRecord& r) { return r.zipCode.Empty(); }, false},
    {"INVALID CHECK NUMBER", [](const PaymentRecord& r) { return r.checkNumber.Empty(); }, true},
    {"INVALID ROUTING NUMBER", [](const PaymentRecord& r) { return r.routingNumber.Empty(); },
     false},
    {"INVALID PRIMARY NAME ON CHECK",
     [](const PaymentRecord& r) { return r.lastName.Empty() || r.firstName.Empty(); }, false},
};

void CheckDraft(Session& session, bool personalCheck) {
  session.formError.Clear();
  for (const FilledRule& rule : kDraftRules) {
    if ((personalCheck || !rule.personalCheckOnly) && rule.missing(session.paymentRecord)) {
      session.formError = rule.message;
    }
  }
}

void DrawDraftForm(Door& door, Session& session, const DraftForm& form) {
  FinalHeader(door);
  for (const DraftLine& line : form.lines) {
    ReviewLine(door, std::string_view(&line.key, 1), line.label, line.value(session.paymentRecord));
  }
  const std::string_view identityLabel = IdentityLabel(form.identity, session.paymentRecord);
  if (!identityLabel.empty()) {
    ReviewLine(door, std::string_view(&form.identity.key, 1), identityLabel,
               session.paymentRecord.idNumber);
  }
  door.WriteBlankLines(1);
  form.check(session);
  door.DoorWriteLn("           " + session.formError.Str());
  door.WriteBlankLines(1);
  // The same keys are named on all three forms.
  FormCommandLine(door, "A-L");
}

// The edit operation of a line key, or nothing when key is not one of the form's lines.
void (*EditOf(const DraftForm& form, char key))(Door&, Session&) {
  if (key == form.identity.key) return AskIdentity;
  for (const DraftLine& line : form.lines) {
    if (line.key == key) return line.edit;
  }
  return nullptr;
}

[[noreturn]] void RunDraftForm(Door& door, Session& session, const DraftForm& form) {
  for (;;) {
    DrawDraftForm(door, session, form);
    char key = 0;
    void (*edit)(Door&, Session&) = nullptr;
    do {
      key = UpperCaseChar(static_cast<char>(door.DoorGetKey()));
      edit = EditOf(form, key);
    } while (edit == nullptr && key != 'Q' && key != 'S');
    if (edit != nullptr) {
      edit(door, session);
      continue;
    }
    if (key == 'Q') EndDoor(0);
    form.check(session);
    if (!session.formError.Empty()) FormErrorScreen(door, session, ErrorScreenEnd::draftForm);
    AcceptPurchase(door, session);
  }
}

}  // namespace

void CheckPersonalCheckForm(Session& session) {
  CheckDraft(session, true);
}

void CheckDraftForm(Session& session) {
  CheckDraft(session, false);
}

void PersonalCheckForm(Door& door, Session& session) {
  RunDraftForm(door, session, {kPersonalCheckLines, kCheckIdentity, CheckPersonalCheckForm});
}

void CompanyCheckForm(Door& door, Session& session) {
  RunDraftForm(door, session, {kCompanyCheckLines, kCheckIdentity, CheckDraftForm});
}

void SavingsForm(Door& door, Session& session) {
  RunDraftForm(door, session, {kSavingsLines, kSavingsIdentity, CheckDraftForm});
}

}  // namespace tallypay
