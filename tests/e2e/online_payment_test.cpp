// Paying online with the real door, the real checkout programs and the local Stripe stand-in,
// over a socket: the caller's screen, drawn by libvterm, holds a QR code that zbar reads as the
// very link the stand-in takes; the stand-in plays the caller's phone. No card or bank field is
// typed anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"
#include "support/program_run.h"
#include "support/pty_harness.h"
#include "support/qr_reader.h"
#include "support/sf_call.h"
#include "support/stripe_standin.h"

namespace tallypay::testing {
namespace {

const std::string kSource = TALLYPAY_SOURCE_DIR;
const SfDoorsFields kCall{.baudRate = 38400, .comPort = 1};

StripeStandin& Standin() {
  static StripeStandin standin(kSource + "/checkout/tests/stripe_standin.py");
  return standin;
}

void UseStripe(DoorProcess& door, int pollSeconds) {
  const auto key = door.Dir().Write("stripe.key", std::string(StripeStandin::kKey) + "\n");
  ::chmod(key.c_str(), 0600);
  door.SetEnv("TALLYPAY_CHECKOUT", kSource + "/checkout/stripe");
  door.SetEnv("TALLYPAY_STRIPE_KEY_FILE", key.string());
  door.SetEnv("TALLYPAY_STRIPE_API", Standin().Address());
  door.SetEnv("TALLYPAY_CHECKOUT_POLL", std::to_string(pollSeconds));
}

// The door started for the caller on a socket, an ANSI terminal, up to the main menu. A visit in
// the directory of an earlier one finds its files there.
Peer& Call(DoorProcess& door, DoorProcess* earlier = nullptr) {
  if (earlier == nullptr) {
    WriteSfCall(door, kCall);
  } else {
    door.SetWorkingDirectory(earlier->Dir().Path());
  }
  door.SetEnv("TALLYPAY_CONSOLE", "none");
  Peer& caller = door.UseFdSocketLink(5);
  door.Start({"door.cfg"});
  EXPECT_TRUE(caller.WaitFor("\x1b[6n")) << door.Stderr();
  EXPECT_TRUE(caller.Send("\x1b[1;1R"));
  return caller;
}

// A row's characters from a column on, as ASCII, up to the first blank.
std::string AsciiFrom(const VtermScreen& screen, int column, int row) {
  std::string text;
  for (; column <= screen.Columns(); ++column) {
    const char32_t glyph = screen.GlyphAt(column, row);
    if (glyph <= U' ' || glyph > U'~') break;
    text += static_cast<char>(glyph);
  }
  return text;
}

// The link shown as text on the screen: from "https://" on, its rows below in the same column.
std::string LinkAsText(const VtermScreen& screen) {
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 72; ++column) {
      if (!AsciiFrom(screen, column, row).starts_with("https://")) continue;
      std::string link;
      for (int line = row; line <= 23; ++line) {
        const std::string piece = AsciiFrom(screen, column, line);
        if (piece.empty()) break;
        link += piece;
      }
      return link;
    }
  }
  return {};
}

// Item B (Member Access, $15.00, level 50) paid online: the link the caller's screen shows as
// a QR code, once the screen shows `until`; the link as text must be the same.
std::string ChooseOnline(Peer& caller, std::string_view until = "Waiting for your payment") {
  EXPECT_TRUE(caller.WaitFor("Commands [")) << caller.Screen().Text();
  caller.Send("b");
  EXPECT_TRUE(caller.WaitFor("Are you sure?"));
  caller.Send("y");
  EXPECT_TRUE(caller.WaitFor("Pay online with your phone or browser")) << caller.Screen().Text();
  caller.Send("5");
  EXPECT_TRUE(caller.WaitFor(until)) << caller.Screen().Text();
  const std::vector<std::string> codes = QrCodesOnScreen(caller.Screen());
  EXPECT_EQ(codes.size(), 1u) << caller.Screen().Text();
  if (codes.size() != 1) return {};
  EXPECT_EQ(LinkAsText(caller.Screen()), codes[0]) << caller.Screen().Text();
  return codes[0];
}

