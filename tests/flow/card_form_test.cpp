// The card path's own screens: the card-type menu, the review form with its lines, checks and
// edits, Q and the error screen (which write nothing), and the accept sequence's card number.
#include "entry/card_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "entry/account_entry.h"
#include "entry/bank_draft_forms.h"
#include "entry/routing_entry.h"
#include "support/door_fixture.h"
#include "support/order_session.h"
#include "text/cp437.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCall{.baudRate = 9600, .comPort = 1};

struct FormRun {
  DoorRun run;
  Session session;
  std::string sfDoorsBefore;
};

FormRun RunCardPath(const std::function<void(Door&, Session&)>& path, const PaymentRecord& record,
                    std::string_view keys) {
  FormRun result;
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  result.sfDoorsBefore = fixture.dir.Read("SFDOORS.DAT");
  fixture.Caller(keys);
  result.run = fixture.RunKit([&](Door& door) {
    result.session = LoadedSession(fixture, door);
    result.session.paymentRecord = record;
    path(door, result.session);
  });
  EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
  EXPECT_FALSE(fixture.dir.Has("CHARGE.LOG"));
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), result.sfDoorsBefore);
  return result;
}

void ExpectRows(const CellBuffer& cells, const std::vector<std::pair<int, std::string>>& rows) {
  for (const auto& [row, text] : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cells.RowText(row), text) << ScreenText(cells);
  }
}

TEST(ChooseCardType, LettersSetTheTypeAndQEndsTheDoor) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "American Express Card"},
      {"xV", "Visa Card"},
      {"m", "Master Card"},
      {"1j", "Japanese Credit Bank"},
  };
  for (const auto& [keys, type] : cases) {
    SCOPED_TRACE(keys);
    Session session;
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    fixture.Caller(keys);
    const DoorRun run = fixture.RunKit([&](Door& door) {
      ChooseCardType(door, session);
      EndDoor(7);
    });
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(session.paymentRecord.cardType, type);
  }
}

TEST(ChooseCardType, Screen) {
  const FormRun form = RunCardPath(
      [](Door& door, Session& session) {
        ChooseCardType(door, session);
        EndDoor(7);
      },
      CardRecord(), "q");
  EXPECT_EQ(form.run.exitCode, 0);
  EXPECT_EQ(form.session.paymentRecord.cardType, "Visa Card");
  const CellBuffer& cells = form.run.screenAtEnd;
  ExpectRows(
      cells,
      {
          {2, ""},
          {3, std::string("                  ╔══════════╗                     ╔════════╗"_cp437)},
          {4, std::string("           V      ║   VISA   ║                 J   ║   JCB  ║"_cp437)},
          {5, std::string("                  ╚══════════╝                     ╚════════╝"_cp437)},
          {6, ""},
          {7, std::string("                  ╔═════════╗                      ╔════════╗"_cp437)},
          {8, std::string("           A      ║  AMEX   ║                  M   ║ MASTER ║"_cp437)},
          {9, std::string("                  ╚═════════╝                      ╚════════╝"_cp437)},
          {13, ""},
          {14, "      All cardnames used are registered trademarks of respective companies"},
          {17, "Enter the Letter of the credit card you want use"},
          {18, "CARD  [ A,V,J,M ]  Q = Quit Back To BBS ->"},
      });
  const std::tuple<int, int, int> colours[] = {{19, 3, 15}, {12, 4, 15}, {19, 7, 9},
                                               {7, 14, 14}, {1, 17, 12}, {1, 18, 12}};
  for (const auto& [column, row, attribute] : colours) {
    SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
    EXPECT_EQ(cells.At(column, row).attribute, attribute);
  }
}

TEST(CardForm, ReviewScreenShowsTheFailingCheck) {
  PaymentRecord record = CardRecord();
  record.cardNumber = "5111-1111";
  const FormRun form = RunCardPath(CardForm, record, "x");
  EXPECT_EQ(form.run.exitCode, 0);  // the caller stayed idle
  const CellBuffer& cells = form.run.screenAtEnd;
  ExpectRows(
      cells,
      {
          {1, "                                 F  I  N  A  L"},
          {2,
           std::string("               ┌╦═══╦┐┌╦   ╦┐┌╦═══╦┐┌╦═══╦┐┌╦═══╦┐┌╔═══╦┐┌╦═══╦┐"_cp437)},
          {3,
           std::string("               │║     ├╬═══╬┤├╬═══╬┤│║   ║││║  ═╗┐│╬══   └╩═══╦┐"_cp437)},
          {4,
           std::string("               └╩═══╩┘└╩   ╩┘└╩   ╩┘└╩   ╩┘└╩═══╩┘└╩═══╩┘└╩═══╩┘"_cp437)},
          {5, ""},
          {6, "[ ]  USER NAME               :JOHN Q DOE"},
          {7, "[ ]  USER NUMBER             :42"},
          {8, "[1]  CARD TYPE               :Visa Card"},
          {9, "[2]  CARD NUMBER             :5111-1111"},
          {10, "[3]  CARD EXPIRATION DATE    :12/29"},
          {11, "[4]  NAME AS APPEARS ON CARD :ANN LEE"},
          {12, "[5]  ADDRESS                 :12 Main St."},
          {13, "[6]  CITY                    :FAYETTEVILLE"},
          {14, "[7]  STATE                   :NC"},
          {15, "[8]  ZIP CODE                :28311"},
          {16, "[9]  COUNTRY                 :USA"},
          {17, "[0]  DAY TIME PHONE NUMBER   :910-555-0147"},
          {18, ""},
          {19, ""},
          {20, "           INVALID CARD NUMBER"},
          {21, ""},
          {22, "Commands:  Edit [1-0]    [Q] = Quit Back To BBS    [S] = Save & Continue"},
      });
  // Banner rows 9, 14, 12; a review line: brackets 9, key 12, label 14, value 15.
  const std::tuple<int, int, int> colours[] = {
      {34, 1, 2},   {16, 2, 9},  {16, 3, 14},  {16, 4, 12},  {1, 8, 9},
      {2, 8, 12},   {3, 8, 9},   {5, 8, 14},   {30, 8, 14},  {31, 8, 15},
      {12, 20, 15}, {1, 22, 10}, {18, 22, 12}, {27, 22, 12}, {53, 22, 12},
  };
  for (const auto& [column, row, attribute] : colours) {
    SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
    EXPECT_EQ(cells.At(column, row).attribute, attribute);
  }
}

