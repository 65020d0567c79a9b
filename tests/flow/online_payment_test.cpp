// Paying online on the fakes, with the checkout program played by the test: a paid payment is
// the O order line and the upgrade, anything else the payment-method menu again; a payment the
// door could not see through is kept in PENDING.DAT and settled at the caller's next visit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/caller_screen.h"
#include "support/demo_call.h"
#include "support/door_fixture.h"
#include "support/order_lines.h"
#include "support/qr_reader.h"
#include "support/vterm_screen.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kRemoteCall{.baudRate = 9600, .comPort = 1};
constexpr std::string_view kLink = "https://pay.example/l/test_7Q?client_reference_id=ORDER";
constexpr std::string_view kReference = "REF-7Q.plink_1.tr0k18";

// The checkout program as the test plays it: start's reply, and the payment's state at each
// moment of the fake clock (in milliseconds since the door started). Every run is kept.
struct Processor {
  std::string startReply = "{\"protocol\":1,\"url\":\"" + std::string(kLink) + "\",\"ref\":\"" +
                           std::string(kReference) + "\"}\n";
  int startExit = 0;
  std::function<std::string(std::uint64_t)> state = [](std::uint64_t) { return "open\n"; };
  bool stateFails = false;
  // Set by a cancel (when it works): an open payment is cancelled from then on.
  bool cancelWorks = true;
  bool canceled = false;
  std::vector<CommandRequest> runs;

  [[nodiscard]] std::vector<std::string> Verbs() const {
    std::vector<std::string> verbs;
    for (const CommandRequest& run : runs) {
      std::string verb;
      for (const std::string& word : run.arguments) verb += (verb.empty() ? "" : " ") + word;
      verbs.push_back(verb);
    }
    return verbs;
  }
};

constexpr std::string_view kProgram = "bin/checkout";

void Install(DoorFixture& fixture, Processor& processor) {
  fixture.environment["TALLYPAY_CHECKOUT"] = std::string(kProgram);
  fixture.files.Write(fixture.dir.Path() / kProgram, "#!/bin/sh\n", 0755);
  fixture.commands.answer = [&fixture, &processor](const CommandRequest& request) {
    processor.runs.push_back(request);
    CommandCapture capture;
    capture.outcome = {CommandOutcome::Kind::exited, 0, 0};
    const std::string& verb = request.arguments.at(0);
    if (verb == "start") {
      capture.outcome.code = processor.startExit;
      capture.output = processor.startReply;
      if (processor.startExit != 0) capture.errors = "checkout: the processor said no\n";
    } else if (verb == "state") {
      if (processor.stateFails) {
        capture.outcome.code = 1;
        capture.errors = "checkout: connection refused\n";
      } else {
        capture.output = processor.state(fixture.clock.Milliseconds());
        if (processor.canceled && capture.output == "open\n") capture.output = "canceled\n";
      }
    } else if (verb == "cancel") {
      processor.canceled = processor.cancelWorks;
    }
    return capture;
  };
}

// A state that turns to `to` once the clock passes a moment.
std::function<std::string(std::uint64_t)> From(std::uint64_t milliseconds, std::string to) {
  return [=](std::uint64_t now) { return now >= milliseconds ? to : std::string("open\n"); };
}

// Item B (Member Access, $15.00, level 50) paid online: the door's keys, the payment's, and the
// keys after it, late enough that the wait does not take them.
void ChooseOnline(DoorFixture& fixture) {
  fixture.link.answerAnsi = true;
  fixture.Caller("by5", 10);
}

std::string OnlineOrderLine() {
  return OrderLineText({.sellerId = "KESTREL-0042",
                        .method = "O",
                        .price = "1500",
                        .cardNumber = std::string(kReference),
                        .date = "12-22-2026",
                        .description = "Member Access"});
}

std::string UpgradedSfDoors() {
  std::vector<std::string> lines = SfDoorsLines(kRemoteCall);
  lines[10] = "50 ";
  lines[15] = "0";
  return JoinCrLf(lines);
}

