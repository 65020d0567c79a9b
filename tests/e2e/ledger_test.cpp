// The merchant's ledger on the real binaries: the door seals purchases, tallypay-orders imports
// order files of two nodes into one ledger (twice), records what became of the orders, reports,
// lists what to take back and exports; two imports and a report at once; files that are no
// ledger refused untouched; and the tool's other guards against the merchant's own terminal and
// files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "orders/sealed_record.h"
#include "support/door_fixture.h"
#include "support/order_lines.h"
#include "support/program_run.h"
#include "support/pty_harness.h"
#include "support/purchase_scripts.h"
#include "support/sf_call.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"

namespace tallypay::testing {
namespace {

ProgramRun Tool(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunProgram(TALLYPAY_ORDERS_TOOL, arguments, dir.Path(),
                    {"TALLYPAY_LEDGER=" + (dir.Path() / "ledger.sqlite").string()});
}

std::string CardLine(const std::string& price, const std::string& street) {
  return OrderLine({"LANTERN-01",
                    "P",
                    price,
                    "4111111111111111",
                    "9105550147",
                    "12/29",
                    "ANN LEE",
                    street,
                    "WILMINGTON",
                    "NC",
                    "28401",
                    "USA",
                    "6-15-2026",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "Supporter Pack"});
}

OrderKeyBytes PublicKey(const TempDir& keys) {
  const Result<OrderKeyBytes> parsed = ParseKeyFile(keys.Read("merchant.pub"), kPublicKeyPrefix);
  EXPECT_TRUE(parsed.Ok());
  return parsed ? *parsed : OrderKeyBytes{};
}

TEST(LedgerEndToEnd, TwoNodesOrdersImportedTwiceAndFollowedToTheirEnd) {
  const TempDir merchant;
  ASSERT_EQ(Tool(merchant, {"keygen", "merchant.pub", "merchant.sec"}).code, 0);
  ASSERT_TRUE(StartSealing());
  const OrderKeyBytes key = PublicKey(merchant);

  // The door's own purchases, sealed to the merchant's key.
  const TempDir doorDir;
  doorDir.Write("TALLYPAY.DAT", ChargeConfigText(SampleItems()));
  PurchaseInDirectory(TALLYPAY_BINARY, doorDir, LinkCardPurchase(),
                      (merchant.Path() / "merchant.pub").string());
  PurchaseInDirectory(TALLYPAY_BINARY, doorDir, LinkCheckPurchase(),
                      (merchant.Path() / "merchant.pub").string());
  merchant.Write("door/ORDERS.TXT", doorDir.Read("ORDERS.TXT"));

  // Sealed records with their facts, as two nodes of a BBS write them; and a plain-line file
  // whose street a caller typed as a spreadsheet formula (the door wrote its quotes as
  // apostrophes).
  merchant.Write("node1/ORDERS.TXT", SealOrderRecord(CardLine("1500", "12 Main St."),
                                                     OrderFacts{.orderId = "7KQ2M-9XHTA",
                                                                .time = "2026-06-15T12:42:53+01:00",
                                                                .node = "1",
                                                                .userNumber = "42",
                                                                .userName = "Jane Caller",
                                                                .item = "C",
                                                                .level = "80",
                                                                .minutes = "90",
                                                                .method = "P",
                                                                .amountCents = "1500",
                                                                .currency = "USD"},
                                                     key));
  merchant.Write("node2/ORDERS.TXT", SealOrderRecord(CardLine("2500", "9 Oak Rd."),
                                                     OrderFacts{.orderId = "RT4PW-3ZZ8B",
                                                                .time = "2026-06-15T21:05:00+01:00",
                                                                .node = "2",
                                                                .userNumber = "7",
                                                                .userName = "Sam Other",
                                                                .item = "A",
                                                                .level = "50",
                                                                .minutes = "",
                                                                .method = "P",
                                                                .amountCents = "2500",
                                                                .currency = "USD"},
                                                     key));
  merchant.Write("plain/ORDERS.TXT", CardLine("1000", "=HYPERLINK('http://x')"));

  const std::vector<std::string> import = {
      "import",           "--key",           "merchant.sec", "door/ORDERS.TXT", "node1/ORDERS.TXT",
      "node2/ORDERS.TXT", "plain/ORDERS.TXT"};
  const ProgramRun first = Tool(merchant, import);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "door/ORDERS.TXT: 2 lines: 2 added, 0 already in the ledger, 0 left out\n"
            "node1/ORDERS.TXT: 1 line: 1 added, 0 already in the ledger, 0 left out\n"
            "node2/ORDERS.TXT: 1 line: 1 added, 0 already in the ledger, 0 left out\n"
            "plain/ORDERS.TXT: 1 line: 1 added, 0 already in the ledger, 0 left out\n");
  const ProgramRun second = Tool(merchant, import);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find("door/ORDERS.TXT: 2 lines: 0 added, 2 already in the ledger"),
            std::string::npos)
      << second.out;
  struct stat ledger {};
  ASSERT_EQ(::stat((merchant.Path() / "ledger.sqlite").c_str(), &ledger), 0);
  EXPECT_EQ(ledger.st_mode & 0777, 0600u) << "the merchant's alone";

