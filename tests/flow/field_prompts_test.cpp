// The field prompts: the texts they show, the card type named in line 1, and the value stored cut
// to its field.
#include "entry/field_prompts.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

// One prompt, its keys and what it must leave behind. The stored functions are lambdas without
// captures, so they convert to plain function pointers that read one field of the session.
struct PromptCase {
  const char* name;
  void (*ask)(Door&, Session&);
  std::string keys;
  std::string line1;    // row 7
  std::string example;  // row 10
  std::string (*stored)(const Session&);
  std::string value;
};

TEST(FieldPrompts, TextsAndStoredValues) {
  // Longer than the 50 characters the street field keeps, so the cut shows in the stored value.
  const std::string longStreet(60, 's');
  const PromptCase cases[] = {
      {"card number names the card and ends at 25 characters", AskCardNumber,
       "1234-5678-9012-3456-789019Y", "Enter The Card Number of your Master Card",
       "EXAMPLE : 5555-5555-5555-5555",
       [](const Session& s) { return s.paymentRecord.cardNumber.Str(); },
       "1234-5678-9012-3456-78901"},
      {"card holder names the card", AskCardHolder, "ann lee\rY",
       "Enter The Name Of Card Holder EXACTLY As Appears On Your Master Card",
       "EXAMPLE :  JOHN D. DOE", [](const Session& s) { return s.paymentRecord.cardHolder.Str(); },
       "ANN LEE"},
      {"street is cut to 50 characters", AskStreet, longStreet + "\rY", "Enter Your STREET ADDRESS",
       "EXAMPLE :  555 Quenmoor Drive",
       [](const Session& s) { return s.paymentRecord.street.Str(); }, longStreet.substr(0, 50)},
      {"state ends after two letters", AskState, "ncY", "Enter Your State", "EXAMPLE :  NC",
       [](const Session& s) { return s.paymentRecord.state.Str(); }, "NC"},
      {"check number ends at 6 digits", AskCheckNumber, "1234567Y",
       "Enter The Check Number Of The Check You Are Using", "EXAMPLE : 5555",
       [](const Session& s) { return s.paymentRecord.checkNumber.Str(); }, "123456"},
      {"joint account name may stay empty", AskSlipSecondFirstName, "\rY",
       "Enter The FIRST Name Of 2nd Person, If it's a JOINT ACCOUNT", "EXAMPLE :  JOHN",
       [](const Session& s) { return s.paymentRecord.secondFirstName.Str(); }, ""},
      {"own name insists on two characters", AskCheckFirstName, "\rYjo\rY",
       "Enter The Your FIRST Name, EXACTLY As Appears On Your Check", "EXAMPLE :  JOHN D.",
       [](const Session& s) { return s.paymentRecord.firstName.Str(); }, "JO"},
      {"day phone", AskDayPhone, "9105550147Y", "What Is Your Day Time Phone Number",
       "EXAMPLE :  XXX-XXX-XXXX", [](const Session& s) { return s.paymentRecord.dayPhone.Str(); },
       "910-555-0147"},
      {"expiry", AskCardExpiry, "1229Y", "Expiration Date Of Card  (  MM/YY   FORMAT!  )",
       "EXAMPLE :  05/97", [](const Session& s) { return s.paymentRecord.cardExpiry.Str(); },
       "12/29"},
  };
  // Where a prompt ends the input at its maximum, the surplus key lands at the confirmation box
  // and is ignored. For the check number "1234567Y", 6 fills the field, 7 is dropped at the box
  // and Y accepts 123456.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles();
    fixture.Sysop(c.keys);
    // Declared outside the door's run so that the stored field can still be read after the door
    // has ended.
    Session session;
    session.paymentRecord.cardType = "Master Card";
    // A value from an earlier attempt is replaced, never offered for editing.
    session.paymentRecord.street = "OLD";
    session.paymentRecord.firstName = "OLD";
    std::string line1, example;
    const DoorRun run = fixture.RunKit([&](Door& door) {
      c.ask(door, session);
      // The rows are copied while the prompt is still on the screen, before EndDoor. A refused
      // value, as in "\rYjo\rY", has by then drawn the prompt again, so the rows belong to the
      // last attempt.
      line1 = door.Screen().Cells().RowText(7);
      example = door.Screen().Cells().RowText(10);
      EndDoor(7);
    });
    // 7 shows that the prompt came back by itself and did not end the door.
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(line1, c.line1);
    EXPECT_EQ(example, c.example);
    EXPECT_EQ(c.stored(session), c.value);
  }
}

}  // namespace
}  // namespace tallypay::testing