bool Shown(const DoorRun& run, std::string_view text) {
  return run.callerBytes.find(text) != std::string::npos;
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

TEST(OnlinePayment, PaidWhileWaitingIsRecordedAsAnyPurchase) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  Processor processor;
  processor.state = From(20'000, "paid\n");
  Install(fixture, processor);
  ChooseOnline(fixture);
  fixture.Caller("\rn", 30);
  const DoorRun run = fixture.Run();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(fixture.waiter.scriptEnded) << ScreenText(run.screenAtEnd);
  EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), OnlineOrderLine());
  EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), UpgradedSfDoors());
  EXPECT_NE(fixture.dir.Read("CHARGE.LOG").find("Method       : Paid Online\r\n"),
            std::string::npos);
  EXPECT_TRUE(Shown(run, "Payment received"));
  EXPECT_FALSE(fixture.dir.Has("PENDING.DAT"));
  EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");

  // start once, then state every three seconds until paid; each run as the protocol has it.
  const std::vector<std::string> verbs = processor.Verbs();
  ASSERT_GE(verbs.size(), 3u);
  EXPECT_EQ(verbs.front(), "start");
  for (std::size_t i = 1; i < verbs.size(); ++i) {
    EXPECT_EQ(verbs[i], "state " + std::string(kReference));
  }
  const CommandRequest& start = processor.runs.front();
  EXPECT_EQ(start.program, fixture.dir.Path() / kProgram);
  EXPECT_EQ(start.directory, fixture.dir.Path());
  EXPECT_EQ(start.limit, std::chrono::seconds(20));
  EXPECT_EQ(processor.runs.back().limit, std::chrono::seconds(10));
  std::map<std::string, std::string> variables(start.variables.begin(), start.variables.end());
  const std::string order = variables["TALLYPAY_ORDER_ID"];
  EXPECT_EQ(order.size(), 11u);
  EXPECT_EQ(order.find_first_not_of("23456789ABCDEFGHJKMNPQRSTUVWXYZ-"), std::string::npos);
  EXPECT_EQ(order[5], '-');
  const std::map<std::string, std::string> expected = {
      {"TALLYPAY_CHECKOUT_PROTOCOL", "1"},
      {"TALLYPAY_ORDER_ID", order},
      {"TALLYPAY_ITEM", "B"},
      {"TALLYPAY_DESCRIPTION", "Member Access"},
      {"TALLYPAY_AMOUNT_CENTS", "1500"},
      {"TALLYPAY_AMOUNT", "15.00"},
      {"TALLYPAY_CURRENCY", "USD"},
      {"TALLYPAY_USER_NUMBER", "42"},
      {"TALLYPAY_NODE", "1"},
  };
  EXPECT_EQ(variables, expected);
  // Three seconds apart from the start at 10 s: 13, 16, 19 (open) and 22 (paid).
  EXPECT_EQ(verbs.size(), 5u);
}

// What the caller is shown while the payment is open, as a terminal draws it.
struct WaitingScreen {
  std::string bytes;
  CellBuffer local;
  bool taken = false;
};

void TakeWaitingScreen(DoorFixture& fixture, WaitingScreen& screen, std::string_view after) {
  fixture.waiter.onWait = [&fixture, &screen, after = std::string(after)](int) {
    if (!screen.taken && fixture.link.output.find(after) != std::string::npos) {
      screen.bytes = fixture.link.output;
      screen.local = fixture.console.presented;
      screen.taken = true;
    }
  };
}

TEST(OnlinePayment, TheScreenHoldsTheItemTheLinkAndACodeThatReadsAsTheLink) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  Processor processor;
  Install(fixture, processor);
  ChooseOnline(fixture);
  fixture.HangUp(40);
  WaitingScreen taken;
  TakeWaitingScreen(fixture, taken, "Waiting for your payment... 9:5");
  (void)fixture.Run();
  ASSERT_TRUE(taken.taken);
  VtermScreen caller;
  caller.Feed(taken.bytes);
  EXPECT_EQ(QrCodesOnScreen(caller), std::vector<std::string>{std::string(kLink)}) << caller.Text();
  const std::string text = caller.Text();
  for (const char* shown : {"Pay online", "Member Access", "Amount : $15.00", "Scan the code"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
  // The link as text, in pieces beside the code, each starting in the column the first does.
  int linkRow = 0;
  int linkColumn = 0;
  for (int row = 1; row <= 23 && linkRow == 0; ++row) {
    for (int column = 1; column <= 72; ++column) {
      if (AsciiFrom(caller, column, row).starts_with("https://")) {
        linkRow = row;
        linkColumn = column;
        break;
      }
    }
  }
  ASSERT_NE(linkRow, 0) << text;
  const std::string joined =
      AsciiFrom(caller, linkColumn, linkRow) + AsciiFrom(caller, linkColumn, linkRow + 1);
  EXPECT_EQ(joined, kLink) << text;
  EXPECT_EQ(caller.FindRow("Waiting for your payment... 9:5"), 23) << text;
  EXPECT_NE(caller.Row(23).find("(Q = cancel)"), std::string::npos);
  // The sysop's screen shows the same.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(caller.Cells().RowText(row), taken.local.RowText(row)) << row;
  }
}

