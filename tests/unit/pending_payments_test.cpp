// PENDING.DAT: payments written and read back whole, what later lines say of them, and lines that
// are no pending lines passed over and counted.
#include "orders/pending_payments.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_files.h"

namespace tallypay {
namespace {

const LocalTime kStarted{2026, 12, 22, 10, 0, 0};

PendingPayment Payment(std::string orderNumber = "K7QXM-2PA9F", std::string user = "42") {
  PendingPayment payment;
  payment.orderNumber = std::move(orderNumber);
  payment.time = PendingTime(kStarted);
  payment.userNumber = std::move(user);
  payment.reference = "K7QXM-2PA9F.plink_1.tr0k18";
  payment.letter = "B";
  payment.item = SaleItem{
      .price = " 15.00", .minutes = "0   ", .securityLevel = "50 ", .description = "Gold access"};
  return payment;
}

std::vector<PendingPayment> Fold(std::string_view text, const std::string& user = "",
                                 std::size_t* badLines = nullptr) {
  PendingFold fold(
      [&](const PendingPayment& payment) { return user.empty() || payment.userNumber == user; });
  fold.Feed(text);
  if (badLines != nullptr) *badLines = fold.BadLines();
  return fold.Payments();
}

TEST(PendingPayments, APaymentReadsBackAsItWasWritten) {
  PendingPayment odd = Payment();
  // Whatever the sysop's files and the host give: a tab, a backslash, a line end, PC glyphs.
  odd.item.description = "Gold\tac\\x41ss \xAE\xAF\r\n";
  odd.userNumber = "user 7\t";
  odd.waits = false;
  for (const PendingPayment& payment : {Payment(), odd}) {
    const std::string line = PendingLine(payment);
    ASSERT_TRUE(line.ends_with("\r\n"));
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    const std::vector<PendingPayment> read = Fold(line);
    ASSERT_EQ(read.size(), 1u) << line;
    EXPECT_EQ(read[0], payment);
  }
  EXPECT_EQ(PendingLine(Payment()),
            "pending\tK7QXM-2PA9F\t2026-12-22T10:00:00\t42\tK7QXM-2PA9F.plink_1.tr0k18\twait\tB\t"
            " 15.00\t0   \t50 \tGold access\r\n");
}

TEST(PendingPayments, LaterLinesConfirmAndSettle) {
  const LocalTime later{2026, 12, 23, 9, 30, 0};
  const std::string pending = PendingLine(Payment());
  const std::string confirmed = ConfirmedLine("K7QXM-2PA9F", PendingTime(later));
  auto settled = [&](PendingEnd end) { return SettledLine("K7QXM-2PA9F", end, later); };
  const struct {
    const char* name;
    std::string text;
    bool confirmed;
    std::optional<PendingEnd> end;
    bool stillOpen;
  } cases[] = {
      {"pending", pending, false, std::nullopt, true},
      {"confirmed", pending + confirmed, true, std::nullopt, true},
      {"paid", pending + settled(PendingEnd::paid), false, PendingEnd::paid, false},
      {"expired", pending + settled(PendingEnd::expired), false, PendingEnd::expired, false},
      {"canceled", pending + settled(PendingEnd::canceled), false, PendingEnd::canceled, false},
      // The merchant's word outlasts a drop for age: the money is there.
      {"dropped, then confirmed", pending + settled(PendingEnd::stale) + confirmed, true,
       PendingEnd::stale, true},
      {"confirmed and recorded", pending + confirmed + settled(PendingEnd::paid), true,
       PendingEnd::paid, false},
      {"paid stays paid", pending + settled(PendingEnd::paid) + settled(PendingEnd::stale), false,
       PendingEnd::paid, false},
      {"lines of another order", pending + ConfirmedLine("ZZZZZ-22222", PendingTime(later)), false, std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t bad = 0;
    const std::vector<PendingPayment> read = Fold(c.text, "", &bad);
    EXPECT_EQ(bad, 0u);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].confirmed, c.confirmed);
    EXPECT_EQ(read[0].end, c.end);
    EXPECT_EQ(StillOpen(read[0]), c.stillOpen);
  }
}

TEST(PendingPayments, LinesThatAreNoPendingLinesArePassedOver) {
  const std::string good = PendingLine(Payment("ABCDE-FGHJK"));
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string line = PendingLine(Payment());
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"no fields", "pending\r\n"},
      {"another kind", "shipped\tK7QXM-2PA9F\t2026-12-22T10:00:00\r\n"},
      {"an order number of other symbols", replaced("K7QXM-2PA9F\t", "K7QXM-2PA90\t")},
      {"a time that is none", replaced("2026-12-22T10:00:00", "2026-13-22T10:00:00")},
      {"a field too many", replaced("\r\n", "\textra\r\n")},
      {"a raw control byte", replaced("Gold", "Go\x1bld")},
      {"a broken escape", replaced("Gold", "Go\\x4")},
      {"a reference with a quote", replaced(".plink", "\".plink")},
      {"a reference of 51 bytes", replaced("K7QXM-2PA9F.plink_1.tr0k18", std::string(51, 'r'))},
      {"no user", replaced("\t42\t", "\t\t")},
      {"a letter off the menu", replaced("\tB\t", "\tQ\t")},
      {"a price wider than its field", replaced(" 15.00", " 1500.000")},
      {"neither wait nor later", replaced("\twait\t", "\tnow\t")},
      {"an end of no name", "settled\tK7QXM-2PA9F\t2026-12-22T10:00:00\trefunded\r\n"},
      {"a line past the limit", std::string(PendingFold::kLineLimit + 10, 'x') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t bad = 0;
    const std::vector<PendingPayment> read = Fold(c.line + good, "", &bad);
    EXPECT_EQ(bad, 1u);
    // The good line after it is read all the same.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].orderNumber, "ABCDE-FGHJK");
  }
  // The same order twice: the first stands.
  std::size_t bad = 0;
  PendingPayment again = Payment();
  again.reference = "other";
  const std::vector<PendingPayment> read =
      Fold(PendingLine(Payment()) + PendingLine(again), "", &bad);
  EXPECT_EQ(bad, 1u);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].reference, Payment().reference);
}

