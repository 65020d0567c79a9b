// The three bank-draft review forms: their lines and labels, each line's edit, the identity line,
// Q and the error screen (which write nothing).
#include "entry/bank_draft_forms.h"

#include <gtest/gtest.h>

#include "entry/account_entry.h"
#include "entry/card_form.h"
#include "entry/routing_entry.h"
#include "support/door_fixture.h"
#include "support/order_session.h"
#include "text/cp437.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCall{.baudRate = 9600, .comPort = 1};
const std::string kFinal = "                                 F  I  N  A  L";
const std::string kCommands =
    "Commands:  Edit [A-L]    [Q] = Quit Back To BBS    [S] = Save & Continue";

using Form = Purchase (*)(Door&, Session&);
using Rows = std::vector<std::pair<int, std::string>>;

PaymentRecord CompanyRecord() {
  PaymentRecord r = CheckRecord();
  r.holderKind = "B";
  r.companyName = "ACME TOOLS";
  r.secondFirstName = "";
  r.secondLastName = "";
  return r;
}
PaymentRecord SavingsRecord() {
  PaymentRecord r = CheckRecord();
  r.methodCode = "S";
  r.checkNumber = "";
  return r;
}

// A form run on the standard files; nothing may be written unless the form accepts.
DoorRun RunForm(Form form, const PaymentRecord& record, std::string_view keys) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  const std::string sfDoors = fixture.dir.Read("SFDOORS.DAT");
  fixture.Caller(keys);
  const DoorRun run = fixture.RunKit([&](Door& door) {
    Session session = LoadedSession(fixture, door);
    session.paymentRecord = record;
    (void)form(door, session);
  });
  EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
  EXPECT_FALSE(fixture.dir.Has("CHARGE.LOG"));
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), sfDoors);
  return run;
}

void ExpectRows(const CellBuffer& cells, const Rows& rows) {
  for (const auto& [row, text] : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cells.RowText(row), text) << ScreenText(cells);
  }
}

struct ScreenCase {
  const char* name;
  Form form;
  PaymentRecord record;
  Rows rows;
};