TEST(OnlinePayment, AsciiCallersAndLinksTooLongToDrawGetTheLinkAsText) {
  const std::string longLink = "https://pay.example/" + std::string(300, 'x');
  const struct {
    const char* name;
    bool ansi;
    std::string link;
    bool logged;
  } cases[] = {
      {"ASCII caller", false, std::string(kLink), false},
      {"link too long for a code", true, longLink, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    SfDoorsFields call = kRemoteCall;
    call.ansi = c.ansi;
    fixture.StandardFiles(call);
    Processor processor;
    processor.startReply = "{\"protocol\":1,\"url\":\"" + c.link + "\",\"ref\":\"R1\"}\n";
    processor.state = From(15'000, "paid\n");
    Install(fixture, processor);
    fixture.link.answerAnsi = c.ansi;
    fixture.Caller("by5", 10).Caller("\rn", 30);
    WaitingScreen taken;
    TakeWaitingScreen(fixture, taken, "Waiting for your payment... 9:5");
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(taken.taken);
    VtermScreen caller;
    caller.Feed(taken.bytes);
    EXPECT_TRUE(QrCodesOnScreen(caller).empty());
    // The link whole, in lines of 79 from the first column.
    const int first = caller.FindRow("https://");
    ASSERT_NE(first, 0) << caller.Text();
    std::string link;
    for (int row = first; link.size() < c.link.size() && row <= 23; ++row) link += caller.Row(row);
    EXPECT_EQ(link, c.link) << caller.Text();
    EXPECT_EQ(caller.Row(first).size(), std::min<std::size_t>(79, c.link.size()));
    EXPECT_NE(caller.Text().find("Waiting for your payment... 9:5"), std::string::npos);
    EXPECT_EQ(fixture.dir.Read("ERROR.LOG").find("TOO LONG FOR A QR CODE") != std::string::npos,
              c.logged)
        << fixture.dir.Read("ERROR.LOG");
    EXPECT_TRUE(fixture.dir.Has("ORDERS.TXT"));
  }
}

TEST(OnlinePayment, EveryOtherEndGoesBackToThePaymentMenu) {
  const struct {
    const char* name;
    std::function<void(Processor&)> set;
    std::string keys;  // typed 30 seconds into the wait
    std::string shown;
    std::vector<std::string> verbsAfterStart;  // the last ones
    bool pending;
    std::string logged;
  } cases[] = {
      {"expired",
       [](Processor& p) { p.state = From(10'000, "expired\n"); },
       "",
       "The payment link has expired.",
       {"state R"},
       false,
       ""},
      {"canceled at the processor",
       [](Processor& p) { p.state = From(10'000, "canceled\n"); },
       "",
       "The payment was cancelled.",
       {"state R"},
       false,
       ""},
      {"Q",
       [](Processor&) {},
       "q",
       "The payment was cancelled.",
       {"cancel R", "state R"},
       false,
       ""},
      {"Q, but the program cannot cancel",
       [](Processor& p) { p.cancelWorks = false; },
       "Q",
       "Should it still go through",
       {"cancel R", "state R"},
       true,
       ""},
      {"the program fails",
       [](Processor& p) { p.state = From(9'000, "maybe\n"); },
       "",
       "could not be checked",
       {"state R", "cancel R", "state R"},
       true,
       "printed no state of paid, open, expired and canceled: maybe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    Processor processor;
    processor.startReply = R"({"protocol":1,"url":"https://pay.example/x","ref":"R"})";
    c.set(processor);
    Install(fixture, processor);
    ChooseOnline(fixture);
    if (!c.keys.empty()) fixture.Caller(c.keys, 30);
    // After the message, the menu again: Q back to the main menu, Q to leave.
    fixture.Caller("\r", 60).Caller("qq", 5);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(fixture.waiter.scriptEnded) << ScreenText(run.screenAtEnd);
    EXPECT_TRUE(Shown(run, c.shown)) << ScreenText(run.screen);
    // The payment-method bar twice: before and after.
    const std::string bar = "] = Pay online with your phone or browser  [";
    const std::size_t first = run.callerBytes.find(bar);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(run.callerBytes.find(bar, first + 1), std::string::npos);
    EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
    EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), JoinCrLf(SfDoorsLines(kRemoteCall)));
    const std::vector<std::string> verbs = processor.Verbs();
    ASSERT_GE(verbs.size(), c.verbsAfterStart.size());
    EXPECT_EQ(std::vector<std::string>(verbs.end() - static_cast<long>(c.verbsAfterStart.size()),
                                       verbs.end()),
              c.verbsAfterStart);
    EXPECT_EQ(fixture.dir.Has("PENDING.DAT"), c.pending);
    if (c.logged.empty()) {
      EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");
    } else {
      EXPECT_NE(fixture.dir.Read("ERROR.LOG").find(c.logged), std::string::npos)
          << fixture.dir.Read("ERROR.LOG");
    }
  }
}

TEST(OnlinePayment, QAtTheMomentThePaymentWentThroughCounts) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  Processor processor;
  Install(fixture, processor);
  // Paid between the last question and the caller's Q.
  processor.state = From(10'000 + 3 * 3000 + 500, "paid\n");
  ChooseOnline(fixture);
  fixture.Caller("q", 11).Caller("\rn", 30);
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), OnlineOrderLine());
  EXPECT_EQ(processor.Verbs().back(), "state " + std::string(kReference));
  EXPECT_EQ(processor.Verbs()[processor.Verbs().size() - 2], "cancel " + std::string(kReference));
}

TEST(OnlinePayment, TheWaitEndsAtItsLimitAndNeverPastTheCallersTime) {
  DoorFixture fixture;
  SfDoorsFields call = kRemoteCall;
  call.timeLeft = 5;
  fixture.StandardFiles(call);
  fixture.environment["TALLYPAY_CHECKOUT_WAIT"] = "2";
  fixture.environment["TALLYPAY_CHECKOUT_POLL"] = "10";
  Processor processor;
  Install(fixture, processor);
  ChooseOnline(fixture);
  fixture.Caller("\r", 200).Caller("qq", 5);
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Shown(run, "Waiting for your payment... 2:00"));
  EXPECT_TRUE(Shown(run, "Waiting for your payment... 0:01"));
  EXPECT_TRUE(Shown(run, "No payment came in time."));
  // Every ten seconds for two minutes, then cancel and the last question.
  const std::vector<std::string> verbs = processor.Verbs();
  EXPECT_EQ(verbs.size(), 1u + 11u + 2u) << ::testing::PrintToString(verbs);

  // A caller with less time left than the wait sees the time left, and the door ends then,
  // the payment kept.
  DoorFixture late;
  call.timeLeft = 1;
  late.StandardFiles(call);
  Processor open;
  Install(late, open);
  ChooseOnline(late);
  const DoorRun ended = late.Run();
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_FALSE(Shown(ended, "Waiting for your payment... 9:"));
  EXPECT_TRUE(Shown(ended, "Waiting for your payment... 0:4"));
  EXPECT_TRUE(Shown(ended, "Sorry, your time has expired!"));
  EXPECT_NE(late.dir.Read("PENDING.DAT").find("\t" + std::string(kReference) + "\t"),
            std::string::npos);
}

TEST(OnlinePayment, ALinkThatCannotBeMadeIsOneLogLineAndTheMenuAgain) {
  const struct {
    const char* name;
    std::string reply;
    int exit;
    std::string logged;
  } cases[] = {
      {"a failing program", "", 1,
       "FAILED: it ended with exit code 1 (it said: checkout: the processor said no)"},
      {"no JSON", "https://pay.example/x\n", 0, "printed no JSON object: https://pay.example/x"},
      {"another scheme", R"({"protocol":1,"url":"ftp://pay.example/x","ref":"R"})", 0,
       "no https:// or http:// link"},
      {"an escape in the reply", "\x1b[2J\x1b]0;owned\x07\n", 0,
       "printed no JSON object: \\x1b[2J\\x1b]0;owned\\x07\\x0a"},
      {"a reference the order line cannot hold",
       R"({"protocol":1,"url":"https://pay.example/x","ref":")" + std::string(51, 'r') + "\"}", 0,
       "gave a ref of 51 bytes, more than the order line's card number field holds (50)"},
      {"a reference with a quote",
       R"({"protocol":1,"url":"https://pay.example/x","ref":"a\",\"b"})", 0,
       "gave a ref with a double quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    Processor processor;
    processor.startReply = c.reply;
    processor.startExit = c.exit;
    Install(fixture, processor);
    ChooseOnline(fixture);
    fixture.Caller("\r", 5).Caller("qq", 5);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Shown(run, "Paying online is not possible just now."));
    EXPECT_EQ(processor.Verbs(), std::vector<std::string>{"start"});
    const std::string log = fixture.dir.Read("ERROR.LOG");
    // One line.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find(": CHECKOUT PROGRAM bin/checkout start FOR ORDER "), std::string::npos)
        << log;
    EXPECT_FALSE(fixture.dir.Has("PENDING.DAT"));
  }
}

TEST(OnlinePayment, SetUpProblems) {
  // A program the door cannot run: the other ways to pay, and why in ERROR.LOG.
  DoorFixture missing;
  missing.StandardFiles(kRemoteCall);
  missing.environment["TALLYPAY_CHECKOUT"] = "bin/nothing";
  missing.link.answerAnsi = true;
  missing.Caller("by5", 10).Caller("qq", 5);
  const DoorRun run = missing.Run();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(Shown(run, "Pay online"));
  EXPECT_TRUE(Shown(run, "Commands:  [\x1b[0;1;31;40m1-4\x1b[0;1;32;40m]    ["));
  EXPECT_NE(missing.dir.Read("ERROR.LOG").find("TALLYPAY_CHECKOUT bin/nothing IS NO PROGRAM"),
            std::string::npos);

  // Times out of their range end the door before the caller types anything.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"TALLYPAY_CHECKOUT_POLL", "0"},
                                                        {"TALLYPAY_CHECKOUT_POLL", "3s"},
                                                        {"TALLYPAY_CHECKOUT_WAIT", "61"}}) {
    SCOPED_TRACE(name + "=" + value);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    Processor processor;
    Install(fixture, processor);
    fixture.environment[name] = value;
    const DoorRun ended = fixture.Run();
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_NE(fixture.dir.Read("ERROR.LOG").find(name + " '" + value + "' IS NO NUMBER"),
              std::string::npos)
        << fixture.dir.Read("ERROR.LOG");
    EXPECT_FALSE(Shown(ended, "Commands"));
  }

  // An item priced without cents cannot be asked for.
  DoorFixture whole;
  whole.StandardFiles(kRemoteCall);
  whole.WriteChargeConfig({{"15", "0", "50", "Member Access"}});
  Processor processor;
  Install(whole, processor);
  whole.link.answerAnsi = true;
  whole.Caller("ay5", 10).Caller("\r", 5).Caller("qq", 5);
  EXPECT_EQ(whole.Run().exitCode, 1);
  EXPECT_TRUE(processor.runs.empty());
  EXPECT_NE(whole.dir.Read("ERROR.LOG").find("ITEM A CANNOT BE PAID ONLINE: ITS PRICE '15'"),
            std::string::npos)
      << whole.dir.Read("ERROR.LOG");
}

// The demo's payment-method menu with the fifth way, and the payment screen after it, as the
// caller sees them: the TRANS screen whole from row 1, the bar on one row below it, and the same
// on the caller's terminal as on the sysop's screen.
TEST(OnlinePayment, TheMenuStaysWholeAndBothSidesShowTheSame) {
  const std::filesystem::path demo = std::filesystem::path(TALLYPAY_SOURCE_DIR) / "demo";
  for (const std::string keys : {"\rby", "\rby5"}) {
    SCOPED_TRACE(keys);
    DoorFixture fixture;
    SetUpDemoCall(fixture, demo);
    Processor processor;
    Install(fixture, processor);
    fixture.Caller(keys, 10).HangUp(5);
    bool seen = false;
    CellBuffer local;
    std::string sent;
    fixture.waiter.onWait = [&](int) {
      if (fixture.waiter.script.empty()) return;
      seen = true;
      local = fixture.console.presented;
      sent = fixture.link.output;
    };
    (void)fixture.Run();
    ASSERT_TRUE(seen);
    const VtermScreen caller = CallerTerminal(sent);
    EXPECT_TRUE(SameDoorWindow(caller.Cells(), local));
    if (keys.ends_with('5')) {
      EXPECT_EQ(QrCodesOnScreen(caller).size(), 1u) << caller.Text();
      continue;
    }
    const int bar = caller.FindRow("Commands:");
    ASSERT_NE(bar, 0) << caller.Text();
    EXPECT_EQ(caller.Row(bar),
              "Commands:  [1-4]  [5] = Pay online with your phone or browser  [Q] = Quit");
    EXPECT_EQ(caller.Row(bar + 1), "");
    const VtermScreen trans = CallerTerminal(fixture.dir.Read("TRANS.ANS"));
    for (int row = 1; row < bar; ++row) EXPECT_EQ(caller.Row(row), trans.Row(row)) << row;
  }
}

// The end of the call while the payment is open: asked once more, recorded when paid by then,
// kept for the next visit otherwise.
TEST(OnlinePayment, AnEndWhileWaitingRecordsOrKeepsThePayment) {
  const struct {
    const char* name;
    std::function<void(DoorFixture&)> end;
    bool paidMeanwhile;
  } cases[] = {
      {"hang-up, still open", [](DoorFixture& f) { f.HangUp(20); }, false},
      {"hang-up after paying on the phone", [](DoorFixture& f) { f.HangUp(20); }, true},
      {"signal", [](DoorFixture& f) { f.Signal(20); }, false},
      {"the sysop's F9", [](DoorFixture& f) { f.SysopKey(scan::kF9, 20); }, false},
      {"the sysop's F9 after paying", [](DoorFixture& f) { f.SysopKey(scan::kF9, 20); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kRemoteCall);
    Processor processor;
    // Paid after the last question before the end: only the question after it knows.
    if (c.paidMeanwhile) processor.state = From(10'000 + 19'500, "paid\n");
    Install(fixture, processor);
    ChooseOnline(fixture);
    c.end(fixture);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(processor.Verbs().back(), "state " + std::string(kReference));
    if (c.paidMeanwhile) {
      EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), OnlineOrderLine());
      EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), UpgradedSfDoors());
      EXPECT_NE(fixture.dir.Read("CHARGE.LOG").find("Paid Online"), std::string::npos);
      EXPECT_FALSE(fixture.dir.Has("PENDING.DAT"));
    } else {
      EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
      EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), JoinCrLf(SfDoorsLines(kRemoteCall)));
      const std::string pending = fixture.dir.Read("PENDING.DAT");
      EXPECT_TRUE(pending.starts_with("pending\t")) << pending;
      EXPECT_NE(pending.find("\t2026-12-22T10:00:1"), std::string::npos) << pending;
      EXPECT_NE(pending.find("\t42\t" + std::string(kReference) +
                             "\twait\tB\t  15.00\t0   \t50 \tMember Access\r\n"),
                std::string::npos)
          << pending;
    }
  }
}

