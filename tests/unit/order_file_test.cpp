#include "orders/order_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/order_record.h"
#include "orders/sealed_record.h"
#include "orders_tool/order_keys.h"

namespace tallypay {
namespace {

struct Split {
  std::uint64_t number;
  std::string bytes;
  bool tooLong;
  bool operator==(const Split&) const = default;
};

std::vector<Split> SplitInPieces(std::string_view file, std::size_t pieceSize) {
  std::vector<Split> lines;
  OrderFileSplitter splitter([&](const OrderFileLine& line) {
    lines.push_back({line.number, std::string(line.bytes), line.tooLong});
  });
  for (std::size_t at = 0; at < file.size(); at += pieceSize) {
    splitter.Feed(file.substr(at, pieceSize));
  }
  splitter.Finish();
  return lines;
}

TEST(OrderFileSplitter, GivesTheSameLinesWhateverThePieces) {
  const std::string file = "\"a\"\r\n\r\nsecond\nlast, cut short";
  const std::vector<Split> expected = {{1, "\"a\"\r\n", false},
                                       {2, "\r\n", false},
                                       {3, "second\n", false},
                                       {4, "last, cut short", false}};
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, file.size()}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(SplitInPieces(file, piece), expected);
  }
  EXPECT_TRUE(SplitInPieces("", 1).empty());
}

TEST(OrderFileSplitter, KeepsOnlyTheStartOfAnOverlongLineAndCountsOn) {
  const std::string huge(kMaxOrderFileLine * 3 + 5, 'x');
  for (const std::size_t piece : {std::size_t{4096}, huge.size() + 6}) {
    SCOPED_TRACE(piece);
    const std::vector<Split> lines = SplitInPieces(huge + "\r\nnext\r\n", piece);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].tooLong);
    EXPECT_EQ(lines[0].bytes.size(), kMaxOrderFileLine);
    EXPECT_EQ(lines[1], (Split{2, "next\r\n", false}));
  }
}

std::string Line(std::size_t fields) {
  std::string line = "\"";
  for (std::size_t i = 1; i <= fields; ++i) line += (i > 1 ? "\",\"" : "") + std::to_string(i);
  return line + "\"\r\n";
}

TEST(OrderRecords, ToldApartWithWhatIsWrong) {
  std::string emptyFields = "\"";
  for (int i = 0; i < 24; ++i) emptyFields += "\",\"";
  emptyFields += "\"\r\n";
  ASSERT_TRUE(StartSealing());
  const std::optional<OrderKeyPair> keys = MakeOrderKeyPair();
  ASSERT_TRUE(keys);
  const std::string sealed = SealOrderLine(Line(25), keys->publicKey);
  const std::string body = sealed.substr(kSealedRecordPrefix.size());
  const struct {
    const char* name;
    std::string line;
    RecordKind kind;
    const char* fault;
  } cases[] = {
      {"25 fields", Line(25), RecordKind::plain, ""},
      {"25 empty fields", emptyFields, RecordKind::plain, ""},
      {"the smallest sealed line", SealOrderLine(emptyFields, keys->publicKey), RecordKind::sealed,
       ""},
      {"24 fields", Line(24), RecordKind::bad, "24 fields, 25 expected"},
      {"26 fields", Line(26), RecordKind::bad, "26 fields, 25 expected"},
      {"LF alone", Line(25).substr(0, Line(25).size() - 2) + "\n", RecordKind::bad,
       "ends in LF alone, not CR LF"},
      {"no line end", Line(25).substr(0, Line(25).size() - 2), RecordKind::bad,
       "no line end: the file is cut short"},
      {"the closing quote gone", Line(25).substr(0, Line(25).size() - 3) + "\r\n", RecordKind::bad,
       "not 25 quoted fields"},
      {"a CR inside", "\"a\r" + Line(25).substr(1), RecordKind::bad,
       "a carriage return inside the line"},
      {"an empty line", "\r\n", RecordKind::bad, "neither an order line nor a sealed record"},
      {"binary",
       std::string("\x7f"
                   "ELF\0\x01\r\n",
                   8),
       RecordKind::bad, "neither an order line nor a sealed record"},
      {"sealed", sealed, RecordKind::sealed, ""},
      {"sealed, a character changed", std::string(kSealedRecordPrefix) + "*" + body.substr(1),
       RecordKind::bad, "a damaged sealed record (not base64)"},
      {"sealed, cut short", std::string(kSealedRecordPrefix) + body.substr(0, 40) + "\r\n",
       RecordKind::bad, "a sealed record cut short"},
      {"sealed, nothing after the prefix", std::string(kSealedRecordPrefix) + "\r\n",
       RecordKind::bad, "a sealed record cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderRecord record = ReadOrderRecord(OrderFileLine{.number = 7, .bytes = c.line});
    EXPECT_EQ(record.kind, c.kind) << record.fault;
    EXPECT_EQ(record.fault, c.fault);
  }
  const OrderRecord tooLong =
      ReadOrderRecord(OrderFileLine{.number = 1, .bytes = Line(25), .tooLong = true});
  EXPECT_EQ(tooLong.fault, "longer than 65536 bytes");
}

TEST(OrderRecords, SplitBackIntoTheFieldsTheOrderLineWasBuiltFrom) {
  Session session;
  // Configuration texts may hold quotes and commas of their own.
  session.chargeConfig.sellerId = "KESTREL, \"THE\" BBS\"";
  session.itemTable.Item(1) = {" $25.00", "30  ", "100", "Gold \"plus\", a year"};
  session.itemTable.count = 1;
  session.selectedItem = 1;
  PaymentRecord& r = session.paymentRecord;
  r.methodCode = "C";
  r.street = "1 \"Main\", St";
  r.routingNumber = "123456780";
  r.accountNumber = "98765432";
  r.idKind = "S";
  r.idNumber = "123456789";
  const std::string line =
      BuildOrderLine(SelectedPurchase(session), session.chargeConfig.sellerId,
                     MakeClockStamp({.year = 1997, .month = 7, .day = 4, .hour = 9}));

  const OrderRecord record = ReadOrderRecord(OrderFileLine{.number = 1, .bytes = line});
  ASSERT_EQ(record.kind, RecordKind::plain) << record.fault;
  using namespace order_field;
  EXPECT_EQ(record.fields[kSellerId - 1], "KESTREL, \"THE\" BBS\"");
  EXPECT_EQ(record.fields[kPrice - 1], "2500");
  EXPECT_EQ(record.fields[8 - 1], "1 'Main', St");
  EXPECT_EQ(record.fields[kDate - 1], "7-4-1997");
  EXPECT_EQ(record.fields[kRoutingNumber - 1], "123456780");
  EXPECT_EQ(record.fields[kAccountNumber - 1], "98765432");
  EXPECT_EQ(record.fields[kDriversLicence - 1], "");
  EXPECT_EQ(record.fields[kSocialSecurity - 1], "123456789");
  EXPECT_EQ(record.fields[kDescription - 1], "Gold \"plus\", a year");
}

TEST(OrderRecords, AnOpenedRecordMustHoldExactlyOneSoundLine) {
  EXPECT_EQ(ReadOpenedLine(Line(25)).kind, RecordKind::plain);
  for (const std::string& plain : {Line(25) + Line(25), Line(25).substr(0, 10), Line(3),
                                   Line(25).substr(0, Line(25).size() - 1)}) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(ReadOpenedLine(plain).kind, RecordKind::bad);
  }
}

}  // namespace
}  // namespace tallypay