TEST(BankDraftForms, ReviewScreens) {
  PaymentRecord noIdentity = CheckRecord();
  noIdentity.idKind = "";
  noIdentity.checkNumber = "";
  PaymentRecord savingsBySsn = SavingsRecord();
  savingsBySsn.idKind = "S";
  savingsBySsn.idNumber = "123-45-6789";
  const ScreenCase cases[] = {
      {"personal check",
       PersonalCheckForm,
       CheckRecord(),
       {{1, kFinal},
        {5, ""},
        {6, "[A]  Your FIRST & LAST Name    :ANN LEE"},
        {7, "[B]  2nd Name on Joint Account :BOB LEE"},
        {8, "[C]  Check Number              :1001"},
        {9, "[D]  Account Number            :987654"},
        {10, "[E]  Route Number On Check     :123456780"},
        {11, "[F]  Street Address            :12 Main St."},
        {12, "[G]  City                      :FAYETTEVILLE"},
        {13, "[H]  State                     :NC"},
        {14, "[I]  Zip Code                  :28311"},
        {15, "[J]  Country                   :USA"},
        {16, "[K]  Day Time Phone Number     :910-555-0147"},
        {17, "[L]  Driver's License Number   :NCAB-1234"},
        {18, ""},
        {19, ""},
        {20, ""},
        {21, kCommands}}},
      {"company check",
       CompanyCheckForm,
       CompanyRecord(),
       {{6, "[A]  Company Name  (If Any)    :ACME TOOLS"},
        {7, "[B]  Your FIRST & LAST Name    :ANN LEE"},
        {8, "[C]  Check Number              :1001"},
        {10, "[E]  Route Number On Check     :123456780"},
        {17, "[L]  Driver's License Number   :NCAB-1234"},
        {21, kCommands}}},
      {"savings, social security number",
       SavingsForm,
       savingsBySsn,
       {{6, "[A]  Your FIRST & LAST Name       :ANN LEE"},
        {7, "[B]  2nd Name on Joint Account    :BOB LEE"},
        {8, "[C]  Savings Account Number       :987654"},
        {9, "[D]  Savings Account Route Number :123456780"},
        {10, "[E]  Street Address               :12 Main St."},
        {11, "[F]  City                         :FAYETTEVILLE"},
        {12, "[G]  State                        :NC"},
        {13, "[H]  Zip Code                     :28311"},
        {14, "[I]  Country                      :USA"},
        {15, "[J]  Day Time Phone Number        :910-555-0147"},
        {16, "[K]  Social Security Number       :123-45-6789"},
        {17, ""},
        {18, ""},
        {19, ""},
        {20, kCommands}}},
      {"no identity kind: the line is left out, the failing check shown",
       PersonalCheckForm,
       noIdentity,
       {{16, "[K]  Day Time Phone Number     :910-555-0147"},
        {17, ""},
        {18, "           INVALID CHECK NUMBER"},
        {19, ""},
        {20, kCommands}}},
      {"savings: the check number is not tested", SavingsForm, SavingsRecord(), {{18, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorRun run = RunForm(c.form, c.record, "");
    EXPECT_EQ(run.exitCode, 0);  // the caller stayed idle
    ExpectRows(run.screenAtEnd, c.rows);
  }
}

struct EditCase {
  const char* name;
  Form form;
  PaymentRecord record;
  std::string keys;  // the script ends back on the form
  Rows rows;
  std::string asked = "";  // a prompt the caller must have been shown
};

TEST(BankDraftForms, EachLineEditsItsFields) {
  const EditCase cases[] = {
      {"personal A: first and last name",
       PersonalCheckForm,
       CheckRecord(),
       "aamy\rYray\rY",
       {{6, "[A]  Your FIRST & LAST Name    :AMY RAY"}},
       "As Appears On Your Check"},
      {"personal B: an empty second first name keeps the old last name",
       PersonalCheckForm,
       CheckRecord(),
       "b\rY",
       {{7, "[B]  2nd Name on Joint Account : LEE"}}},
      {"personal B: both second names",
       PersonalCheckForm,
       CheckRecord(),
       "bamy\rYray\rY",
       {{7, "[B]  2nd Name on Joint Account :AMY RAY"}}},
      {"personal C to E: check, account and routing numbers",
       PersonalCheckForm,
       CheckRecord(),
       "c77\rYd55\rYe444444400Y",
       {{8, "[C]  Check Number              :77"},
        {9, "[D]  Account Number            :55"},
        {10, "[E]  Route Number On Check     :444444400"}}},
      {"personal F to K: the address and the phone",
       PersonalCheckForm,
       CheckRecord(),
       "f1 Elm\rYgraleigh\rYhscYi27601\rYjcanada\rYk9195550000Y",
       {{11, "[F]  Street Address            :1 Elm"},
        {12, "[G]  City                      :RALEIGH"},
        {13, "[H]  State                     :SC"},
        {14, "[I]  Zip Code                  :27601"},
        {15, "[J]  Country                   :CANADA"},
        {16, "[K]  Day Time Phone Number     :919-555-0000"}}},
      {"personal L: another identity document changes the label",
       PersonalCheckForm,
       CheckRecord(),
       "ls123456789Y",
       {{17, "[L]  Social Security Number    :123-45-6789"}}},
      {"company A: the company name",
       CompanyCheckForm,
       CompanyRecord(),
       "aglobex\rY",
       {{6, "[A]  Company Name  (If Any)    :GLOBEX"}}},
      {"company B: the names",
       CompanyCheckForm,
       CompanyRecord(),
       "bamy\rYray\rY",
       {{7, "[B]  Your FIRST & LAST Name    :AMY RAY"}}},
      {"savings A: the names as on the deposit slip",
       SavingsForm,
       SavingsRecord(),
       "aamy\rYray\rY",
       {{6, "[A]  Your FIRST & LAST Name       :AMY RAY"}},
       "Enter The Your LAST Name, EXACTLY As Appears On Your DEPOSIT SLIP OR PASSBOOK"},
      {"savings B: an empty second first name keeps the old last name",
       SavingsForm,
       SavingsRecord(),
       "b\rY",
       {{7, "[B]  2nd Name on Joint Account    : LEE"}},
       "Enter The FIRST Name Of 2nd Person, If it's a JOINT ACCOUNT"},
      {"savings C and D: account and slip routing numbers",
       SavingsForm,
       SavingsRecord(),
       "c\rY5\rYd12345678\rY",
       {{8, "[C]  Savings Account Number       :5"},
        {9, "[D]  Savings Account Route Number :12345678"}}},
      {"savings K edits the identity, L does nothing",
       SavingsForm,
       SavingsRecord(),
       "lks123456789Yl",
       {{16, "[K]  Social Security Number       :123-45-6789"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorRun run = RunForm(c.form, c.record, c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.screenAtEnd.RowText(1), kFinal);
    ExpectRows(run.screenAtEnd, c.rows);
    if (!c.asked.empty()) {
      EXPECT_NE(run.callerBytes.find(c.asked), std::string::npos) << c.asked;
    }
  }
}

TEST(BankDraftForms, QuitAndTheErrorScreenWriteNothing) {
  const std::pair<Form, PaymentRecord> forms[] = {{PersonalCheckForm, CheckRecord()},
                                                  {CompanyCheckForm, CompanyRecord()},
                                                  {SavingsForm, SavingsRecord()}};
  for (const auto& [form, record] : forms) {
    for (const char* keys : {"Q", "q"}) {
      SCOPED_TRACE(keys);
      const DoorRun run = RunForm(form, record, keys);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.screenAtEnd.RowText(1), kFinal);
    }
  }

  // Two empty fields: the later test's message.
  PaymentRecord failing = SavingsRecord();
  failing.city = "";
  failing.routingNumber = "";
  const DoorRun run = RunForm(SavingsForm, failing, "s");
  EXPECT_EQ(run.exitCode, 0);
  ExpectRows(
      run.screenAtEnd,
      {
          {1, ""},
          {3, "                     INVALID ROUTING NUMBER"},
          {4, ""},
          {6, "  ERROR processing your purchase.  You didn't enter something correctly!!"},
          {7, "                         Please Try Again!!"},
          {8,
           "If you are entering all data correctly. Contact your sysop as soon as "
           "possible!!"},
          {9, ""},  // the 80-column line above wraps the cursor before its line end
          {12, ""},
          {13, std::string("                     ══>   PRESS < ENTER > TO CONTINUE   <══"_cp437)},
      });
  EXPECT_EQ(run.screenAtEnd.At(3, 3).attribute, 10);
}

}  // namespace
}  // namespace tallypay::testing
