// The screens tallypay --make-screens makes, as the door and a caller's terminal take them: every
// screen in every emulation, CR LF, code page 437, within 78 columns and the rows above the door's
// own bar or prompt, for few and many items and the longest merchant's details; and what the
// screens say of the items, the merchant and the caller's account.
#include "check/screen_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/charge_config.h"
#include "check/screen_check.h"
#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "text/cp437.h"
#include "text/text.h"

namespace tallypay {
namespace {

using testing::ItemFields;

ItemTable Items(const std::vector<ItemFields>& items) {
  return ParseChargeConfig(testing::ChargeConfigText(items)).itemTable;
}

std::vector<ItemFields> ManyItems(int count) {
  std::vector<ItemFields> items;
  for (int n = 1; n <= count; ++n) {
    // The widest columns TALLYPAY.DAT has: seven for the price, four for the minutes, three for
    // the level, 35 for the description.
    items.push_back(
        {"9999.99", "9999", "255",
         "Item " + std::to_string(n) + std::string(35 - 5 - std::to_string(n).size(), 'x')});
  }
  return items;
}

Merchant ShortMerchant() {
  return {"Lantern Point BBS", "12 Harbour Road, Lantern Point, ME 04000", "(207) 555-0100",
          "LANTERN POINT BBS", std::nullopt};
}

Merchant LongestMerchant() {
  const std::string sixty(kMerchantValueLimit, 'W');
  return {sixty, sixty, sixty, sixty, std::nullopt};
}

std::map<std::string, std::string> ByName(const std::vector<ScreenFile>& files) {
  std::map<std::string, std::string> byName;
  for (const ScreenFile& file : files) byName[file.name] = file.bytes;
  return byName;
}

// The lines of a file whose every line ends with CR LF; nothing when one ends otherwise.
std::optional<std::vector<std::string>> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos || bytes.substr(end, 2) != "\r\n") return std::nullopt;
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

// The columns an ANSI line fills: its bytes but the escape sequences.
std::size_t VisibleColumns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
      continue;
    }
    ++columns;
  }
  return columns;
}

// A screen's text as the caller reads it: an ANSI screen as a terminal draws it, the others as
// they stand.
std::string Readable(const std::string& bytes) {
  return bytes.find('\x1b') == std::string::npos ? bytes : testing::CallerTerminal(bytes).Text();
}

// What a plain screen's lines say inside the box's sides, blanks trimmed.
std::vector<std::string> Inner(std::string_view plain) {
  std::vector<std::string> inner;
  for (std::string line : CrLfLines(plain).value_or(std::vector<std::string>{})) {
    if (line.starts_with(" |")) line = line.substr(2, line.size() - 3);
    inner.push_back(TrimBlanks(line));
  }
  return inner;
}

// Rows the door draws itself below a screen: the command bar on row 23 under MAIN and EXTEND and
// after TRANS, the continuation prompt after the others, one row more for the card notice's
// prompt line.
int LastRow(const std::string& base) {
  if (base == "CARDNOTE" || base == "BANKNOTE" || base == "BANKDONE") return 21;
  return 22;
}