TEST(PendingPayments, ReadPieceByPieceOneCallersAndNotALineStillBeingWritten) {
  const std::string text = PendingLine(Payment("AAAAA-22222", "42")) +
                           PendingLine(Payment("BBBBB-33333", "7")) +
                           PendingLine(Payment("CCCCC-44444", "42")) +
                           SettledLine("AAAAA-22222", PendingEnd::paid, kStarted);
  // Another node's append under way: its line has no end yet.
  const std::string unfinished = PendingLine(Payment("DDDDD-55555", "42"));
  const std::string all = text + unfinished.substr(0, unfinished.size() - 2);
  const std::vector<PendingPayment> whole = Fold(all, "42");
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0].orderNumber, "AAAAA-22222");
  EXPECT_EQ(whole[0].end, PendingEnd::paid);
  EXPECT_EQ(whole[1].orderNumber, "CCCCC-44444");
  for (std::size_t size : {1u, 2u, 7u, 100u}) {
    SCOPED_TRACE(size);
    PendingFold fold([](const PendingPayment& p) { return p.userNumber == "42"; });
    for (std::size_t at = 0; at < all.size(); at += size) fold.Feed(all.substr(at, size));
    EXPECT_EQ(fold.Payments(), whole);
    EXPECT_EQ(fold.BadLines(), 0u);
  }
}

TEST(PendingPayments, TheFileOnTheFileSystem) {
  testing::FakeFiles files;
  files.MakeDirectory("/door");
  const std::filesystem::path path = "/door/PENDING.DAT";
  const auto all = [](const PendingPayment&) { return true; };
  const Result<PendingRead, FileFault> missing = ReadPendingPayments(files, path, all);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->payments.empty());
  files.AppendRecord(path, PendingLine(Payment()), Privacy::ownerOnly);
  files.AppendRecord(path, "garbage\r\n", Privacy::ownerOnly);
  const Result<PendingRead, FileFault> read = ReadPendingPayments(files, path, all);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->payments.size(), 1u);
  EXPECT_EQ(read->payments[0], Payment());
  EXPECT_EQ(read->badLines, 1u);
}

TEST(PendingPayments, SecondsSinceAPendingTime) {
  const struct {
    const char* time;
    LocalTime now;
    std::optional<long long> seconds;
  } cases[] = {
      {"2026-12-22T10:00:00", {2026, 12, 22, 10, 0, 5}, 5},
      {"2026-12-22T10:00:00", {2026, 12, 23, 10, 0, 0}, 86400},
      {"2026-12-31T23:59:59", {2027, 1, 1, 0, 0, 0}, 1},
      {"2026-12-22T10:00:00", {2026, 12, 22, 9, 0, 0}, -3600},
      {"2026-12-22 10:00:00", {2026, 12, 22, 10, 0, 0}, std::nullopt},
      {"", {2026, 12, 22, 10, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(SecondsSince(c.time, c.now), c.seconds);
  }
}

}  // namespace
}  // namespace tallypay