// The order number a link carries, as ...?client_reference_id=ORDER or ...?note=ORDER.
std::string OrderOf(const std::string& link) {
  const std::size_t at = link.rfind('=');
  return at == std::string::npos ? std::string() : link.substr(at + 1, 11);
}

// The door's files after a purchase of item B paid online under the order number.
void ExpectRecorded(DoorProcess& door, const std::string& order) {
  const std::string line = door.Dir().Read("ORDERS.TXT");
  ASSERT_TRUE(line.starts_with("\"KESTREL-0042\",\"O\",\"1500\",\"" + order)) << line;
  // Every card and bank field empty: fields 5 to 24.
  EXPECT_NE(line.find("\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\""), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("\",\"Member Access\"\r\n")) << line;
  const std::vector<std::string> sfDoors = SplitHostLines(door.Dir().Read("SFDOORS.DAT"));
  ASSERT_GT(sfDoors.size(), 15u);
  EXPECT_EQ(sfDoors[10], "50 ");
  const std::string log = door.Dir().Read("CHARGE.LOG");
  EXPECT_NE(log.find("Purchased    : Member Access"), std::string::npos) << log;
  EXPECT_NE(log.find("Method       : Paid Online"), std::string::npos) << log;
}

TEST(OnlinePaymentEndToEnd, APaymentMadeOnThePhoneIsRecordedUpgradedAndThanked) {
  ASSERT_TRUE(Standin().Running());
  DoorProcess door(TALLYPAY_BINARY);
  UseStripe(door, 1);
  Peer& caller = Call(door);
  const std::string link = ChooseOnline(caller);
  ASSERT_TRUE(link.starts_with("https://buy.stripe.com/test_")) << link;
  const std::string order = OrderOf(link);
  EXPECT_NE(caller.Screen().Text().find("Order  : " + order), std::string::npos);

  const auto [status, body] =
      Standin().Post("/_standin/complete", {{"payment_status", "paid"}, {"url", link}});
  ASSERT_EQ(status, 200) << body;
  ASSERT_TRUE(caller.WaitFor("Payment received")) << caller.Screen().Text() << door.Stderr();
  ASSERT_TRUE(caller.WaitFor("PRESS")) << caller.Screen().Text();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("a short note?"));
  caller.Send("n");
  const auto ended = door.WaitExit();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->Exited(0)) << door.Stderr();
  ExpectRecorded(door, order);
  EXPECT_FALSE(door.Dir().Has("PENDING.DAT"));
  EXPECT_FALSE(door.Dir().Has("ERROR.LOG")) << door.Dir().Read("ERROR.LOG");
}

TEST(OnlinePaymentEndToEnd, ExpiredAndCancelledGoBackToThePaymentMenu) {
  ASSERT_TRUE(Standin().Running());
  for (const bool byTheCaller : {false, true}) {
    SCOPED_TRACE(byTheCaller ? "Q" : "expired");
    DoorProcess door(TALLYPAY_BINARY);
    UseStripe(door, 1);
    Peer& caller = Call(door);
    const std::string link = ChooseOnline(caller);
    if (byTheCaller) {
      caller.Send("q");
      ASSERT_TRUE(caller.WaitFor("The payment was cancelled.")) << caller.Screen().Text();
    } else {
      // The caller opened the link and let it run out.
      ASSERT_EQ(Standin().Post("/_standin/open", {{"url", link}}).first, 200);
      ASSERT_EQ(Standin().Post("/_standin/expire", {{"url", link}}).first, 200);
      ASSERT_TRUE(caller.WaitFor("The payment link has expired.")) << caller.Screen().Text();
    }
    ASSERT_TRUE(caller.WaitFor("PRESS"));
    caller.Send("\r");
    ASSERT_TRUE(caller.WaitFor("Pay online with your phone or browser"));
    caller.Send("q");
    ASSERT_TRUE(caller.WaitFor("Commands ["));
    caller.Send("q");
    const auto ended = door.WaitExit();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->Exited(1)) << door.Stderr();
    EXPECT_FALSE(door.Dir().Has("ORDERS.TXT"));
    EXPECT_FALSE(door.Dir().Has("PENDING.DAT"));
  }
}

