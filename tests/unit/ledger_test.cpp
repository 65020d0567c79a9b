// The merchant's ledger through tallypay-orders: the order files in memory, the ledger a real
// SQLite file in a scratch directory.
#include "orders_tool/ledger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orders/sealed_record.h"
#include "orders_tool/order_keys.h"
#include "orders_tool/orders_tool.h"
#include "support/fake_files.h"
#include "support/order_lines.h"
#include "support/temp_dir.h"

namespace tallypay {
namespace {

using testing::FakeFiles;
using testing::TempDir;

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

using testing::OrderLine;

std::string CardLine(const std::string& price, const std::string& date,
                     const std::string& street = "12 Main St.",
                     const std::string& item = "Supporter Pack") {
  return OrderLine({"LANTERN-01", "P",     price,     "4111111111111111",
                    "9105550147", "12/29", "ANN LEE", street,
                    "WILMINGTON", "NC",    "28401",   "USA",
                    date,         "",      "",        "",
                    "",           "",      "",        "",
                    "",           "",      "",        "",
                    item});
}

std::string CheckLine(const std::string& price, const std::string& date) {
  return OrderLine({"LANTERN-01", "C",           price,        "",    "9105550147", "",
                    "",           "12 Main St.", "WILMINGTON", "NC",  "28401",      "USA",
                    date,         "ACME TOOLS",  "ANN",        "LEE", "",           "",
                    "444444400",  "1002",        "55667788",   "",    "123456789",  "B",
                    "Silver"});
}

OrderFacts Facts(const std::string& id, const std::string& time, const std::string& node,
                 const std::string& user, const std::string& item, const std::string& cents) {
  return OrderFacts{.orderId = id,
                    .time = time,
                    .node = node,
                    .userNumber = user,
                    .userName = "Caller " + user,
                    .userAlias = "",
                    .item = item,
                    .level = "80",
                    .minutes = item == "A" ? "" : "90",
                    .method = "P",
                    .amountCents = cents,
                    .currency = "USD"};
}

class LedgerTest : public ::testing::Test {
 protected:
  LedgerTest() {
    files.MakeDirectory("");
    files.MakeDirectory(scratch.Path());
    files.readPiece = 5;
    const std::optional<OrderKeyPair> made = MakeOrderKeyPair();
    EXPECT_TRUE(made && StartSealing());
    keys = made.value_or(OrderKeyPair{});
    files.Write("m.sec", KeyFileText(keys.secretKey, kSecretKeyPrefix));
    surroundings.now = [this] { return now; };
    surroundings.environment = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
  }

  std::string Sealed(const std::string& line, const OrderFacts& facts) {
    return SealOrderRecord(line, facts, keys.publicKey);
  }

  // The command with --ledger naming the scratch ledger.
  ToolRun Tool(std::vector<std::string> arguments, FakeFiles* on = nullptr) {
    arguments.insert(arguments.begin() + 1, {"--ledger", ledger.string()});
    return Bare(arguments, on);
  }
  ToolRun Bare(const std::vector<std::string>& arguments, FakeFiles* on = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.code = RunOrdersTool(on != nullptr ? *on : files, surroundings, out, err, arguments);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // Every byte the database library keeps on disk for the ledger.
  std::string LedgerBytes() const {
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
      bytes += scratch.Read(entry.path().filename().string());
    }
    return bytes;
  }

