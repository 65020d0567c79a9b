// Whole purchases by the real binary over the links BBS hosts use: a TCP connection the door
// makes, an inherited raw telnet socket, and a pseudo-terminal on the standard streams handed over
// in line-buffered echo mode; and MODUSER.DAT for hosts that read it back. A UTF-8 caller under
// TALLYPAY_CHARSET utf8 and auto buys as a code page 437 caller does.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/host_text.h"
#include "orders/order_facts.h"
#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"

namespace tallypay::testing {
namespace {

enum class Form { tcp, fdTelnet, stdioPty };

struct Case {
  Form form;
  const char* name;
  const std::vector<TypedStep>* steps;
  const char* method;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class Purchase : public ::testing::TestWithParam<Case> {};

TEST_P(Purchase, RunsToTheEndOverTheLink) {
  const Case& c = GetParam();
  DoorProcess door(TALLYPAY_BINARY);
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  door.SetEnv("TALLYPAY_MODUSER", "1");

  TcpListener listener;
  Peer* caller = nullptr;
  std::unique_ptr<Peer> accepted;
  switch (c.form) {
    case Form::tcp:
      door.SetEnv("TALLYPAY_LINK", listener.LinkSpec());
      break;
    case Form::fdTelnet:
      caller = &door.UseFdSocketLink(5, ",telnet");
      break;
    case Form::stdioPty:
      caller = &door.UseStdioPtyLink();
      break;
  }
  door.Start({"door.cfg"});
  if (c.form == Form::tcp) {
    accepted = listener.Accept();
    ASSERT_TRUE(accepted) << door.Stderr();
    caller = accepted.get();
  }
  if (c.form == Form::fdTelnet) {
    // A telnet client agrees to the door's echo and suppressed go-ahead and offers its own.
    ASSERT_TRUE(caller->Send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x18\xff\xfb\x1f"));
  }
  // An ANSI terminal answers the cursor-position query (not the RIP one).
  ASSERT_TRUE(caller->WaitFor("\x1b[6n")) << caller->Received() << door.Stderr();
  ASSERT_TRUE(caller->Send("\x1b[1;1R"));
  ASSERT_TRUE(caller->WaitFor("Commands [")) << caller->Received();
  ASSERT_TRUE(caller->Type(*c.steps));

  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller->Received();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
  const std::string order = door.Dir().Read("ORDERS.TXT");
  EXPECT_EQ(order.rfind(std::string("\"KESTREL-0042\",\"") + c.method + "\",", 0), 0u) << order;
  EXPECT_EQ(order.find("\r\n"), order.size() - 2) << order;
  EXPECT_NE(door.Dir().Read("CHARGE.LOG").find("User Name    : JOHN Q DOE"), std::string::npos);
  const std::vector<std::string> sfDoors = SplitHostLines(door.Dir().Read("SFDOORS.DAT"));
  const std::vector<std::string> modUser = SplitHostLines(door.Dir().Read("MODUSER.DAT"));
  ASSERT_EQ(modUser.size(), 9u);
  if (c.steps == &LinkCardPurchase().steps) {
    // Item A: level 20, 30 minutes.
    EXPECT_EQ(sfDoors[10], "20 ");
    EXPECT_EQ(sfDoors[15], "30  ");
    EXPECT_EQ(modUser[1], "20");
    EXPECT_EQ(modUser[8], "30");
  } else {
    // Item B: level 50, minutes unchanged.
    EXPECT_EQ(sfDoors[10], "50 ");
    EXPECT_EQ(sfDoors[15], "0");
    EXPECT_EQ(modUser[1], "50");
    EXPECT_EQ(modUser[8], "");
  }
}

const std::vector<TypedStep>* const kCard = &LinkCardPurchase().steps;
const std::vector<TypedStep>* const kCheck = &LinkCheckPurchase().steps;

INSTANTIATE_TEST_SUITE_P(Links, Purchase,
                         ::testing::Values(Case{Form::tcp, "CardOverTcp", kCard, "P"},
                                           Case{Form::fdTelnet, "CheckOverTelnet", kCheck, "C"},
                                           Case{Form::stdioPty, "CardOnAnEchoingPty", kCard, "P"},
                                           Case{Form::tcp, "CheckOverTcp", kCheck, "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallypay::testing

namespace tallypay::testing {
namespace {

TEST(HangUpMidForm, EndsTheDoorWithCodeZeroAndNoOrder) {
  DoorProcess door(TALLYPAY_BINARY);
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UsePtyLink();
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << door.Stderr();
  ASSERT_TRUE(caller.Send("\x1b[1;1R"));
  ASSERT_TRUE(caller.WaitFor("Commands ["));
  // Into the card form's fields, then the line drops while the door waits for the expiry date.
  ASSERT_TRUE(caller.Send("ay1xv4111111111111111\ry"));
  ASSERT_TRUE(caller.WaitFor("Expiration Date Of Card")) << caller.Received();
  caller.HangUp();
  const auto status = door.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();
  EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
  EXPECT_FALSE(door.Dir().Has("CHARGE.LOG"));
}

}  // namespace
}  // namespace tallypay::testing

namespace tallypay::testing {
namespace {

// An order line without its date (the runs may fall on two days).
std::string WithoutDate(std::string line) {
  std::size_t at = 0;
  for (int field = 0; field < 12; ++field) at = line.find("\",\"", at) + 3;
  return line.erase(at, line.find('"', at) - at);
}

// The entry without what differs from run to run: the date, and the order number once its form
// is seen to be one.
std::string WithoutLogDate(std::string log) {
  const std::size_t at = log.find("Today's Date : ");
  if (at != std::string::npos) log.erase(at, log.find('\r', at) - at);
  const std::string numberLabel = "Order Number : ";
  const std::size_t number = log.find(numberLabel);
  if (number != std::string::npos) {
    const std::size_t start = number + numberLabel.size();
    EXPECT_TRUE(IsOrderNumber(log.substr(start, log.find('\r', start) - start))) << log;
    log.erase(start, log.find('\r', start) - start);
  }
  return log;
}

class Utf8Caller : public ::testing::TestWithParam<const char*> {};

TEST_P(Utf8Caller, BuysAsACodePage437CallerDoes) {
  // What a code page 437 caller's purchase writes: the same keys in-process, at once.
  DoorFixture cp437;
  cp437.StandardFiles(SfDoorsFields{.baudRate = 38400, .comPort = 1});
  cp437.link.answerAnsi = true;
  cp437.Caller(JoinedKeys(LinkCardPurchase().steps), 10);
  ASSERT_EQ(cp437.Run().exitCode, 0);
  const std::string expectedOrder = WithoutDate(cp437.dir.Read("ORDERS.TXT"));
  ASSERT_EQ(expectedOrder.rfind("\"KESTREL-0042\",\"P\",\"1000\",\"4111111111111111\",", 0), 0u)
      << expectedOrder;

  DoorProcess door(TALLYPAY_BINARY);
  WriteSfCall(door, SfDoorsFields{.baudRate = 38400, .comPort = 1});
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  door.SetEnv("TALLYPAY_CHARSET", GetParam());
  // A telnet client in a UTF-8 terminal, answering the door's queries as such a terminal does.
  Peer& caller = door.UseFdSocketLink(5, ",telnet");
  caller.SpeakTelnet();
  caller.AnswerAsTerminal(VtermScreen::Charset::utf8);
  door.Start({"door.cfg"});
  ASSERT_TRUE(caller.Send("\xff\xfd\x01\xff\xfd\x03"));
  ASSERT_TRUE(caller.WaitFor("Commands [")) << caller.Received() << door.Stderr();
  ASSERT_TRUE(caller.Type(LinkCardPurchase().steps)) << caller.Screen().Text();
  const auto status = door.WaitExit();
  ASSERT_TRUE(status) << caller.Screen().Text();
  EXPECT_TRUE(status->Exited(0)) << door.Stderr();

  EXPECT_EQ(WithoutDate(door.Dir().Read("ORDERS.TXT")), expectedOrder);
  EXPECT_EQ(WithoutLogDate(door.Dir().Read("CHARGE.LOG")),
            WithoutLogDate(cp437.dir.Read("CHARGE.LOG")));
  // Every box-drawing character as UTF-8, the boxes' and the review banner's.
  caller.Drain();
  EXPECT_TRUE(ValidUtf8(caller.ScreenReceived()));
  for (const char* art : {"╔═>", "╚══>", "┌╦═══╦┐", "└╩═══╩┘"}) {
    EXPECT_NE(caller.ScreenReceived().find(art), std::string::npos) << art;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, Utf8Caller, ::testing::Values("utf8", "auto"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tallypay::testing
