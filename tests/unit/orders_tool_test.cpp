#include "orders_tool/orders_tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "orders/pending_payments.h"
#include "orders/sealed_record.h"
#include "orders_tool/order_keys.h"
#include "orders_tool/order_rows.h"
#include "support/fake_files.h"
#include "support/order_lines.h"

namespace tallypay {
namespace {

using testing::OrderLine;

using testing::FakeFiles;

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

ToolRun Tool(FakeFiles& files, const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.code = RunOrdersTool(files, out, err, arguments);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A card order and a company check, as the door writes them.
const std::string kCardLine = OrderLine({"KESTREL-0042",
                                         "P",
                                         "2500",
                                         "4111111111111111",
                                         "9105550147",
                                         "12/29",
                                         "ANN LEE",
                                         "12 Main St.",
                                         "FAYETTEVILLE",
                                         "NC",
                                         "28311",
                                         "USA",
                                         "12-22-2026",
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
                                         "Gold \"plus\", a year"});
const std::string kCheckLine = OrderLine({"KESTREL-0042",
                                          "C",
                                          "1000",
                                          "",
                                          "9105550147",
                                          "",
                                          "",
                                          "12 Main St.",
                                          "FAYETTEVILLE",
                                          "NC",
                                          "28311",
                                          "USA",
                                          "12-22-2026",
                                          "ACME TOOLS",
                                          "ANN",
                                          "LEE",
                                          "",
                                          "",
                                          "444444400",
                                          "1002",
                                          "55667788",
                                          "",
                                          "123456789",
                                          "B",
                                          "Silver"});
const std::vector<std::string> kSecrets = {"4111111111111111", "444444400", "55667788",
                                           "123456789"};

class OrdersToolTest : public ::testing::Test {
 protected:
  OrdersToolTest() {
    // Relative names are in the current directory.
    files.MakeDirectory("");
    files.readPiece = 7;  // lines straddle the pieces read
    const std::optional<OrderKeyPair> made = MakeOrderKeyPair();
    EXPECT_TRUE(made && StartSealing());
    keys = made.value_or(OrderKeyPair{});
    files.Write("merchant.sec", KeyFileText(keys.secretKey, kSecretKeyPrefix));
    files.Write("merchant.pub", KeyFileText(keys.publicKey, kPublicKeyPrefix));
  }
  std::string Sealed(const std::string& line) { return SealOrderLine(line, keys.publicKey); }

  OrderKeyPair keys;
  FakeFiles files;
};

TEST(Masking, ShowsAtMostTheEndsAndAlwaysHidesFour) {
  const struct {
    const char* number;
    const char* card;
    const char* lastFour;
  } cases[] = {
      {"4111111111111111", "411111******1111", "************1111"},
      {"41111111111111", "411111****1111", "**********1111"},
      {"4111111111111", "*********1111", "*********1111"},
      {"12345678", "****5678", "****5678"},
      {"1234567", "*******", "*******"},
      {"NCAB-1234", "*****1234", "*****1234"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(MaskCardNumber(c.number), c.card);
    EXPECT_EQ(MaskLastFour(c.number), c.lastFour);
  }
}

TEST_F(OrdersToolTest, OpenGivesBackEveryOrderAsItsExactPlainLine) {
  const std::optional<OrderKeyPair> other = MakeOrderKeyPair();
  ASSERT_TRUE(other);
  files.Write("ORDERS.TXT", kCardLine + Sealed(kCheckLine) + "\"damaged\r\n" +
                                SealOrderLine(kCardLine, other->publicKey) + Sealed(kCardLine));
  const ToolRun run = Tool(files, {"open", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(run.out, kCardLine + kCheckLine + kCardLine);
  EXPECT_EQ(run.err,
            "ORDERS.TXT:3: not 25 quoted fields\n"
            "ORDERS.TXT:4: a sealed record that does not open with this key\n");
  EXPECT_EQ(run.code, kToolBadRecords);
}

TEST_F(OrdersToolTest, ListShowsOneMaskedRowPerOrder) {
  files.Write("ORDERS.TXT", kCardLine + Sealed(kCheckLine));
  const ToolRun withKey = Tool(files, {"list", "--key=merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(withKey.code, kToolSound) << withKey.err;
  EXPECT_EQ(withKey.out,
            "where\torder\tdate\tseller\tmethod\tamount\tname\tnumbers\titem\n"
            "ORDERS.TXT:1\t-\t2026-12-22\tKESTREL-0042\tcard\t25.00 USD\tANN LEE\t"
            "card 411111******1111\tGold \"plus\", a year\n"
            "ORDERS.TXT:2\t-\t2026-12-22\tKESTREL-0042\tcompany check\t10.00 USD\tACME TOOLS\t"
            "routing *****4400 account ****7788 ssn *****6789\tSilver\n");

  const ToolRun withoutKey = Tool(files, {"list", "ORDERS.TXT"});
  EXPECT_EQ(withoutKey.code, kToolSound);
  EXPECT_NE(withoutKey.out.find("ORDERS.TXT:2\tsealed: give --key to list it\n"),
            std::string::npos);
  for (const std::string& secret : kSecrets) {
    EXPECT_EQ(withKey.out.find(secret), std::string::npos) << secret;
  }
}

TEST_F(OrdersToolTest, ListShowsASealedRecordsFactsAndEveryAmountAsMoney) {
  const OrderFacts facts{.orderId = "7KQ2M-9XHTA",
                         .time = "2027-01-02T12:42:53+01:00",
                         .item = "C",
                         .method = "P",
                         .amountCents = "1500",
                         .currency = "EUR"};
  files.Write("ORDERS.TXT", SealOrderRecord(kCardLine, facts, keys.publicKey) + kCheckLine);
  const ToolRun run =
      Tool(files, {"list", "--key", "merchant.sec", "--currency", "CAD", "ORDERS.TXT"});
  EXPECT_EQ(run.code, kToolSound) << run.err;
  EXPECT_NE(run.out.find("ORDERS.TXT:1\t7KQ2M-9XHTA\t2027-01-02T12:42:53+01:00\tKESTREL-0042\t"
                         "card\t15.00 EUR\t"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ORDERS.TXT:2\t-\t2026-12-22\tKESTREL-0042\tcompany check\t10.00 CAD\t"),
            std::string::npos)
      << run.out;
}

TEST_F(OrdersToolTest, AFileThatCannotBeReadIsReportedBeforeAnyHeading) {
  files.Write("ORDERS.TXT", kCardLine);
  const ToolRun missing = Tool(files, {"list", "nothere.txt"});
  EXPECT_EQ(missing.code, kToolTrouble);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tallypay-orders: cannot open nothere.txt: No such file or directory\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"export", "--csv", "nothere.txt"},
        {"export", "--json", "nothere.txt"}}) {
    EXPECT_EQ(Tool(files, arguments).out, "");
  }
  // A heading once, for the files that could be read.
  const ToolRun both = Tool(files, {"list", "nothere.txt", "ORDERS.TXT", "ORDERS.TXT"});
  EXPECT_TRUE(both.out.starts_with(ListHeading())) << both.out;
  EXPECT_EQ(both.out.find(ListHeading(), 1), std::string::npos);
}

TEST_F(OrdersToolTest, OpenWritesTextATerminalCannotRunUnlessAskedForRawBytes) {
  // A seller id with a title-setting OSC, a clipboard write and a screen clear; a street with
  // code page 437's cent sign, 0x9b (CSI on an 8-bit terminal), and a backslash.
  const std::string hostile = OrderLine({"BBS\x1b]0;owned\x07\x1b]52;c;ZXZpbA==\x07\x1b[2J", "P",
                                         "1", "", "", "", "", "5\x9b off \\ 1\x7f\x01"});
  files.Write("ORDERS.TXT", hostile + Sealed(hostile));
  const ToolRun shown = Tool(files, {"open", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(shown.code, kToolSound) << shown.err;
  const std::string line =
      "\"BBS\\x1b]0;owned\\x07\\x1b]52;c;ZXZpbA==\\x07\\x1b[2J\",\"P\",\"1\",\"\",\"\",\"\",\"\","
      "\"5\u00a2 off \\x5c 1\\x7f\\x01\",";
  EXPECT_TRUE(shown.out.starts_with(line)) << shown.out;
  for (std::size_t i = 0; i < shown.out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown.out[i]);
    if (byte == '\r' || byte == '\n') continue;
    ASSERT_FALSE(byte < 32 || byte == 127) << "control byte at " << i << " of " << shown.out;
  }
  EXPECT_EQ(shown.out.find('\x9b'), std::string::npos) << "a lone 0x9b";

  const ToolRun raw = Tool(files, {"open", "--raw", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(raw.out, hostile + hostile);
}

TEST_F(OrdersToolTest, VerifyFlagsControlBytesByLineNumber) {
  files.Write("ORDERS.TXT", kCardLine + OrderLine({"BBS", "P", "1", "", "", "", "", "a\x1b[2J"}) +
                                Sealed(OrderLine({"BBS\x9b", "P", "1", "", "", "", "", "\x07"})));
  const ToolRun withoutKey = Tool(files, {"verify", "ORDERS.TXT"});
  EXPECT_EQ(withoutKey.code, kToolBadRecords);
  EXPECT_EQ(withoutKey.out,
            "ORDERS.TXT:2: control byte 0x1b in field 8 (street): it could drive a terminal\n"
            "ORDERS.TXT: 3 lines: 1 plain, 1 sealed, 1 bad\n");
  const ToolRun withKey = Tool(files, {"verify", "--key", "merchant.sec", "ORDERS.TXT"});
  EXPECT_EQ(withKey.out,
            "ORDERS.TXT:2: control byte 0x1b in field 8 (street): it could drive a terminal\n"
            "ORDERS.TXT:3: control byte 0x07 in field 8 (street): it could drive a terminal\n"
            "ORDERS.TXT: 3 lines: 1 plain, 0 sealed, 2 bad\n");
}

TEST_F(OrdersToolTest, ListShowsControlCharactersAsGlyphs) {
  // A configured seller id with an escape sequence cannot move the merchant's terminal.
  files.Write("ORDERS.TXT", OrderLine({"BBS\x1b[2J", "P", "1", "", "", "", "\xe1"}));
  const ToolRun run = Tool(files, {"list", "ORDERS.TXT"});
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_NE(run.out.find("BBS\u2190[2J"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\u00df"), std::string::npos) << "code page 437 shown in UTF-8";
}

TEST_F(OrdersToolTest, ExportsEveryFieldWholeAsCsvOrJson) {
  files.Write("a.txt", Sealed(kCardLine));
  files.Write("b.txt", OrderLine({"S\xe1LLER", "S", "5", "", "", "", "", "tab\there"}));
  const ToolRun csv = Tool(files, {"export", "--csv", "--key", "merchant.sec", "a.txt", "b.txt"});
  EXPECT_EQ(csv.code, kToolSound) << csv.err;
  EXPECT_EQ(csv.out,
            "seller_id,method,price,card_number,day_phone,card_expiry,card_holder,street,city,"
            "state,zip_code,country,date,company_name,first_name,last_name,second_first_name,"
            "second_last_name,routing_number,check_number,account_number,drivers_licence,"
            "social_security_number,holder_kind,description\r\n"
            "\"KESTREL-0042\",\"P\",\"2500\",\"4111111111111111\",\"9105550147\",\"12/29\","
            "\"ANN LEE\",\"12 Main St.\",\"FAYETTEVILLE\",\"NC\",\"28311\",\"USA\","
            "\"12-22-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"Gold \"\"plus\"\", a year\"\r\n"
            "\"S\u00dfLLER\",\"S\",\"5\",\"\",\"\",\"\",\"\",\"tab\there\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");

  const ToolRun json = Tool(files, {"export", "--json", "b.txt", "b.txt"});
  EXPECT_EQ(json.code, kToolSound) << json.err;
  std::string object =
      "{\"seller_id\":\"S\u00dfLLER\",\"method\":\"S\",\"price\":\"5\",\"card_number\":\"\","
      "\"day_phone\":\"\",\"card_expiry\":\"\",\"card_holder\":\"\",\"street\":\"tab\\u0009here\"";
  for (std::size_t i = 8; i < 25; ++i) {
    object += ",\"" + std::string(kOrderFieldNames[i]) + "\":\"\"";
  }
  object += "}";
  EXPECT_EQ(json.out, "[\n" + object + ",\n" + object + "\n]\n");
  EXPECT_NE(Tool(files, {"export", "--json", "--key", "merchant.sec", "a.txt"})
                .out.find(",\"description\":\"Gold \\\"plus\\\", a year\"}"),
            std::string::npos);
}

TEST_F(OrdersToolTest, CsvCellsThatASpreadsheetWouldRunAreMadeInert) {
  const struct {
    const char* street;
    const char* cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1+1", "\"'+1+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tTAB", "\"'\tTAB\""},
      {"12 = 12", "\"12 = 12\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.street);
    files.Write("ORDERS.TXT", OrderLine({"BBS", "P", "1", "", "", "", "", c.street}));
    const ToolRun run = Tool(files, {"export", "--csv", "ORDERS.TXT"});
    EXPECT_NE(run.out.find(std::string(",\"\",") + c.cell + ","), std::string::npos) << run.out;
  }
}

TEST_F(OrdersToolTest, ExportOfAnEmptyFileIsAnEmptyArray) {
  files.Write("empty.txt", "");
  EXPECT_EQ(Tool(files, {"export", "--json", "empty.txt"}).out, "[\n]\n");
}

TEST_F(OrdersToolTest, ExportWithoutTheKeyReportsTheSealedRecords) {
  files.Write("ORDERS.TXT", kCardLine + Sealed(kCheckLine));
  const ToolRun run = Tool(files, {"export", "--csv", "ORDERS.TXT"});
  EXPECT_EQ(run.code, kToolBadRecords);
  EXPECT_EQ(run.err, "ORDERS.TXT:2: a sealed record: give --key to export it\n");
  EXPECT_NE(run.out.find("4111111111111111"), std::string::npos);
}

TEST_F(OrdersToolTest, VerifyNamesTheBadLinesAndSaysSoInItsExitCode) {
  std::string damaged = Sealed(kCheckLine);
  damaged[20] = '!';
  files.Write("good.txt", kCardLine + Sealed(kCheckLine));
  files.Write("bad.txt", kCardLine + damaged + kCardLine.substr(0, kCardLine.size() - 2) + "\n" +
                             std::string(100000, 'x') + "\r\n" + kCardLine + "\"cut");
  const ToolRun good = Tool(files, {"verify", "good.txt"});
  EXPECT_EQ(good.code, kToolSound);
  EXPECT_EQ(good.out, "good.txt: 2 lines: 1 plain, 1 sealed, 0 bad\n");

  const ToolRun bad = Tool(files, {"verify", "good.txt", "bad.txt"});
  EXPECT_EQ(bad.code, kToolBadRecords);
  EXPECT_EQ(bad.out,
            "good.txt: 2 lines: 1 plain, 1 sealed, 0 bad\n"
            "bad.txt:2: a damaged sealed record (not base64)\n"
            "bad.txt:3: ends in LF alone, not CR LF\n"
            "bad.txt:4: longer than 65536 bytes\n"
            "bad.txt:6: no line end: the file is cut short\n"
            "bad.txt: 6 lines: 2 plain, 0 sealed, 4 bad\n");

  // With the key, records are opened too: one sealed to another merchant's key is bad here.
  const std::optional<OrderKeyPair> other = MakeOrderKeyPair();
  ASSERT_TRUE(other);
  files.Write("other.txt", SealOrderLine(kCardLine, other->publicKey));
  EXPECT_EQ(Tool(files, {"verify", "other.txt"}).code, kToolSound);
  const ToolRun keyed = Tool(files, {"verify", "--key", "merchant.sec", "other.txt", "good.txt"});
  EXPECT_EQ(keyed.code, kToolBadRecords);
  EXPECT_EQ(keyed.out,
            "other.txt:1: a sealed record that does not open with this key\n"
            "other.txt: 1 line: 0 plain, 0 sealed, 1 bad\n"
            "good.txt: 2 lines: 1 plain, 1 sealed, 0 bad\n");
}

TEST_F(OrdersToolTest, KeygenMakesAPairThatSealsAndOpens) {
  const ToolRun run = Tool(files, {"keygen", "new.pub", "new.sec"});
  ASSERT_EQ(run.code, kToolSound) << run.err;
  EXPECT_EQ(files.Mode("new.sec"), 0600u);
  EXPECT_EQ(files.Mode("new.pub"), 0644u);
  const Result<OrderKeyBytes> publicKey = ParseKeyFile(files.Read("new.pub"), kPublicKeyPrefix);
  ASSERT_TRUE(publicKey.Ok());
  files.Write("ORDERS.TXT", SealOrderLine(kCardLine, *publicKey));
  EXPECT_EQ(Tool(files, {"open", "--key", "new.sec", "ORDERS.TXT"}).out, kCardLine);
}

TEST_F(OrdersToolTest, KeygenNeverReplacesAKeyAndLeavesNoHalfPair) {
  const std::string before = files.Read("merchant.sec");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"keygen", "new.pub", "merchant.sec"},
        std::vector<std::string>{"keygen", "merchant.pub", "new.sec"}}) {
    const ToolRun run = Tool(files, arguments);
    EXPECT_EQ(run.code, kToolTrouble);
    EXPECT_NE(run.err.find("exists already"), std::string::npos) << run.err;
  }
  EXPECT_EQ(files.Read("merchant.sec"), before);
  EXPECT_FALSE(files.Exists("new.pub") || files.Exists("new.sec"));

  // A directory that takes no new file is found out before anything is made.
  files.MakeDirectory("public");
  files.SetMode("public", 0555);
  const ToolRun refused = Tool(files, {"keygen", "public/new.pub", "new.sec"});
  EXPECT_EQ(refused.code, kToolTrouble);
  EXPECT_EQ(refused.err,
            "tallypay-orders: public/new.pub: cannot be created: its directory public takes no "
            "new file: Permission denied\n");
  EXPECT_FALSE(files.Exists("new.sec"));

  // A name taken by a link to nowhere (there, but it cannot be opened) is found out first too.
  files.Write("dangling.pub", "");
  files.FailOn(FakeFiles::Operation::open, "dangling.pub", ENOENT);
  const ToolRun dangling = Tool(files, {"keygen", "dangling.pub", "new.sec"});
  EXPECT_EQ(dangling.code, kToolTrouble);
  EXPECT_EQ(dangling.err,
            "tallypay-orders: dangling.pub exists already: keygen never replaces a key file\n");
  EXPECT_FALSE(files.Exists("new.sec"));

  // A failure after the secret key was made says what is left behind.
  files.FailOn(FakeFiles::Operation::create, "new.pub", EIO);
  const ToolRun failed = Tool(files, {"keygen", "new.pub", "new.sec"});
  EXPECT_EQ(failed.code, kToolTrouble);
  EXPECT_NE(failed.err.find("new.sec was made without it: remove it"), std::string::npos)
      << failed.err;
  EXPECT_FALSE(files.Exists("new.pub"));
}

TEST_F(OrdersToolTest, UsageAndKeyErrorsEndWithTwo) {
  files.Write("ORDERS.TXT", kCardLine);
  files.Write("huge.sec", std::string(10000, 'k'));
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "usage: tallypay-orders COMMAND"},
      {{"burn", "ORDERS.TXT"}, "unknown command burn"},
      {{"open", "ORDERS.TXT"}, "open needs --key SECRET"},
      {{"export", "ORDERS.TXT"}, "export needs --csv or --json"},
      {{"export", "--csv", "--json", "ORDERS.TXT"}, "one of --csv and --json"},
      {{"list", "--key", "merchant.sec", "--key", "merchant.sec", "ORDERS.TXT"}, "twice"},
      {{"list", "--key"}, "--key needs the secret key file"},
      {{"verify"}, "verify needs at least one FILE"},
      {{"verify", "--csv", "ORDERS.TXT"}, "unknown option for verify: --csv"},
      {{"keygen", "one.pub"}, "keygen needs PUBLIC and SECRET"},
      {{"keygen", "same", "same"}, "two files"},
      {{"list", "missing.txt"}, "cannot open missing.txt: No such file or directory"},
      {{"open", "--key", "merchant.pub", "ORDERS.TXT"}, "this is the public key"},
      {{"open", "--key", "missing.sec", "ORDERS.TXT"},
       "cannot open missing.sec: No such file or directory"},
      {{"open", "--key", "huge.sec", "ORDERS.TXT"}, "cannot read huge.sec: larger than 4096 bytes"},
      {{"open", "--key", "ORDERS.TXT", "ORDERS.TXT"}, "ORDERS.TXT: not a secret order key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = Tool(files, c.arguments);
    EXPECT_EQ(run.code, kToolTrouble);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("4111111111111111"), std::string::npos);
  }
  for (const char* command : {"keygen", "open", "list", "export", "verify"}) {
    const ToolRun help = Tool(files, {command, "--help"});
    EXPECT_EQ(help.code, kToolSound);
    EXPECT_TRUE(help.out.starts_with(std::string("usage: tallypay-orders ") + command));
  }
}

}  // namespace
}  // namespace tallypay

namespace tallypay {
namespace {

// The merchant confirms an online payment that came in by hand: one line added to the door's
// PENDING.DAT, which the door reads at the caller's next visit, and nothing for an order that is
// not pending there.
TEST(ConfirmCommand, MarksAPendingPaymentOnce) {
  FakeFiles files;
  files.MakeDirectory("/door");
  PendingPayment payment;
  payment.orderNumber = "K7QXM-2PA9F";
  payment.time = "2026-12-22T10:00:00";
  payment.userNumber = "42";
  payment.reference = "K7QXM-2PA9F";
  payment.waits = false;
  payment.letter = "B";
  payment.item = {.price = "  15.00",
                  .minutes = "0   ",
                  .securityLevel = "50 ",
                  .description = "Member Access"};
  const std::string pending = PendingLine(payment);
  files.Write("/door/PENDING.DAT", pending);
  files.Write("/door/OTHER.DAT", pending + SettledLine("K7QXM-2PA9F", PendingEnd::paid, {}));

  const ToolRun confirmed =
      Tool(files, {"confirm", "k7qxm-2pa9f", "--pending", "/door/PENDING.DAT"});
  EXPECT_EQ(confirmed.code, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out,
            "order K7QXM-2PA9F (item B, Member Access, 15.00, user 42) confirmed: the door "
            "upgrades the caller at the next visit\n");
  EXPECT_EQ(files.Read("/door/PENDING.DAT"),
            pending + "confirmed\tK7QXM-2PA9F\t1970-01-01T00:00:00\r\n");

  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    const char* said;
  } cases[] = {
      {"twice",
       {"confirm", "K7QXM-2PA9F", "--pending", "/door/PENDING.DAT"},
       0,
       "is confirmed already"},
      {"recorded already",
       {"confirm", "K7QXM-2PA9F", "--pending", "/door/OTHER.DAT"},
       0,
       "is recorded already"},
      {"not pending",
       {"confirm", "ABCDE-FGHJK", "--pending", "/door/PENDING.DAT"},
       2,
       "order ABCDE-FGHJK is not pending"},
      {"no order number", {"confirm", "42"}, 2, "42 is no order number"},
      {"no file",
       {"confirm", "K7QXM-2PA9F", "--pending=/nowhere/PENDING.DAT"},
       2,
       "no /nowhere/PENDING.DAT here"},
      {"no order", {"confirm"}, 2, "confirm needs ORDER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = files.Read("/door/PENDING.DAT");
    const ToolRun run = Tool(files, c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(files.Read("/door/PENDING.DAT"), before);
  }
}

}  // namespace
}  // namespace tallypay