  TempDir scratch;
  std::filesystem::path ledger = scratch.Path() / "ledger.sqlite";
  OrderKeyPair keys;
  FakeFiles files;
  ToolSurroundings surroundings;
  std::string now = "2027-01-05T09:00:00+01:00";
  std::map<std::string, std::string> environment;
};

TEST_F(LedgerTest, ImportsEachRecordOnceHoweverOftenTheFileIsImported) {
  const std::string node1 =
      Sealed(CardLine("1500", "1-2-2027"),
             Facts("7KQ2M-9XHTA", "2027-01-02T12:42:53+01:00", "1", "42", "C", "1500"));
  const std::string node2 =
      Sealed(CardLine("2500", "1-2-2027"),
             Facts("RT4PW-3ZZ8B", "2027-01-02T23:10:00+01:00", "2", "7", "A", "2500"));
  files.Write("node1/ORDERS.TXT", node1);
  files.Write("node2/ORDERS.TXT", node2);

  const ToolRun first = Tool({"import", "--key", "m.sec", "node1/ORDERS.TXT", "node2/ORDERS.TXT"});
  EXPECT_EQ(first.code, kToolSound) << first.err;
  EXPECT_EQ(first.out,
            "node1/ORDERS.TXT: 1 line: 1 added, 0 already in the ledger, 0 left out\n"
            "node2/ORDERS.TXT: 1 line: 1 added, 0 already in the ledger, 0 left out\n");
  const ToolRun again = Tool({"import", "--key", "m.sec", "node1/ORDERS.TXT", "node2/ORDERS.TXT"});
  EXPECT_EQ(again.code, kToolSound) << again.err;
  EXPECT_EQ(again.out,
            "node1/ORDERS.TXT: 1 line: 0 added, 1 already in the ledger, 0 left out\n"
            "node2/ORDERS.TXT: 1 line: 0 added, 1 already in the ledger, 0 left out\n");

  // The file grows by a third purchase and two alike plain lines (one buyer, twice in a day):
  // only they are new, and the twins are two orders.
  const std::string plain = CheckLine("1000", "1-3-2027");
  files.Write("node1/ORDERS.TXT", node1 + plain + plain);
  const ToolRun grown = Tool({"import", "--key", "m.sec", "node1/ORDERS.TXT"});
  EXPECT_EQ(grown.out, "node1/ORDERS.TXT: 3 lines: 2 added, 1 already in the ledger, 0 left out\n");
  EXPECT_EQ(Tool({"import", "node1/ORDERS.TXT"}).out,
            "node1/ORDERS.TXT: 3 lines: 0 added, 2 already in the ledger, 1 left out\n")
      << "plain lines are known without the key too";

  const ToolRun pending = Tool({"pending"});
  EXPECT_EQ(pending.code, kToolSound) << pending.err;
  const std::string heading =
      "order\ttime\tnode\tuser_number\tuser_name\tmethod\tamount\tname\titem\n";
  ASSERT_TRUE(pending.out.starts_with(heading)) << pending.out;
  std::istringstream rows(pending.out.substr(heading.size()));
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  ASSERT_EQ(lines.size(), 4u) << pending.out;
  EXPECT_EQ(lines[0],
            "7KQ2M-9XHTA\t2027-01-02T12:42:53+01:00\t1\t42\tCaller 42\tcard\t15.00 USD\tANN LEE\t"
            "C Supporter Pack");
  EXPECT_EQ(lines[1],
            "RT4PW-3ZZ8B\t2027-01-02T23:10:00+01:00\t2\t7\tCaller 7\tcard\t25.00 USD\tANN LEE\t"
            "A Supporter Pack");
  for (const std::size_t twin : {2, 3}) {
    EXPECT_TRUE(lines[twin].starts_with("H-")) << lines[twin];
    EXPECT_NE(
        lines[twin].find("\t2027-01-03\t-\t-\t-\tcompany check\t10.00 USD\tACME TOOLS\tSilver"),
        std::string::npos)
        << lines[twin];
  }
  EXPECT_NE(lines[2].substr(0, 14), lines[3].substr(0, 14));
}

TEST_F(LedgerTest, LeavesOutDamagedLinesByNumberAndSealedOnesWithoutTheKey) {
  const std::string sealed =
      Sealed(CardLine("1500", "1-2-2027"),
             Facts("7KQ2M-9XHTA", "2027-01-02T12:42:53+01:00", "1", "42", "C", "1500"));
  std::string damaged = sealed;
  damaged[30] = '*';
  files.Write("ORDERS.TXT", CardLine("900", "1-1-2027") + "\"cut\r\n" + sealed + damaged +
                                CardLine("900", "1-1-2027").substr(0, 20));
  const ToolRun run = Tool({"import", "ORDERS.TXT"});
  EXPECT_EQ(run.code, kToolBadRecords);
  EXPECT_EQ(run.err,
            "ORDERS.TXT:2: not 25 quoted fields\n"
            "ORDERS.TXT:3: a sealed record: give --key to import it\n"
            "ORDERS.TXT:4: a damaged sealed record (not base64)\n"
            "ORDERS.TXT:5: no line end: the file is cut short\n");
  EXPECT_EQ(run.out, "ORDERS.TXT: 5 lines: 1 added, 0 already in the ledger, 4 left out\n");

  const ToolRun keyed = Tool({"import", "--key", "m.sec", "ORDERS.TXT"});
  EXPECT_EQ(keyed.out, "ORDERS.TXT: 5 lines: 1 added, 1 already in the ledger, 3 left out\n");
  EXPECT_NE(Tool({"show", "7KQ2M-9XHTA"}).out.find("ORDERS.TXT:3, a sealed record with facts"),
            std::string::npos);
}

TEST_F(LedgerTest, AnOrderNumberTakenByAnotherRecordIsLeftOut) {
  const OrderFacts facts =
      Facts("7KQ2M-9XHTA", "2027-01-02T12:42:53+01:00", "1", "42", "C", "1500");
  files.Write("a.txt", Sealed(CardLine("1500", "1-2-2027"), facts));
  files.Write("b.txt", Sealed(CardLine("9900", "1-2-2027"), facts));
  EXPECT_EQ(Tool({"import", "--key", "m.sec", "a.txt"}).code, kToolSound);
  const ToolRun clash = Tool({"import", "--key", "m.sec", "b.txt"});
  EXPECT_EQ(clash.code, kToolBadRecords);
  EXPECT_EQ(clash.err,
            "b.txt:1: order 7KQ2M-9XHTA is in the ledger already from another record: left out\n");
  EXPECT_NE(Tool({"show", "7KQ2M-9XHTA"}).out.find("15.00 USD"), std::string::npos);
}

TEST_F(LedgerTest, KeepsEveryStatusChangeAsHistory) {
  files.Write("ORDERS.TXT",
              Sealed(CardLine("1500", "1-2-2027"),
                     Facts("7KQ2M-9XHTA", "2027-01-02T12:42:53+01:00", "1", "42", "C", "1500")));
  now = "2027-01-02T13:00:00+01:00";
  ASSERT_EQ(Tool({"import", "--key", "m.sec", "ORDERS.TXT"}).code, kToolSound);
  now = "2027-01-03T10:00:00+01:00";
  const ToolRun charged = Tool({"status", "7kq2m-9xhta", "charged", "--note", "batch 12"});
  EXPECT_EQ(charged.code, kToolSound) << charged.err;
  EXPECT_EQ(charged.out, "7KQ2M-9XHTA: charged (was pending)\n");
  now = "2027-01-20T16:30:00+01:00";
  EXPECT_EQ(Tool({"status", "7KQ2M-9XHTA", "refunded", "--note=chargeback\x1b[2J"}).code,
            kToolSound);

  const ToolRun shown = Tool({"show", "7KQ2M-9XHTA"});
  EXPECT_NE(shown.out.find("status     refunded since 2027-01-20T16:30:00+01:00\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("history\n"
                           "  2027-01-02T13:00:00+01:00  pending   imported\n"
                           "  2027-01-03T10:00:00+01:00  charged   batch 12\n"
                           "  2027-01-20T16:30:00+01:00  refunded  chargeback\\x1b[2J\n"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);

  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } refused[] = {
      {{"status", "7KQ2M-9XHTA", "refunded"}, "is refunded already: nothing was changed"},
      {{"status", "ZZZZZ-ZZZZZ", "void"}, "no order ZZZZZ-ZZZZZ in the ledger"},
      {{"status", "7KQ2M-9XHTA", "pending"}, "charged, declined, refunded or void"},
      {{"status", "7KQ2M-9XHTA"}, "status needs ORDER and the new status"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.code, kToolTrouble);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(Tool({"pending"}).out.find("7KQ2M"), std::string::npos);
}

class LedgerReportTest : public LedgerTest {
 protected:
  void SetUp() override {
    std::string file;
    file += Sealed(CardLine("1500", "1-2-2027"),
                   Facts("AAAAA-22222", "2027-01-02T10:00:00+01:00", "1", "11", "C", "1500"));
    file += Sealed(CardLine("2500", "1-2-2027", "x", "Gold"),
                   Facts("BBBBB-22222", "2027-01-02T11:00:00+01:00", "2", "12", "A", "2500"));
    OrderFacts euro = Facts("CCCCC-22222", "2027-01-03T09:00:00+01:00", "1", "13", "C", "1200");
    euro.currency = "EUR";
    file += Sealed(CardLine("1200", "1-3-2027"), euro);
    file += CheckLine("1000", "1-4-2027");
    file += CheckLine("10", "1-4-2027");   // a price written 10: 10 cents
    file += CheckLine("ten", "1-5-2027");  // no amount at all
    files.Write("ORDERS.TXT", file);
    ASSERT_EQ(Tool({"import", "--key", "m.sec", "ORDERS.TXT"}).code, kToolSound);
    ASSERT_EQ(Tool({"status", "BBBBB-22222", "charged"}).code, kToolSound);
    ASSERT_EQ(Tool({"status", "CCCCC-22222", "declined"}).code, kToolSound);
  }
};

TEST_F(LedgerReportTest, TotalsEachKeyAndCurrencyInDecimalMoney) {
  const struct {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{"--by", "day"},
       "day\torders\tamount\n"
       "2027-01-02\t2\t40.00 USD\n"
       "2027-01-03\t1\t12.00 EUR\n"
       "2027-01-04\t2\t10.10 USD\n"
       "2027-01-05\t1\t0.00 USD and 1 without an amount\n"
       "total\t1\t12.00 EUR\n"
       "total\t5\t50.10 USD and 1 without an amount\n"},
      {{"--by", "day", "--since", "2027-01-03", "--until", "2027-01-04"},
       "day\torders\tamount\n"
       "2027-01-03\t1\t12.00 EUR\n"
       "2027-01-04\t2\t10.10 USD\n"
       "total\t1\t12.00 EUR\n"
       "total\t2\t10.10 USD\n"},
      {{"--by", "item", "--until", "2027-01-02"},
       "item\torders\tamount\n"
       "A Gold\t1\t25.00 USD\n"
       "C Supporter Pack\t1\t15.00 USD\n"
       "total\t2\t40.00 USD\n"},
      {{"--by", "method", "--since", "2027-01-04"},
       "method\torders\tamount\n"
       "company check\t3\t10.10 USD and 1 without an amount\n"
       "total\t3\t10.10 USD and 1 without an amount\n"},
      {{"--by", "status"},
       "status\torders\tamount\n"
       "pending\t4\t25.10 USD and 1 without an amount\n"
       "charged\t1\t25.00 USD\n"
       "declined\t1\t12.00 EUR\n"
       "total\t1\t12.00 EUR\n"
       "total\t5\t50.10 USD and 1 without an amount\n"},
      {{"--by", "day", "--status", "charged"},
       "day\torders\tamount\n"
       "2027-01-02\t1\t25.00 USD\n"
       "total\t1\t25.00 USD\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"report"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.code, kToolSound) << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"report"},
        {"report", "--by", "week"},
        {"report", "--by", "day", "--since", "1-2-2027"},
        {"report", "--by", "day", "--since", "2027-02-30"},
        {"report", "--by", "day", "--since", "2027-01-05", "--until", "2027-01-04"}}) {
    SCOPED_TRACE(::testing::PrintToString(wrong));
    EXPECT_EQ(Tool(wrong).code, kToolTrouble);
  }
}

TEST_F(LedgerReportTest, RevokeListNamesWhatToTakeBack) {
  now = "2027-01-10T08:00:00+01:00";
  ASSERT_EQ(Tool({"status", "BBBBB-22222", "refunded"}).code, kToolSound);
  const ToolRun run = Tool({"revoke-list"});
  EXPECT_EQ(run.code, kToolSound) << run.err;
  EXPECT_EQ(run.out,
            "order\tstatus\tsince\tnode\tuser_number\tuser_name\titem\tlevel\tminutes\n"
            "BBBBB-22222\trefunded\t2027-01-10T08:00:00+01:00\t2\t12\tCaller 12\tA Gold\t80\t"
            "unchanged\n"
            "CCCCC-22222\tdeclined\t2027-01-05T09:00:00+01:00\t1\t13\tCaller 13\t"
            "C Supporter Pack\t80\t90\n");
  const ToolRun since = Tool({"revoke-list", "--since", "2027-01-06"});
  EXPECT_EQ(since.out.find("CCCCC"), std::string::npos) << since.out;
  EXPECT_NE(since.out.find("BBBBB-22222\trefunded"), std::string::npos) << since.out;
}

TEST_F(LedgerTest, ExportsAmountsAsMoneyAndCellsNoSpreadsheetRuns) {
  std::string file;
  const char* formulaStreets[] = {
      "=HYPERLINK(\"http://x\")", "+1+1", "-2+3", "@SUM(A1)", "\tTAB", "12 Main St."};
  int day = 1;
  for (const char* street : formulaStreets) {
    file += CardLine("1500", "1-" + std::to_string(day++) + "-2027", street);
  }
  files.Write("ORDERS.TXT", file);
  ASSERT_EQ(Tool({"import", "ORDERS.TXT"}).code, kToolSound);

  const ToolRun csv = Tool({"export", "--csv"});
  EXPECT_EQ(csv.code, kToolSound) << csv.err;
  EXPECT_TRUE(csv.out.starts_with(
      "order_id,status,status_at,ordered_at,node,user_number,user_name,user_alias,item,level,"
      "minutes,method,amount,currency,reference,seller_id,card_number,day_phone,card_expiry,"
      "card_holder,street,"))
      << csv.out;
  for (const char* inert : {"\"'=HYPERLINK(\"\"http://x\"\")\"", "\"'+1+1\"", "\"'-2+3\"",
                            "\"'@SUM(A1)\"", "\"'\tTAB\"", "\"12 Main St.\""}) {
    EXPECT_NE(csv.out.find(inert), std::string::npos) << inert << " in\n" << csv.out;
  }
  EXPECT_NE(csv.out.find(",\"pending\",\"2027-01-05T09:00:00+01:00\",\"2027-01-01\",\"\",\"\","
                         "\"\",\"\",\"\",\"\",\"\",\"P\",\"15.00\",\"USD\",\"\",\"LANTERN-01\","
                         "\"411111******1111\",\"9105550147\",\"*****\",\"ANN LEE\""),
            std::string::npos)
      << csv.out;
  EXPECT_EQ(csv.out.find("4111111111111111"), std::string::npos);

  const ToolRun json = Tool({"export", "--json", "--key", "m.sec"});
  EXPECT_EQ(json.code, kToolBadRecords) << "plain lines imported without the key stay masked";
  EXPECT_NE(json.err.find("its numbers stay masked: it was imported from a plain line without "
                          "--key"),
            std::string::npos)
      << json.err;
  EXPECT_NE(json.out.find("\"method\":\"P\",\"amount\":15.00,\"currency\":\"USD\","
                          "\"reference\":null,"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"source_line\":6,"), std::string::npos) << json.out;
}

TEST_F(LedgerTest, KeepsWholeNumbersOnlySealedAndRevealsThemWithTheKey) {
  const std::string sealedLine = CardLine("1500", "1-2-2027");
  files.Write("sealed.txt", Sealed(sealedLine, Facts("7KQ2M-9XHTA", "2027-01-02T12:42:53+01:00",
                                                     "1", "42", "C", "1500")));
  files.Write("plain.txt", CheckLine("1000", "1-3-2027"));
  ASSERT_EQ(Tool({"import", "--key", "m.sec", "sealed.txt", "plain.txt"}).code, kToolSound);
  for (const char* secret : {"4111111111111111", "444444400", "55667788", "123456789"}) {
    EXPECT_EQ(LedgerBytes().find(secret), std::string::npos) << secret;
  }

  const ToolRun masked = Tool({"show", "7KQ2M-9XHTA"});
  EXPECT_NE(masked.out.find("numbers    card 411111******1111\n"), std::string::npos) << masked.out;
  EXPECT_NE(masked.out.find("user       42 Caller 42\n"), std::string::npos) << masked.out;
  EXPECT_NE(masked.out.find("granted    level 80, minutes 90\n"), std::string::npos);
  EXPECT_EQ(masked.out.find("fields\n"), std::string::npos);

  const ToolRun revealed = Tool({"show", "7KQ2M-9XHTA", "--reveal", "--key", "m.sec"});
  EXPECT_EQ(revealed.code, kToolSound) << revealed.err;
  EXPECT_NE(revealed.out.find("fields\n  seller_id=LANTERN-01\n  method=P\n  price=1500\n"
                              "  card_number=4111111111111111\n"),
            std::string::npos)
      << revealed.out;

  // A plain line imported with the key is kept sealed to it, and opens the same way.
  const ToolRun pending = Tool({"pending"});
  const std::size_t at = pending.out.find("\nH-");
  ASSERT_NE(at, std::string::npos) << pending.out;
  const std::string plainId = pending.out.substr(at + 1, 14);
  const ToolRun plain = Tool({"show", plainId, "--reveal", "--key", "m.sec"});
  EXPECT_EQ(plain.code, kToolSound) << plain.err;
  EXPECT_NE(plain.out.find("  account_number=55667788\n"), std::string::npos) << plain.out;

  EXPECT_EQ(Tool({"show", "7KQ2M-9XHTA", "--reveal"}).code, kToolTrouble);
  EXPECT_NE(Tool({"show", "NONE"}).err.find("no order NONE in the ledger"), std::string::npos);
}

TEST_F(LedgerTest, TwoImportsAtOnceNeitherLoseNorDoubleARecord) {
  // Each import has its own files and its own connection; their files overlap in half their
  // records, and both may be the first to find no ledger and make it.
  std::vector<std::string> records;
  for (int i = 0; i < 40; ++i) {
    records.push_back(CardLine(std::to_string(100 + i), "1-2-2027", "street " + std::to_string(i)));
  }
  FakeFiles first;
  FakeFiles second;
  std::string a;
  std::string b;
  for (std::size_t i = 0; i < 30; ++i) a += records[i];
  for (std::size_t i = 10; i < 40; ++i) b += records[i];
  for (FakeFiles* one : {&first, &second}) {
    one->MakeDirectory("");
    one->MakeDirectory(scratch.Path());
    one->readPiece = 7;
  }
  first.Write("ORDERS.TXT", a);
  second.Write("ORDERS.TXT", b);

  ToolRun results[3];
  std::thread one([&] { results[0] = Tool({"import", "ORDERS.TXT"}, &first); });
  std::thread two([&] { results[1] = Tool({"import", "ORDERS.TXT"}, &second); });
  one.join();
  two.join();
  // And a report while a third import runs.
  std::thread three([&] { results[2] = Tool({"import", "ORDERS.TXT"}, &second); });
  const ToolRun report = Tool({"report", "--by", "day"}, &first);
  three.join();
  for (const ToolRun& run : results) EXPECT_EQ(run.code, kToolSound) << run.err;
  EXPECT_EQ(report.code, kToolSound) << report.err;

  auto added = [](const std::string& out) {
    const std::size_t at = out.find("lines: ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 7));
  };
  EXPECT_EQ(added(results[0].out) + added(results[1].out), 40) << results[0].out << results[1].out;
  EXPECT_EQ(results[2].out,
            "ORDERS.TXT: 30 lines: 0 added, 30 already in the ledger, 0 left out\n");
  // 100 to 139 cents, forty orders.
  EXPECT_EQ(Tool({"report", "--by", "day"}, &first).out,
            "day\torders\tamount\n2027-01-02\t40\t47.80 USD\ntotal\t40\t47.80 USD\n");
}

// A database made directly, as another program or a newer tallypay-orders would leave it.
void MakeDatabase(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

TEST_F(LedgerTest, RefusesWhatIsNoLedgerOfItsSchemaAndChangesNothing) {
  files.Write("ORDERS.TXT", CardLine("1500", "1-2-2027"));
  MakeDatabase(scratch.Path() / "newer.sqlite",
               "PRAGMA application_id = " + std::to_string(kLedgerApplicationId) +
                   "; PRAGMA user_version = " + std::to_string(kLedgerSchemaVersion + 1) +
                   "; CREATE TABLE orders (order_id TEXT);");
  MakeDatabase(scratch.Path() / "other.sqlite", "CREATE TABLE photos (name TEXT);");
  scratch.Write("ORDERS.sqlite", CardLine("1500", "1-2-2027"));
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"newer.sqlite",
       "is a ledger of schema 2, newer than this tallypay-orders knows (1): use "
       "the newer tallypay-orders; nothing was changed"},
      {"other.sqlite",
       "is an SQLite database of another program, not a tallypay ledger: "
       "nothing was changed"},
      {"ORDERS.sqlite", "is not an SQLite database, so no ledger: nothing was changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = scratch.Path() / c.name;
    const std::string before = scratch.Read(c.name);
    const std::vector<std::string> namesBefore = scratch.Names();
    for (const char* command : {"import", "pending"}) {
      std::vector<std::string> arguments = {command, "--ledger", path.string()};
      if (std::string_view(command) == "import") arguments.push_back("ORDERS.TXT");
      const ToolRun run = Bare(arguments);
      EXPECT_EQ(run.code, kToolTrouble);
      EXPECT_EQ(run.err, "tallypay-orders: " + path.string() + " " + c.message + "\n");
    }
    EXPECT_EQ(scratch.Read(c.name), before);
    EXPECT_EQ(scratch.Names(), namesBefore) << "no journal or log beside it";
  }
  const ToolRun missing = Bare({"pending", "--ledger", (scratch.Path() / "none.sqlite").string()});
  EXPECT_EQ(missing.code, kToolTrouble);
  EXPECT_NE(missing.err.find("no ledger there yet (import orders to make it)"), std::string::npos);
  EXPECT_FALSE(scratch.Has("none.sqlite"));
}

TEST_F(LedgerTest, IsFoundByOptionEnvironmentOrBesideTheSecretKey) {
  files.Write("ORDERS.TXT", CardLine("1500", "1-2-2027"));
  const std::filesystem::path keyDir = scratch.Path() / "keys";
  std::filesystem::create_directory(keyDir);
  files.MakeDirectory(keyDir);
  files.Write(keyDir / "m.sec", KeyFileText(keys.secretKey, kSecretKeyPrefix));

  EXPECT_EQ(Bare({"import", "--key", (keyDir / "m.sec").string(), "ORDERS.TXT"}).code, kToolSound);
  EXPECT_TRUE(std::filesystem::exists(keyDir / "ledger.sqlite"));
  environment["TALLYPAY_LEDGER"] = (keyDir / "ledger.sqlite").string();
  EXPECT_NE(Bare({"pending"}).out.find("15.00 USD"), std::string::npos);
  // The option wins over the environment.
  EXPECT_EQ(Bare({"pending", "--ledger", ledger.string()}).code, kToolTrouble);

  environment.clear();
  const ToolRun nowhere = Bare({"pending"});
  EXPECT_EQ(nowhere.code, kToolTrouble);
  EXPECT_NE(nowhere.err.find("which ledger? give --ledger PATH, set TALLYPAY_LEDGER"),
            std::string::npos)
      << nowhere.err;
}

}  // namespace
}  // namespace tallypay