TEST(CardForm, EditsReplaceOneFieldAndTheCheckRunsAgain) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::pair<int, std::string>> rows;
  };
  const Case cases[] = {
      {"a new card type keeps the number and is checked against it",
       "1m",
       {{8, "[1]  CARD TYPE               :Master Card"},
        {9, "[2]  CARD NUMBER             :4111-1111-1111-1111"},
        {20, "           INVALID CARD NUMBER"}}},
      {"a new number for the new type",
       "1m25555-5555-5555-4444\rY",
       {{9, "[2]  CARD NUMBER             :5555-5555-5555-4444"}, {20, ""}}},
      {"expiry", "30130Y", {{10, "[3]  CARD EXPIRATION DATE    :01/30"}}},
      {"holder", "4bo lee\rY", {{11, "[4]  NAME AS APPEARS ON CARD :BO LEE"}}},
      {"street", "51 Elm\rY", {{12, "[5]  ADDRESS                 :1 Elm"}}},
      {"city", "6raleigh\rY", {{13, "[6]  CITY                    :RALEIGH"}}},
      {"state", "7scY", {{14, "[7]  STATE                   :SC"}}},
      {"zip", "827601\rY", {{15, "[8]  ZIP CODE                :27601"}}},
      {"country", "9canada\rY", {{16, "[9]  COUNTRY                 :CANADA"}}},
      {"phone", "09195550000Y", {{17, "[0]  DAY TIME PHONE NUMBER   :919-555-0000"}}},
      {"other keys do nothing", "xA!\r", {{1, "                                 F  I  N  A  L"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FormRun form = RunCardPath(CardForm, CardRecord(), c.keys);
    EXPECT_EQ(form.run.exitCode, 0);
    ExpectRows(form.run.screenAtEnd, c.rows);
  }
}

TEST(CardForm, QuitAndTheErrorScreenWriteNothing) {
  PaymentRecord failing = CardRecord();
  failing.cardType = "Japanese Credit Bank";
  failing.cardNumber = "3312";
  const std::pair<const char*, PaymentRecord> quits[] = {{"Q", CardRecord()}, {"q", failing}};
  for (const auto& [keys, record] : quits) {
    SCOPED_TRACE(keys);
    const FormRun form = RunCardPath(CardForm, record, keys);
    EXPECT_EQ(form.run.exitCode, 0);
    EXPECT_EQ(form.run.screenAtEnd.RowText(1), "                                 F  I  N  A  L");
  }

  // S on a failing form: the error screen, ended by the continuation prompt.
  const FormRun form = RunCardPath(CardForm, failing, "s");
  EXPECT_EQ(form.run.exitCode, 0);
  const CellBuffer& cells = form.run.screenAtEnd;
  ExpectRows(
      cells,
      {
          {1, ""},
          {2, ""},
          {3, "                     INVALID CARD NUMBER"},
          {4, ""},
          {5, ""},
          {6, "  ERROR processing your purchase.  You didn't enter something correctly!!"},
          {7, "                         Please Try Again!!"},
          {8,
           "If you are entering all data correctly. Contact your sysop as soon as "
           "possible!!"},
          {9, ""},  // the 80-column line above wraps the cursor before its line end
          {13, ""},
          {14, std::string("                     ══>   PRESS < ENTER > TO CONTINUE   <══"_cp437)},
      });
  EXPECT_EQ(cells.At(3, 6).attribute, 10);
  // The prompt's key ends the door: nothing after it.
  const FormRun pressed = RunCardPath(CardForm, failing, "s\r");
  EXPECT_EQ(pressed.run.exitCode, 0);
  EXPECT_EQ(pressed.run.callerBytes.find("time has expired"), std::string::npos);
  EXPECT_EQ(pressed.run.screen.RowText(3), "                     INVALID CARD NUMBER");
}

TEST(CardForm, SaveAcceptsThePurchaseWithTheNumberAsDigitsOnly) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  fixture.Caller("s");
  std::optional<Purchase> purchase;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    Session session = LoadedSession(fixture, door);
    session.paymentRecord = CardRecord();
    session.paymentRecord.cardNumber = "4111 1111/1111\\1111_11_0";
    purchase = CardForm(door, session);
  });
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(purchase);
  PaymentRecord expected = CardRecord();
  expected.cardNumber = "4111111111111111110";
  EXPECT_EQ(purchase->paymentRecord, expected);
  EXPECT_EQ(purchase->letter, "C");
  EXPECT_EQ(purchase->itemNumber, 3);
  // The form records nothing itself.
  EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
  EXPECT_FALSE(fixture.dir.Has("CHARGE.LOG"));
}

}  // namespace
}  // namespace tallypay::testing
