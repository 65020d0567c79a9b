// The review forms of the three bank drafts (personal check, company check, savings withdrawal):
// their lettered review lines and their checks, run by the review screens' one form loop.
#include "entry/bank_draft_forms.h"

#include <span>
#include <string>

#include "entry/account_entry.h"
#include "entry/field_prompts.h"
#include "entry/review_screen.h"
#include "entry/routing_entry.h"

namespace tallypay {

namespace {

std::string FullName(const Door&, const Session& session) {
  const PaymentRecord& r = session.paymentRecord;
  return r.firstName.Str() + " " + r.lastName.Str();
}
std::string SecondFullName(const Door&, const Session& session) {
  const PaymentRecord& r = session.paymentRecord;
  return r.secondFirstName.Str() + " " + r.secondLastName.Str();
}

// The identity line is labelled by the document chosen and left out when none was.
bool ShowsLicence(const PaymentRecord& r) {
  return r.idKind == "D";
}
bool ShowsSocialSecurity(const PaymentRecord& r) {
  return r.idKind == "S";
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

// The values the review lines show.
constexpr auto kCheckNumber = RecordField<&PaymentRecord::checkNumber>;
constexpr auto kAccountNumber = RecordField<&PaymentRecord::accountNumber>;
constexpr auto kRoutingNumber = RecordField<&PaymentRecord::routingNumber>;
constexpr auto kStreet = RecordField<&PaymentRecord::street>;
constexpr auto kCity = RecordField<&PaymentRecord::city>;
constexpr auto kState = RecordField<&PaymentRecord::state>;
constexpr auto kZipCode = RecordField<&PaymentRecord::zipCode>;
constexpr auto kCountry = RecordField<&PaymentRecord::country>;
constexpr auto kDayPhone = RecordField<&PaymentRecord::dayPhone>;
constexpr auto kIdNumber = RecordField<&PaymentRecord::idNumber>;

// Each form's lines: labels of 28 characters on the check forms and 31 on the savings form, the
// colon last; the identity line comes last.
constexpr ReviewItem kPersonalCheckLines[] = {
    {'A', " Your FIRST & LAST Name    :", FullName, EditCheckName},
    {'B', " 2nd Name on Joint Account :", SecondFullName, EditCheckSecondName},
    {'C', " Check Number              :", kCheckNumber, AskCheckNumber},
    {'D', " Account Number            :", kAccountNumber, AskCheckAccount},
    {'E', " Route Number On Check     :", kRoutingNumber, AskCheckRouting},
    {'F', " Street Address            :", kStreet, AskStreet},
    {'G', " City                      :", kCity, AskCity},
    {'H', " State                     :", kState, AskState},
    {'I', " Zip Code                  :", kZipCode, AskZipCode},
    {'J', " Country                   :", kCountry, AskCountry},
    {'K', " Day Time Phone Number     :", kDayPhone, AskDayPhone},
    {'L', " Driver's License Number   :", kIdNumber, AskIdentity, ShowsLicence},
    {'L', " Social Security Number    :", kIdNumber, AskIdentity, ShowsSocialSecurity},
};

constexpr ReviewItem kCompanyCheckLines[] = {
    {'A', " Company Name  (If Any)    :", RecordField<&PaymentRecord::companyName>, AskCompanyName},
    {'B', " Your FIRST & LAST Name    :", FullName, EditCheckName},
    {'C', " Check Number              :", kCheckNumber, AskCheckNumber},
    {'D', " Account Number            :", kAccountNumber, AskCheckAccount},
    {'E', " Route Number On Check     :", kRoutingNumber, AskCheckRouting},
    {'F', " Street Address            :", kStreet, AskStreet},
    {'G', " City                      :", kCity, AskCity},
    {'H', " State                     :", kState, AskState},
    {'I', " Zip Code                  :", kZipCode, AskZipCode},
    {'J', " Country                   :", kCountry, AskCountry},
    {'K', " Day Time Phone Number     :", kDayPhone, AskDayPhone},
    {'L', " Driver's License Number   :", kIdNumber, AskIdentity, ShowsLicence},
    {'L', " Social Security Number    :", kIdNumber, AskIdentity, ShowsSocialSecurity},
};

constexpr ReviewItem kSavingsLines[] = {
    {'A', " Your FIRST & LAST Name       :", FullName, EditSlipName},
    {'B', " 2nd Name on Joint Account    :", SecondFullName, EditSlipSecondName},
    {'C', " Savings Account Number       :", kAccountNumber, AskSavingsAccount},
    {'D', " Savings Account Route Number :", kRoutingNumber, AskSlipRouting},
    {'E', " Street Address               :", kStreet, AskStreet},
    {'F', " City                         :", kCity, AskCity},
    {'G', " State                        :", kState, AskState},
    {'H', " Zip Code                     :", kZipCode, AskZipCode},
    {'I', " Country                      :", kCountry, AskCountry},
    {'J', " Day Time Phone Number        :", kDayPhone, AskDayPhone},
    {'K', " Driver's License Number      :", kIdNumber, AskIdentity, ShowsLicence},
    {'K', " Social Security Number       :", kIdNumber, AskIdentity, ShowsSocialSecurity},
};

static_assert(LabelsAreWide(kPersonalCheckLines, 28));
static_assert(LabelsAreWide(kCompanyCheckLines, 28));
static_assert(LabelsAreWide(kSavingsLines, 31));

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

// The three forms differ in their lines and checks alone; the command line names the same keys
// on all three.
Purchase RunDraftForm(Door& door, Session& session, std::span<const ReviewItem> lines,
                      void (*check)(Session&, const LocalTime&)) {
  return RunReviewForm(door, session,
                       ReviewForm{.lines = lines,
                                  .blankLines = 1,
                                  .editKeys = "A-L",
                                  .check = check,
                                  .errorEnd = ErrorScreenEnd::draftForm});
}

}  // namespace

void CheckPersonalCheckForm(Session& session) {
  CheckDraft(session, true);
}

void CheckDraftForm(Session& session) {
  CheckDraft(session, false);
}

namespace {
// The bank drafts' checks need no date.
void CheckPersonalCheckOn(Session& session, const LocalTime&) {
  CheckPersonalCheckForm(session);
}
void CheckDraftOn(Session& session, const LocalTime&) {
  CheckDraftForm(session);
}
}  // namespace

Purchase PersonalCheckForm(Door& door, Session& session) {
  return RunDraftForm(door, session, kPersonalCheckLines, CheckPersonalCheckOn);
}

Purchase CompanyCheckForm(Door& door, Session& session) {
  return RunDraftForm(door, session, kCompanyCheckLines, CheckDraftOn);
}

Purchase SavingsForm(Door& door, Session& session) {
  return RunDraftForm(door, session, kSavingsLines, CheckDraftOn);
}

}  // namespace tallypay
