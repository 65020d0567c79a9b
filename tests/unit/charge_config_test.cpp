#include "app/charge_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallypay {
namespace {

// Columns 8-11, 16-20 and 24-27 hold "|" so that a read off by one column shows.
std::string ItemLine(std::string_view price, std::string_view minutes, std::string_view level,
                     std::string_view description) {
  // The arguments must already be padded to 7, 4 and 3 characters, as nothing is padded here. That
  // puts the price in columns 1-7, the minutes in 12-15, the level in 21-23 and the description
  // from 28 on.
  return std::string(price) + "||||" + std::string(minutes) + "|||||" + std::string(level) +
         "||||" + std::string(description);
}

// Fifteen header lines (intro option on 6, order file on 12, seller on 14), then body.
std::string ChargeFile(const std::vector<std::string>& body, std::string_view lineEnd = "\r\n") {
  std::vector<std::string> lines(15);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "header " + std::to_string(i + 1);
  lines[5] = "BYPASS";
  lines[11] = "ORDERS.TXT";
  lines[13] = "KESTREL BBS";
  lines.insert(lines.end(), body.begin(), body.end());
  std::string bytes;
  for (const auto& line : lines) bytes += line + std::string(lineEnd);
  return bytes;
}

std::vector<std::string> NumberedItems(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    // The number in the description shows which line an item came from, so a lost or swapped item
    // can be noticed.
    lines.push_back(ItemLine("  10.00", "60  ", "50 ", "Item " + std::to_string(n)));
  }
  return lines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ExpectedItem {
  std::string price, minutes, securityLevel, description;
};

struct ItemCase {
  const char* name;
  std::string bytes;
  int count;
  // May be shorter than count: only the items given here are compared, and an empty list checks
  // the count alone.
  std::vector<ExpectedItem> items;  // the first items of the table
};

const std::string kGold = ItemLine("  25.00", "30  ", "100", "Gold membership");
const std::string kSilver = ItemLine(" $10.00", "0   ", "0  ", "Silver membership");
const std::string kMarker = "!@!@!@!";

TEST(ParseChargeConfig, ItemLoop) {
  // Without a marker the last line read is not counted, so three item lines give 2, one gives 0
  // and 25 give 24. With a marker, a blank line still counts as an item with empty fields. The
  // description holds 35 characters, columns 28 to 62, and lines after the 25th item are left out.
  const ItemCase cases[] = {
      {"marker on line 16", ChargeFile({kMarker}), 0, {}},
      {"two items and marker",
       ChargeFile({kGold, kSilver, kMarker}),
       2,
       {{"  25.00", "30  ", "100", "Gold membership"},
        {" $10.00", "0   ", "0  ", "Silver membership"}}},
      {"LF line ends",
       ChargeFile({kGold, kSilver, kMarker}, "\n"),
       2,
       {{"  25.00", "30  ", "100", "Gold membership"}}},
      {"blanks between the columns",
       ChargeFile({"  25.00    30       100    Gold membership", kMarker}),
       1,
       {{"  25.00", "30  ", "100", "Gold membership"}}},
      {"no marker: the last line is lost", ChargeFile({kGold, kSilver, kGold}), 2, {}},
      {"no marker, one item line", ChargeFile({kGold}), 0, {}},
      {"header only", ChargeFile({}), 0, {}},
      {"blank line before the marker is an empty item",
       ChargeFile({kGold, "", kMarker}),
       2,
       {{"  25.00", "30  ", "100", "Gold membership"}, {"", "", "", ""}}},
      {"marker with text after column 7",
       ChargeFile({kGold, kMarker + " end of list", kSilver, kMarker}),
       1,
       {}},
      {"almost a marker is an item",
       ChargeFile({"!@!@!@X", kMarker}),
       1,
       {{"!@!@!@X", "", "", ""}}},
      {"short lines end the fields early",
       ChargeFile({"  10.00||||60  ", "  10.00||||60  |||||5", "  5", kMarker}),
       3,
       {{"  10.00", "60  ", "", ""}, {"  10.00", "60  ", "5", ""}, {"  5", "", "", ""}}},
      {"description cut at column 62",
       ChargeFile({ItemLine("  10.00", "60  ", "50 ", std::string(35, 'D') + "IGNORED"), kMarker}),
       1,
       {{"  10.00", "60  ", "50 ", std::string(35, 'D')}}},
      {"exactly 25 items", ChargeFile(Concat(NumberedItems(25), {kMarker})), 25, {}},
      {"30 items: the first 25 count", ChargeFile(Concat(NumberedItems(30), {kMarker})), 25, {}},
      {"25 items without marker", ChargeFile(NumberedItems(25)), 24, {}},
      {"ctrl-z ends the file", ChargeFile({kGold, kMarker}) + "\x1a" + kSilver + "\r\n", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemTable table = ParseChargeConfig(c.bytes).itemTable;
    EXPECT_EQ(table.count, c.count);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      // The array counts from 0, while the Item method used in the next test counts from 1.
      const SaleItem& item = table.items[i];
      EXPECT_EQ(item.price.View(), c.items[i].price);
      EXPECT_EQ(item.minutes.View(), c.items[i].minutes);
      EXPECT_EQ(item.securityLevel.View(), c.items[i].securityLevel);
      EXPECT_EQ(item.description.View(), c.items[i].description);
    }
  }
}

TEST(ParseChargeConfig, TwentyFiveItemsKeepTheirOrder) {
  // With 30 lines offered, the kept ones must be the first 25 in file order, not the last.
  const ItemTable table =
      ParseChargeConfig(ChargeFile(Concat(NumberedItems(30), {kMarker}))).itemTable;
  EXPECT_EQ(table.Item(17).description.View(), "Item 17");
  EXPECT_EQ(table.Item(25).description.View(), "Item 25");
}

TEST(ParseChargeConfig, HeaderLines) {
  // Only 14 lines, so the file ends right after the seller line and the item count must be 0.
  std::vector<std::string> lines(14, "x");
  lines[5] = "BYPASS ";  // kept exactly: the intro is skipped only for "BYPASS"
  // 44 characters, of which the first 40 are kept, so the extension is lost. The seller of 60
  // characters below fits whole.
  lines[11] = std::string(40, 'F') + ".TXT";
  lines[13] = std::string(60, 'S');
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";

  const ChargeFileContent content = ParseChargeConfig(bytes);
  EXPECT_EQ(content.chargeConfig.introOption.View(), "BYPASS ");
  EXPECT_EQ(content.chargeConfig.orderFileName.View(), std::string(40, 'F'));
  EXPECT_EQ(content.chargeConfig.sellerId.View(), std::string(60, 'S'));
  EXPECT_EQ(content.itemTable.count, 0);
}

TEST(ParseChargeConfig, ShortFileReadsMissingLinesEmpty) {
  const ChargeFileContent content = ParseChargeConfig("1\r\n2\r\n3\r\n4\r\n5\r\nBYPASS\r\n");
  EXPECT_EQ(content.chargeConfig.introOption.View(), "BYPASS");
  EXPECT_TRUE(content.chargeConfig.orderFileName.Empty());
  EXPECT_TRUE(content.chargeConfig.sellerId.Empty());
  EXPECT_EQ(content.itemTable.count, 0);
}

TEST(BuildMenuLetters, SkipsQ) {
  // Sixteen items use A to P, and the seventeenth gets R. Leaving out Q gives 25 letters, exactly
  // enough for a full table, with Z on the last item.
  const struct {
    int count;
    std::string_view letters;
  } cases[] = {
      {0, ""},
      {1, "A"},
      {17, "ABCDEFGHIJKLMNOPR"},
      {25, "ABCDEFGHIJKLMNOPRSTUVWXYZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(BuildMenuLetters(c.count).View(), c.letters);
  }
}

}  // namespace
}  // namespace tallypay