  const ProgramRun pending = Tool(merchant, {"pending"});
  EXPECT_EQ(pending.code, 0) << pending.err;
  for (const char* row :
       {"7KQ2M-9XHTA\t2026-06-15T12:42:53+01:00\t1\t42\tJane Caller\tcard\t15.00 USD\t",
        "RT4PW-3ZZ8B\t2026-06-15T21:05:00+01:00\t2\t7\tSam Other\tcard\t25.00 USD\t",
        "\tcard\t10.00 USD\tJOHN DOE\t", "\tcheck\t15.00 USD\t"}) {
    EXPECT_NE(pending.out.find(row), std::string::npos) << row << " in\n" << pending.out;
  }
  for (const std::string& secret : LinkCardPurchase().secrets) {
    EXPECT_EQ(pending.out.find(secret), std::string::npos) << secret;
  }
  // The door's own records carry their facts: each under the order number the door gave it in
  // CHARGE.LOG, with the buyer's user number.
  const std::string log = doorDir.Read("CHARGE.LOG");
  const std::regex logged("Order Number : ([2-9A-HJKMNP-Z]{5}-[2-9A-HJKMNP-Z]{5})\r\n");
  int numbers = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), logged), end; it != end; ++it) {
    ++numbers;
    const std::string row = (*it)[1].str() + "\t";
    const std::size_t at = pending.out.find(row);
    ASSERT_NE(at, std::string::npos) << row << " in\n" << pending.out;
    const std::string line = pending.out.substr(at, pending.out.find('\n', at) - at);
    EXPECT_NE(line.find("\t1\t42\t"), std::string::npos) << line;
  }
  EXPECT_EQ(numbers, 2) << log;

  EXPECT_EQ(Tool(merchant, {"status", "7KQ2M-9XHTA", "charged"}).code, 0);
  const ProgramRun declined =
      Tool(merchant, {"status", "RT4PW-3ZZ8B", "declined", "--note", "card refused"});
  EXPECT_EQ(declined.out, "RT4PW-3ZZ8B: declined (was pending)\n") << declined.err;
  const ProgramRun shown = Tool(merchant, {"show", "RT4PW-3ZZ8B"});
  EXPECT_NE(shown.out.find("  pending   imported\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("  declined  card refused\n"), std::string::npos) << shown.out;

  const ProgramRun revoke = Tool(merchant, {"revoke-list"});
  EXPECT_EQ(revoke.code, 0) << revoke.err;
  EXPECT_NE(revoke.out.find("RT4PW-3ZZ8B\tdeclined\t"), std::string::npos) << revoke.out;
  EXPECT_NE(revoke.out.find("\t2\t7\tSam Other\tA Supporter Pack\t50\tunchanged\n"),
            std::string::npos)
      << revoke.out;
  EXPECT_EQ(revoke.out.find("7KQ2M"), std::string::npos);

  // The door's own purchases are of today, long after.
  const ProgramRun report = Tool(merchant, {"report", "--by", "day", "--until", "2026-12-31"});
  EXPECT_EQ(report.out, "day\torders\tamount\n2026-06-15\t3\t50.00 USD\ntotal\t3\t50.00 USD\n")
      << report.err;

  const ProgramRun csv = Tool(merchant, {"export", "--csv"});
  EXPECT_EQ(csv.code, 0) << csv.err;
  EXPECT_NE(csv.out.find(",\"'=HYPERLINK('http://x')\","), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\"7KQ2M-9XHTA\",\"charged\","), std::string::npos) << csv.out;
}

