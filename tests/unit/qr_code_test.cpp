// The payment link's QR code as the door draws it: read back by zbar to exactly the link, inside
// its quiet zone, and refused where it does not fit.
#include "menus/qr_code.h"

#include <gtest/gtest.h>

#include <string>

#include "support/qr_reader.h"

namespace tallypay {
namespace {

TEST(QrCode, EveryDrawnLinkReadsBackExactly) {
  const std::string links[] = {
      "https://p.example/",
      "https://buy.stripe.com/test_aEU5lx4uQ2W19Es6oo12?client_reference_id=K7QXM-2PA9F",
      "https://paypal.me/sysop/15.00USD?note=K7QXM-2PA9F",
      "http://bank.example/pay?ref=K7QXM-2PA9F&amount=15.00&who=%C3%A9%20x",
      "https://p.example/" + std::string(80, 'Z'),
  };
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    const std::optional<std::vector<std::string>> rows = DrawQrCode(link, 80, 23);
    ASSERT_TRUE(rows);
    EXPECT_EQ(testing::QrCodesInRows(*rows), std::vector<std::string>{link});
  }
}

TEST(QrCode, QuietZoneOfTwoModulesAndHalfBlocksOnly) {
  const std::optional<QrModules> code = EncodeQrCode("https://p.ex/");
  ASSERT_TRUE(code);
  // The smallest code, 21 modules, with the strongest correction that keeps it that small.
  EXPECT_EQ(code->size, 21);
  const std::vector<std::string> rows = HalfBlockRows(*code);
  const std::size_t width = 21 + 2 * kQuietModules;
  ASSERT_EQ(rows.size(), (width + 1) / 2);
  for (const std::string& row : rows) {
    ASSERT_EQ(row.size(), width);
    EXPECT_EQ(row.substr(0, 2), "  ");
    EXPECT_EQ(row.substr(width - 2), "  ");
    EXPECT_EQ(row.find_first_not_of(" \xDF\xDC\xDB"), std::string::npos);
  }
  // Two modules above (one row of cells) and two below (the last row's upper half and the
  // row before's lower half).
  EXPECT_EQ(rows.front(), std::string(width, ' '));
  EXPECT_EQ(rows.back(), std::string(width, ' '));
  // The top-left finder pattern from module 2 of rows 2 and 3: seven dark modules over a dark
  // one, five light ones and a dark one.
  EXPECT_EQ(rows[1].substr(2, 7), "\xDB" + std::string(5, '\xDF') + "\xDB");
}

TEST(QrCode, ALinkTooLongForTheSpaceIsNotDrawn) {
  const std::string link = "https://p.example/" + std::string(200, 'x');
  EXPECT_FALSE(DrawQrCode(link, 80, 23));
  EXPECT_TRUE(DrawQrCode(link, 80, 40));
  const std::size_t longest = LongestDrawnLink(41, 21);
  EXPECT_TRUE(DrawQrCode(std::string(longest, 'x'), 41, 21));
  EXPECT_FALSE(DrawQrCode(std::string(longest + 1, 'x'), 41, 21));
  // Nothing holds a text with a NUL whole.
  EXPECT_FALSE(EncodeQrCode(std::string("https://p\0.example/", 19)));
}

}  // namespace
}  // namespace tallypay