// The next visit of a caller whose payment was left open.
struct NextVisit {
  DoorFixture fixture;
  Processor processor;
  DoorRun run;
};

// A first visit that leaves the payment pending, and the next one hours later, the program
// answering state as given.
void VisitAgain(NextVisit& next, std::string state, int hoursLater, bool confirmed = false) {
  {
    DoorFixture first;
    first.StandardFiles(kRemoteCall);
    Processor processor;
    Install(first, processor);
    ChooseOnline(first);
    first.HangUp(20);
    ASSERT_EQ(first.Run().exitCode, 0);
    next.fixture.StandardFiles(kRemoteCall);
    std::string pending = first.dir.Read("PENDING.DAT");
    ASSERT_FALSE(pending.empty());
    if (confirmed) {
      const std::string order = pending.substr(8, 11);
      pending += "confirmed\t" + order + "\t2026-12-22T11:00:00\r\n";
    }
    next.fixture.dir.Write("PENDING.DAT", pending);
  }
  next.fixture.clock.SetStart({2026, 12, 22 + hoursLater / 24, 10 + hoursLater % 24, 0, 0});
  next.processor.state = [state](std::uint64_t) { return state; };
  Install(next.fixture, next.processor);
  next.fixture.link.answerAnsi = true;
  next.fixture.Caller("\r", 10).Caller("q", 5);
  next.run = next.fixture.Run();
}