TEST(ScreenSet, EveryScreenFitsAndIsCrLfCodePage437) {
  struct Case {
    const char* name;
    std::vector<ItemFields> items;
    Merchant merchant;
  };
  const Case cases[] = {
      {"one item", {{"   5.00", "15", "0", "Fifteen Minutes"}}, ShortMerchant()},
      {"the sample items", testing::SampleItems(), ShortMerchant()},
      {"nine widest items, the longest merchant", ManyItems(9), LongestMerchant()},
      {"ten items: no banner", ManyItems(10), LongestMerchant()},
      {"fourteen items: one column still", ManyItems(14), ShortMerchant()},
      {"fifteen items: two columns", ManyItems(15), ShortMerchant()},
      {"twenty-five items", ManyItems(25), LongestMerchant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemTable items = Items(c.items);
    const std::vector<ScreenFile> files = MakeScreenSet({items, c.merchant, UpgradeReach::byDoor});
    const std::map<std::string, std::string> byName = ByName(files);
    const std::vector<std::string> bases = ScreenSetBases(items.count);
    ASSERT_EQ(files.size(), 3 * bases.size());
    ASSERT_EQ(byName.size(), files.size()) << "two screens of one name";
    for (const std::string& base : bases) {
      SCOPED_TRACE(base);
      for (const char* extension : {".ANS", ".ASC", ".RIP"}) {
        ASSERT_TRUE(byName.contains(base + extension)) << extension;
      }
      const std::string& ansi = byName.at(base + ".ANS");
      const std::optional<std::vector<std::string>> lines = CrLfLines(ansi);
      ASSERT_TRUE(lines) << "a line of the ANSI screen does not end with CR LF";
      EXPECT_LE(lines->size(), static_cast<std::size_t>(LastRow(base)));
      for (const std::string& line : *lines) EXPECT_LE(VisibleColumns(line), 78u) << line;

      // Drawn by a terminal after the door's clear: nothing below the screen's rows, no line
      // wrapped into the next.
      const testing::VtermScreen caller = testing::CallerTerminal("\x1b[2J\x1b[H" + ansi);
      EXPECT_LE(caller.CursorRow(), LastRow(base) + 1) << caller.Text();
      for (int row = LastRow(base) + 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(caller.Row(row), "") << caller.Text();
      }
      // The door's own check of the screens the bar follows finds nothing.
      if (base == "MAIN" || base == "EXTEND") {
        Findings findings;
        ScreenCheck check(base + ".ANS", true, findings);
        (void)check.Feed(ansi);
        check.Finish();
        EXPECT_TRUE(findings.All().empty()) << findings.All().front().text;
      }

      const std::string& plain = byName.at(base + ".ASC");
      const std::optional<std::vector<std::string>> plainLines = CrLfLines(plain);
      ASSERT_TRUE(plainLines);
      EXPECT_EQ(plainLines->size(), lines->size());
      for (const char byte : plain) {
        // Line art as ASCII: only the sysop's texts could bring bytes past 127.
        EXPECT_TRUE((byte >= 32 && byte < 127) || byte == '\r' || byte == '\n' || byte == '\f')
            << static_cast<int>(static_cast<unsigned char>(byte));
      }
      for (const std::string& line : *plainLines) EXPECT_LE(line.size(), 79u) << line;

      const std::optional<std::vector<std::string>> rip = CrLfLines(byName.at(base + ".RIP"));
      ASSERT_TRUE(rip);
      EXPECT_EQ(rip->front().substr(0, 2), "!|");
      for (const std::string& line : *rip) EXPECT_LE(line.size(), 255u);
    }
  }
}

TEST(ScreenSet, LineArtIsCodePage437AndTheScreensClearWhereTheDoorDoesNot) {
  const std::map<std::string, std::string> byName =
      ByName(MakeScreenSet({Items(testing::SampleItems()), ShortMerchant(), UpgradeReach::byDoor}));
  const testing::VtermScreen menu = testing::CallerTerminal("leftover" + byName.at("MAIN.ANS"));
  EXPECT_EQ(menu.Row(1), " " + Repeat("▄", 77));
  EXPECT_NE(menu.Text().find("╔═══╡ Items for sale ╞═"), std::string::npos) << menu.Text();
  EXPECT_EQ(menu.Text().find("leftover"), std::string::npos) << "MAIN does not clear";
  EXPECT_TRUE(byName.at("MAIN.ASC").starts_with("\f"));
  EXPECT_TRUE(byName.at("EXTEND.ANS").starts_with("\x1b[2J"));
  // The door clears the screen before the others.
  EXPECT_FALSE(byName.at("TRANS.ANS").starts_with("\x1b[2J"));
  EXPECT_FALSE(byName.at("THANKS_A.ASC").starts_with("\f"));
}

// What the menu, the item index and each item's page say of each item, in every emulation.
TEST(ScreenSet, TheMenusSellWhatTheItemTablePrices) {
  for (const int count : {5, 25}) {
    SCOPED_TRACE(count);
    std::vector<ItemFields> items = testing::SampleItems();
    if (count == 25) items = ManyItems(25);
    const ItemTable table = Items(items);
    const std::map<std::string, std::string> byName =
        ByName(MakeScreenSet({table, ShortMerchant(), UpgradeReach::byDoor}));
    for (const char* extension : {".ANS", ".ASC", ".RIP"}) {
      SCOPED_TRACE(extension);
      for (int n = 1; n <= table.count; ++n) {
        const SaleItem& item = table.Item(n);
        const std::string letter(1, kMenuAlphabet[static_cast<std::size_t>(n - 1)]);
        const std::string price = "$" + item.price.Str();
        const std::string shortDescription = item.description.Str().substr(0, 22);
        for (const char* base : {"MAIN", "EXTEND"}) {
          const std::string screen = Readable(byName.at(std::string(base) + extension));
          EXPECT_NE(screen.find("[" + letter + "]"), std::string::npos) << base << " " << letter;
          EXPECT_NE(screen.find(price), std::string::npos) << base << " " << price;
          EXPECT_NE(screen.find(shortDescription), std::string::npos) << base;
        }
        const std::string page = Readable(byName.at("EXTEND_" + letter + extension));
        EXPECT_NE(page.find(item.description.Str()), std::string::npos);
        EXPECT_NE(page.find(price), std::string::npos);
      }
    }
  }
  // On the menu of five: what each item gives, as TALLYPAY.DAT's level and minutes say.
  const std::string menu =
      ByName(MakeScreenSet({Items(testing::SampleItems()), ShortMerchant(), UpgradeReach::byDoor}))
          .at("MAIN.ASC");
  const std::pair<std::string, std::string> gives[] = {
      {"Thirty Minutes More", "level 20 + 30 min"},
      {"Member Access", "level 50 "},
      {"Fifteen Minutes", "15 min"},
      {"Lifetime Sysop Friend", "level 255 + 120 min"},
  };
  for (const auto& [description, what] : gives) {
    const std::string row = description + std::string(36 - description.size(), ' ') + what;
    EXPECT_NE(menu.find(row), std::string::npos) << row << "\n" << menu;
  }
}

TEST(ScreenSet, TheNoticesNameTheMerchantAndNoSampleCompany) {
  const Merchant merchant = ShortMerchant();
  const std::map<std::string, std::string> byName =
      ByName(MakeScreenSet({Items(testing::SampleItems()), merchant, UpgradeReach::byDoor}));
  for (const char* base : {"CARDNOTE", "BANKNOTE", "BANKDONE"}) {
    for (const char* extension : {".ANS", ".ASC", ".RIP"}) {
      SCOPED_TRACE(std::string(base) + extension);
      const std::string& notice = byName.at(std::string(base) + extension);
      for (const std::string& value :
           {merchant.name, merchant.address, merchant.phone, merchant.statementName}) {
        EXPECT_NE(notice.find(value), std::string::npos) << value;
      }
      for (const char* sample : {"KESTREL", "Kestrel", "Meridian", "555-0147"}) {
        EXPECT_EQ(notice.find(sample), std::string::npos) << sample;
      }
    }
  }
  // Without a statement name the statement shows the merchant's name; without an address or a
  // phone no empty line stands for them.
  Merchant nameOnly;
  nameOnly.name = "Harbor Lights";
  const std::vector<std::string> card =
      Inner(ByName(MakeScreenSet({Items(testing::SampleItems()), nameOnly, UpgradeReach::byDoor}))
                .at("CARDNOTE.ASC"));
  auto after = [&](std::string_view line, std::size_t rows) {
    const auto at = std::find(card.begin(), card.end(), line);
    return at == card.end() || card.end() - at <= static_cast<std::ptrdiff_t>(rows)
               ? std::string("(none)")
               : *(at + static_cast<std::ptrdiff_t>(rows));
  };
  EXPECT_EQ(after("They appear on your card statement as:", 1), "Harbor Lights");
  EXPECT_EQ(after("Should you have a problem with your billing, please contact us:", 1),
            "Harbor Lights");
  EXPECT_EQ(after("Should you have a problem with your billing, please contact us:", 2), "");
  EXPECT_EQ(
      after("Should you have a problem with your billing, please contact us:", 3).substr(0, 5),
      "Cards");
}

// The thank-you screens and the item pages promise an upgrade only where an account channel makes
// one; an item that changes neither level nor time promises nothing.
TEST(ScreenSet, WhatTheScreensSayOfTheCallersAccount) {
  struct Case {
    UpgradeReach reach;
    const char* letter;
    std::vector<std::string> thanks;  // in THANKS_x.ASC
    std::vector<std::string> page;    // in EXTEND_x.ASC
    std::vector<std::string> never;   // in neither
  };
  const Case cases[] = {
      {UpgradeReach::byDoor,
       "C",
       {"Your account now carries at least security level 100 and 60 more minutes",
        "It takes effect as soon as you are back in the BBS."},
       {"You get security level 100 and 60 more minutes online, on your account as soon as"},
       {"by hand"}},
      {UpgradeReach::byDoor,
       "D",
       {"Your account now carries 15 more minutes online."},
       {"You get 15 more minutes online"},
       {"security level"}},
      {UpgradeReach::byHand,
       "C",
       {"Your order for security level 100 and 60 more minutes online is recorded.",
        "This door does not change your account: the sysop sets it up by hand."},
       {"This door does not change your account"},
       {"now carries", "takes effect", "as soon as you are back"}},
      {UpgradeReach::unknown,
       "C",
       {"Your order for security level 100 and 60 more minutes online is recorded."},
       {"You get security level 100 and 60 more minutes online."},
       {"now carries", "takes effect", "as soon as you are back", "by hand"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + " " + std::to_string(static_cast<int>(c.reach)));
    const std::map<std::string, std::string> byName =
        ByName(MakeScreenSet({Items(testing::SampleItems()), ShortMerchant(), c.reach}));
    // The paragraphs' lines rejoined, as a caller reads them.
    auto read = [&](const std::string& name) {
      std::string text;
      for (const std::string& line : Inner(byName.at(name))) text += line + " ";
      return text;
    };
    const std::string thanks = read(std::string("THANKS_") + c.letter + ".ASC");
    const std::string page = read(std::string("EXTEND_") + c.letter + ".ASC");
    EXPECT_NE(thanks.find("Thank you for buying"), std::string::npos);
    EXPECT_NE(thanks.find("With thanks from Lantern Point BBS."), std::string::npos);
    for (const std::string& text : c.thanks)
      EXPECT_NE(thanks.find(text), std::string::npos) << text << "\n" << thanks;
    for (const std::string& text : c.page)
      EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    for (const std::string& text : c.never) {
      EXPECT_EQ(thanks.find(text), std::string::npos) << text;
      EXPECT_EQ(page.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace tallypay
