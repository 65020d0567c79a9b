// What only the sysop may do stays out of the caller's reach: the terminal sequences and DOS key
// codes of the sysop's keys, sent over the link, do nothing. And what the caller pays with stays
// in the order file, which only its owner may read: no card, account, routing or identity number
// in the logs, the status line or the failure report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "support/door_fixture.h"
#include "support/purchase_scripts.h"

namespace tallypay::testing {
namespace {

// F6, F7, F9, F10, Home and Alt+D as an xterm sends them, then as DOS key codes (0 + scan code).
const char* const kSysopKeySequences[] = {
    "\x1b[17~", "\x1b[18~", "\x1b[20~", "\x1b[21~", "\x1b[H", "\x1b[1~", "\x1bOH",
    "\033d",  // Alt+D: ESC d
};
const std::uint8_t kSysopScanCodes[] = {64, 65, 67, 68, 71, 32};

std::string StatusRows(const CellBuffer& cells) {
  return cells.RowText(24) + "\n" + cells.RowText(25);
}

struct Outcome {
  DoorRun run;
  std::vector<std::string> statusLines;  // as they changed from wait to wait
  std::string orders, sfDoors, chargeLog;
  int shellRuns = 0;
  int consoleSuspends = 0;
};

// The card purchase, with the burst arriving in one piece at the item's confirmation. That screen
// takes only Y, N and Q, so the bytes themselves are ignored there: any difference from the plain
// purchase is the door acting on them.
Outcome RunCardPurchase(std::string_view burst) {
  const PurchaseScript& card = PurchaseScripts()[0];
  DoorFixture fixture;
  QueuePurchase(fixture, PurchaseScript{"", {{card.keys.substr(0, 1), ""}}});
  if (!burst.empty()) fixture.CallerBurst(burst);
  for (const char key : card.keys.substr(1)) fixture.Caller(std::string(1, key));
  Outcome outcome;
  fixture.waiter.onWait = [&](int) {
    const std::string rows = StatusRows(fixture.console.presented);
    if (outcome.statusLines.empty() || outcome.statusLines.back() != rows) {
      outcome.statusLines.push_back(rows);
    }
  };
  outcome.run = fixture.Run();
  outcome.orders = fixture.dir.Read("ORDERS.TXT");
  outcome.sfDoors = fixture.dir.Read("SFDOORS.DAT");
  outcome.chargeLog = fixture.dir.Read("CHARGE.LOG");
  outcome.shellRuns = fixture.shell.runs;
  outcome.consoleSuspends = fixture.console.suspends;
  return outcome;
}

TEST(CallerLink, TheSysopsKeysFromTheCallerDoNothing) {
  ASSERT_EQ(PurchaseScripts()[0].keys.substr(0, 2), "cy");
  const Outcome control = RunCardPurchase("");
  ASSERT_EQ(control.run.exitCode, 0);
  ASSERT_FALSE(control.orders.empty());

  std::vector<std::pair<std::string, std::string>> attacks;
  for (const char* sequence : kSysopKeySequences) attacks.emplace_back(sequence, sequence);
  for (const std::uint8_t scan : kSysopScanCodes) {
    attacks.emplace_back("0 + scan code " + std::to_string(scan),
                         std::string{'\0', static_cast<char>(scan)});
  }
  std::string all;
  for (const auto& [name, bytes] : attacks) all += bytes;
  attacks.emplace_back("all of them", all);

  for (const auto& [name, bytes] : attacks) {
    SCOPED_TRACE(name);
    const Outcome outcome = RunCardPurchase(bytes);
    EXPECT_EQ(outcome.run.exitCode, 0);
    EXPECT_EQ(outcome.run.callerBytes, control.run.callerBytes);
    EXPECT_EQ(outcome.statusLines, control.statusLines);
    EXPECT_EQ(outcome.orders, control.orders);
    EXPECT_EQ(outcome.sfDoors, control.sfDoors);
    EXPECT_EQ(outcome.chargeLog, control.chargeLog);
    EXPECT_EQ(outcome.shellRuns, 0);
    EXPECT_EQ(outcome.consoleSuspends, 0);
  }
}

// Every form a secret could take in a text: as typed, and its digits alone.
std::vector<std::string> Forms(const std::vector<std::string>& secrets) {
  std::vector<std::string> forms;
  for (const std::string& secret : secrets) {
    forms.push_back(secret);
    std::string digits;
    for (const char c : secret) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() >= 4) forms.push_back(digits);
  }
  return forms;
}

void ExpectNoSecret(std::string_view where, std::string_view text,
                    const std::vector<std::string>& secrets) {
  for (const std::string& secret : Forms(secrets)) {
    EXPECT_EQ(text.find(secret), std::string_view::npos) << secret << " in " << where << ":\n"
                                                         << text;
  }
}

TEST(Secrets, OnlyTheOrderFileHoldsThePaymentNumbers) {
  for (const PurchaseScript& purchase : PurchaseScripts()) {
    for (const bool orderFileWritable : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << purchase.name << (orderFileWritable ? "" : ", order file unwritable"));
      DoorFixture fixture;
      QueuePurchase(fixture, purchase);
      // The disk fills up while the caller types: the failed write is reported.
      if (!orderFileWritable) {
        fixture.files.FailOn(FakeFiles::Operation::write, fixture.dir.Path() / "ORDERS.TXT",
                             ENOSPC);
      }
      std::string statusRows;
      fixture.waiter.onWait = [&](int) { statusRows += StatusRows(fixture.console.presented); };
      const DoorRun run = fixture.Run();
      statusRows += StatusRows(run.screen);

      ExpectNoSecret("the status line", statusRows, purchase.secrets);
      ExpectNoSecret("CHARGE.LOG", fixture.dir.Read("CHARGE.LOG"), purchase.secrets);
      ExpectNoSecret("ERROR.LOG", fixture.dir.Read("ERROR.LOG"), purchase.secrets);
      std::string reports;
      for (const std::string& report : fixture.console.reports) reports += report + "\n";
      ExpectNoSecret("the report after the console closes", reports, purchase.secrets);

      if (orderFileWritable) {
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(fixture.dir.Has("CHARGE.LOG"));
        // The order file does hold them, and only its owner may read it.
        const std::string orders = fixture.dir.Read("ORDERS.TXT");
        const auto forms = Forms(purchase.secrets);
        EXPECT_TRUE(std::any_of(forms.begin(), forms.end(), [&](const std::string& secret) {
          return orders.find(secret) != std::string::npos;
        }));
        EXPECT_EQ(fixture.files.Mode(fixture.dir.Path() / "ORDERS.TXT"), 0600u);
        // The caller's note may hold anything, a card number included.
        EXPECT_EQ(fixture.files.Mode(fixture.dir.Path() / "CHARGE.LOG"), 0600u);
      } else {
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(reports.empty());
      }
    }
  }
}

// An order file the sysop made keeps its permissions; one that others than its owner can read is
// reported once in ERROR.LOG after the order went into it.
TEST(Secrets, AnOrderFileOthersCanReadIsReportedOnceAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::optional<unsigned> mode;  // the order file before the run, or none
    bool reported;
  };
  const Case cases[] = {
      {"created by the door", std::nullopt, false},
      {"owner-only", 0600, false},
      {"readable by its group", 0640, true},
      {"readable by everyone", 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    QueuePurchase(fixture, PurchaseScripts()[0]);
    const auto orders = fixture.dir.Path() / "ORDERS.TXT";
    if (c.mode) fixture.files.Write(orders, "\"an earlier order\"\r\n", *c.mode);
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(fixture.files.Mode(orders), c.mode.value_or(0600));
    const std::string log = fixture.dir.Read("ERROR.LOG");
    if (c.reported) {
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find(": ORDERS.TXT CAN BE READ BY OTHERS THAN ITS OWNER"), std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

}  // namespace
}  // namespace tallypay::testing