TEST(OnlinePayment, TheNextVisitSettlesWhatWasLeft) {
  const struct {
    const char* name;
    std::string state;
    int hoursLater;
    bool confirmed;
    bool recorded;
    std::string settled;  // the line's end, or empty when it stays pending
    std::string logged;
  } cases[] = {
      {"paid", "paid\n", 2, false, true, "\tpaid\r\n", ""},
      {"expired", "expired\n", 2, false, false, "\texpired\r\n", ""},
      {"canceled", "canceled\n", 2, false, false, "\tcanceled\r\n", ""},
      {"still open", "open\n", 2, false, false, "", ""},
      {"open a day later", "open\n", 25, false, false, "\tstale\r\n",
       "STILL OPEN A DAY AFTER IT STARTED: DROPPED!"},
      {"the program failing", "what\n", 2, false, false, "", "printed no state"},
      {"confirmed by the merchant", "open\n", 2, true, true, "\tpaid\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NextVisit next;
    VisitAgain(next, c.state, c.hoursLater, c.confirmed);
    DoorFixture& fixture = next.fixture;
    const std::vector<std::string> verbs = next.processor.Verbs();
    if (c.confirmed) {
      // The merchant's word needs no question.
      EXPECT_TRUE(verbs.empty());
    } else {
      ASSERT_EQ(verbs.size(), 1u);
      EXPECT_EQ(verbs[0], "state " + std::string(kReference));
    }
    const std::string pending = fixture.dir.Read("PENDING.DAT");
    if (c.settled.empty()) {
      EXPECT_EQ(pending.find("settled"), std::string::npos) << pending;
    } else {
      EXPECT_TRUE(pending.ends_with(c.settled)) << pending;
    }
    if (c.recorded) {
      EXPECT_EQ(next.run.exitCode, 0);
      EXPECT_EQ(fixture.dir.Read("ORDERS.TXT"), OnlineOrderLine());
      EXPECT_EQ(fixture.dir.Read("SFDOORS.DAT"), UpgradedSfDoors());
      EXPECT_TRUE(Shown(next.run, "Your online payment has come in"));
      EXPECT_NE(fixture.dir.Read("CHARGE.LOG").find("Method       : Paid Online"),
                std::string::npos);
      // The host takes the upgrade once the door has ended: no main menu.
      EXPECT_FALSE(Shown(next.run, "Commands ["));
    } else {
      EXPECT_EQ(next.run.exitCode, 1);
      EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
      EXPECT_TRUE(Shown(next.run, "Commands ["));
    }
    if (c.logged.empty()) {
      EXPECT_FALSE(fixture.dir.Has("ERROR.LOG")) << fixture.dir.Read("ERROR.LOG");
    } else {
      EXPECT_NE(fixture.dir.Read("ERROR.LOG").find(c.logged), std::string::npos)
          << fixture.dir.Read("ERROR.LOG");
    }
  }
}

TEST(OnlinePayment, AnotherCallersPendingPaymentIsLeftAlone) {
  DoorFixture fixture;
  SfDoorsFields other = kRemoteCall;
  other.userNumber = "7";
  fixture.StandardFiles(other);
  Processor processor;
  Install(fixture, processor);
  const std::string pending =
      "pending\tK7QXM-2PA9F\t2026-12-22T09:00:00\t42\tR\twait\tB\t  15.00\t0   \t50 \tMember "
      "Access\r\n";
  fixture.dir.Write("PENDING.DAT", pending);
  fixture.link.answerAnsi = true;
  fixture.Caller("q", 10);
  EXPECT_EQ(fixture.Run().exitCode, 1);
  EXPECT_TRUE(processor.runs.empty());
  EXPECT_EQ(fixture.dir.Read("PENDING.DAT"), pending);
}

TEST(OnlinePayment, AMerchantWhoConfirmsByHandHasTheCallerToldAndTheDoorEnds) {
  DoorFixture fixture;
  fixture.StandardFiles(kRemoteCall);
  Processor processor;
  processor.startReply =
      R"({"protocol":1,"url":"https://paypal.me/sysop/15.00USD?note=X","ref":"X","wait":false})"
      "\n";
  Install(fixture, processor);
  ChooseOnline(fixture);
  fixture.Caller("\r", 5);
  const DoorRun run = fixture.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Shown(run, "upgraded on your next visit"));
  EXPECT_FALSE(Shown(run, "Waiting for your payment"));
  EXPECT_EQ(processor.Verbs(), std::vector<std::string>{"start"});
  EXPECT_FALSE(fixture.dir.Has("ORDERS.TXT"));
  const std::string pending = fixture.dir.Read("PENDING.DAT");
  EXPECT_NE(pending.find("\t42\tX\tlater\tB\t"), std::string::npos) << pending;
}

}  // namespace
}  // namespace tallypay::testing