TEST(LedgerEndToEnd, TwoImportsAndAReportAtOnceAsSeparateProcesses) {
  const TempDir merchant;
  std::string a;
  std::string b;
  for (int i = 0; i < 60; ++i) {
    const std::string line = CardLine(std::to_string(100 + i), "street " + std::to_string(i));
    if (i < 40) a += line;
    if (i >= 20) b += line;
  }
  merchant.Write("a.txt", a);
  merchant.Write("b.txt", b);
  ProgramRun runs[4];
  std::vector<std::thread> threads;
  threads.emplace_back([&] { runs[0] = Tool(merchant, {"import", "a.txt"}); });
  threads.emplace_back([&] { runs[1] = Tool(merchant, {"import", "b.txt"}); });
  threads.emplace_back([&] { runs[2] = Tool(merchant, {"import", "a.txt", "b.txt"}); });
  for (std::thread& thread : threads) thread.join();
  std::thread late([&] { runs[3] = Tool(merchant, {"import", "b.txt"}); });
  const ProgramRun during = Tool(merchant, {"report", "--by", "day"});
  late.join();
  for (const ProgramRun& run : runs) EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(during.code, 0) << during.err;
  // 100 to 159 cents, sixty orders, each once.
  EXPECT_EQ(Tool(merchant, {"report", "--by", "day"}).out,
            "day\torders\tamount\n2026-06-15\t60\t77.70 USD\ntotal\t60\t77.70 USD\n");
}

TEST(LedgerEndToEnd, WhatIsNoLedgerIsRefusedAndLeftAsItWas) {
  const TempDir merchant;
  const std::string orders = CardLine("1500", "12 Main St.");
  merchant.Write("ORDERS.TXT", orders);
  ASSERT_EQ(::mkfifo((merchant.Path() / "fifo").c_str(), 0600), 0);
  for (const char* name : {"ORDERS.TXT", "fifo"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunProgram(TALLYPAY_ORDERS_TOOL,
                                      {"import", "--ledger", name, "ORDERS.TXT"}, merchant.Path());
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(std::string_view(name) == "fifo"
                               ? "fifo: not a regular file"
                               : "ORDERS.TXT is not an SQLite database, so no ledger: nothing "
                                 "was changed"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(merchant.Read("ORDERS.TXT"), orders);
  std::vector<std::string> names = merchant.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ORDERS.TXT", "fifo"})) << "no journal beside them";
}

TEST(OrdersToolEndToEnd, KeygenMakesNoSecretKeyBesideAPublicNameItCannotTake) {
  const TempDir merchant;
  ASSERT_EQ(::symlink("gone/away.pub", (merchant.Path() / "merchant.pub").c_str()), 0);
  const ProgramRun run =
      RunProgram(TALLYPAY_ORDERS_TOOL, {"keygen", "merchant.pub", "merchant.sec"}, merchant.Path());
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err,
            "tallypay-orders: merchant.pub exists already: keygen never replaces a key file\n");
  EXPECT_FALSE(merchant.Has("merchant.sec"));
}

TEST(OrdersToolEndToEnd, OpenLeavesTheMerchantsTerminalAlone) {
  const TempDir merchant;
  ASSERT_EQ(Tool(merchant, {"keygen", "merchant.pub", "merchant.sec"}).code, 0);
  // Clear the screen, put the cursor on row 10 and write there, as a planted line would.
  const std::string hostile =
      OrderLine({"BBS\x1b[2J\x1b[10;1Hpwned\x1b]0;title\x07", "P", "1", "", "", "", "",
                 "5\x9b"
                 "10;1H\x9c"});
  ASSERT_TRUE(StartSealing());
  merchant.Write("ORDERS.TXT", SealOrderLine(hostile, PublicKey(merchant)));

  const ProgramRun safe = Tool(merchant, {"open", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(safe.code, 0) << safe.err;
  VtermScreen terminal(VtermScreen::Charset::utf8, 25, 200);
  terminal.Feed(safe.out);
  EXPECT_TRUE(terminal.Row(1).starts_with(
      "\"BBS\\x1b[2J\\x1b[10;1Hpwned\\x1b]0;title\\x07\",\"P\",\"1\",\"\",\"\",\"\",\"\","
      "\"5\u00a210;1H\u00a3\""))
      << terminal.Text();
  EXPECT_EQ(terminal.FindRow("pwned"), 1) << terminal.Text();

  const ProgramRun raw = Tool(merchant, {"open", "--raw", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(raw.out, hostile);

  const ProgramRun listed = Tool(merchant, {"list", "nothere.txt"});
  EXPECT_EQ(listed.code, 2);
  EXPECT_EQ(listed.out, "") << "no heading before the error";
}

}  // namespace
}  // namespace tallypay::testing