TEST(OnlinePaymentEndToEnd, AHangUpWhileOpenIsSettledAtTheNextVisit) {
  ASSERT_TRUE(Standin().Running());
  DoorProcess first(TALLYPAY_BINARY);
  UseStripe(first, 1);
  Peer& caller = Call(first);
  const std::string link = ChooseOnline(caller);
  caller.HangUp();
  const auto left = first.WaitExit();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->Exited(0)) << first.Stderr();
  EXPECT_FALSE(first.Dir().Has("ORDERS.TXT"));
  const std::string pending = first.Dir().Read("PENDING.DAT");
  EXPECT_TRUE(pending.starts_with("pending\t" + OrderOf(link) + "\t")) << pending;

  // Paid on the phone after the call, then the next visit.
  ASSERT_EQ(Standin().Post("/_standin/complete", {{"payment_status", "paid"}, {"url", link}}).first,
            200);
  DoorProcess next(TALLYPAY_BINARY);
  UseStripe(next, 1);
  Peer& again = Call(next, &first);
  ASSERT_TRUE(again.WaitFor("Your online payment has come in")) << again.Screen().Text();
  ASSERT_TRUE(again.WaitFor("PRESS"));
  again.Send("\r");
  const auto ended = next.WaitExit();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->Exited(0)) << next.Stderr();
  ExpectRecorded(first, OrderOf(link));
  EXPECT_TRUE(first.Dir().Read("PENDING.DAT").ends_with("\tpaid\r\n"));
}

TEST(OnlinePaymentEndToEnd, AHangUpAfterPayingUpgradesBeforeTheDoorEnds) {
  ASSERT_TRUE(Standin().Running());
  DoorProcess door(TALLYPAY_BINARY);
  // The door would not ask again for a minute: only the question at the hang-up learns of it.
  UseStripe(door, 60);
  Peer& caller = Call(door);
  const std::string link = ChooseOnline(caller);
  ASSERT_EQ(Standin().Post("/_standin/complete", {{"payment_status", "paid"}, {"url", link}}).first,
            200);
  caller.HangUp();
  const auto ended = door.WaitExit();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->Exited(0)) << door.Stderr();
  ExpectRecorded(door, OrderOf(link));
  EXPECT_FALSE(door.Dir().Has("PENDING.DAT"));
}

TEST(OnlinePaymentEndToEnd, AManualPaymentConfirmedByTheMerchantUpgradesOnTheNextVisit) {
  DoorProcess first(TALLYPAY_BINARY);
  first.SetEnv("TALLYPAY_CHECKOUT", kSource + "/checkout/manual");
  first.SetEnv("TALLYPAY_MANUAL_URL", "https://paypal.me/sysop/{amount}{currency}?note={order}");
  Peer& caller = Call(first);
  const std::string link = ChooseOnline(caller, "upgraded on your next visit");
  const std::string order = OrderOf(link);
  EXPECT_EQ(link, "https://paypal.me/sysop/15.00USD?note=" + order);
  ASSERT_TRUE(caller.WaitFor("PRESS"));
  caller.Send("\r");
  const auto left = first.WaitExit();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->Exited(0)) << first.Stderr();
  EXPECT_FALSE(first.Dir().Has("ORDERS.TXT"));

  // The merchant sees the money with the order number in its note.
  const ProgramRun confirmed =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"confirm", order}, first.Dir().Path());
  ASSERT_EQ(confirmed.code, 0) << confirmed.err;
  EXPECT_NE(confirmed.out.find("order " + order + " (item B, Member Access"), std::string::npos);

  DoorProcess next(TALLYPAY_BINARY);
  next.SetEnv("TALLYPAY_CHECKOUT", kSource + "/checkout/manual");
  next.SetEnv("TALLYPAY_MANUAL_URL", "https://paypal.me/sysop/{amount}{currency}?note={order}");
  Peer& again = Call(next, &first);
  ASSERT_TRUE(again.WaitFor("Your online payment has come in")) << again.Screen().Text();
  ASSERT_TRUE(again.WaitFor("PRESS"));
  again.Send("\r");
  const auto ended = next.WaitExit();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->Exited(0)) << next.Stderr();
  ExpectRecorded(first, order);
}

}  // namespace
}  // namespace tallypay::testing
