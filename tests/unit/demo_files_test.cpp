// The sample BBS directory of the demo: its files must read as a sysop and a host would have
// written them, and its screens must fit the rows above the door's command bar.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/charge_config.h"
#include "check/merchant_file.h"
#include "check/screen_set.h"
#include "doorkit/door_config.h"
#include "doorkit/drop_files.h"

namespace tallypay {
namespace {

std::filesystem::path DemoDir() {
#ifdef TALLYPAY_SOURCE_DIR
  return std::filesystem::path(TALLYPAY_SOURCE_DIR) / "demo";
#else
  // tests/unit/ of the source tree
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "demo";
#endif
}

std::string ReadDemoFile(const std::string& name) {
  std::ifstream in(DemoDir() / name, std::ios::binary);
  if (!in) ADD_FAILURE() << "missing: " << (DemoDir() / name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a file whose every line ends with CR LF; nothing when a line ends otherwise (a
// bare LF, a bare CR, or no line end after the last line).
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

// The characters an ANSI line shows, or the first fault: a sequence other than colour (0, 1, 5,
// 30-37, 40-47), cursor position row;col, a move up, down, right or left, clear screen and clear
// to end of row, or a control byte that would move the cursor on its own.
std::variant<std::size_t, std::string> VisibleColumns(std::string_view line) {
  static const std::regex kAllowed(
      R"(((0|1|5|3[0-7]|4[0-7])(;(0|1|5|3[0-7]|4[0-7]))*m)|\d+;\d+H|\d+[ABCD]|2J|K)");
  std::size_t columns = 0;
  while (!line.empty()) {
    const auto c = static_cast<unsigned char>(line.front());
    if (c == 0x1b) {
      if (line.size() < 2 || line[1] != '[') return "ESC without [";
      std::size_t end = 2;
      while (end < line.size() &&
             (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) {
        ++end;
      }
      if (end == line.size()) return "unfinished sequence";
      const std::string body(line.substr(2, end - 1));
      if (!std::regex_match(body, kAllowed)) return "sequence ESC[" + body;
      line.remove_prefix(end + 1);
      continue;
    }
    if (c < 0x20) return "control byte " + std::to_string(c);
    ++columns;
    line.remove_prefix(1);
  }
  return columns;
}

const std::vector<std::string> kScreens = {
    "MAIN",     "EXTEND",   "EXTEND_A", "EXTEND_B", "EXTEND_C", "EXTEND_D", "EXTEND_E", "TRANS",
    "CARDNOTE", "BANKNOTE", "BANKDONE", "THANKS_A", "THANKS_B", "THANKS_C", "THANKS_D", "THANKS_E"};

TEST(DemoFiles, ChargeFileOffersFiveItemsInTheirColumns) {
  const ChargeFileContent content = ParseChargeConfig(ReadDemoFile("TALLYPAY.DAT"));
  EXPECT_NE(content.chargeConfig.introOption, "BYPASS");
  EXPECT_EQ(content.chargeConfig.orderFileName, "ORDERS.TXT");
  EXPECT_FALSE(content.chargeConfig.sellerId.Empty());
  ASSERT_EQ(content.itemTable.count, 5);

  // A field read one column off shows as a blank at the wrong end or a digit cut away.
  const std::regex price(R"( *\d+\.\d\d)");
  const std::regex digitsThenBlanks(R"(\d+ *)");
  const std::string menu = ReadDemoFile("MAIN.ASC");
  bool timeOnly = false;
  bool levelOnly = false;
  for (int n = 1; n <= content.itemTable.count; ++n) {
    const SaleItem& item = content.itemTable.Item(n);
    SCOPED_TRACE("item " + std::to_string(n) + ": " + item.description.Str());
    EXPECT_TRUE(std::regex_match(item.price.Str(), price)) << "[" << item.price.View() << "]";
    EXPECT_EQ(item.price.Size(), 7u);
    EXPECT_TRUE(std::regex_match(item.minutes.Str(), digitsThenBlanks))
        << "[" << item.minutes.View() << "]";
    EXPECT_EQ(item.minutes.Size(), 4u);
    EXPECT_TRUE(std::regex_match(item.securityLevel.Str(), digitsThenBlanks))
        << "[" << item.securityLevel.View() << "]";
    EXPECT_EQ(item.securityLevel.Size(), 3u);
    ASSERT_FALSE(item.description.Empty());
    EXPECT_NE(item.description[0], ' ');
    EXPECT_NE(item.description[item.description.Size() - 1], ' ');
    // The menu the caller reads sells what the file prices.
    EXPECT_NE(menu.find("$" + item.price.Str()), std::string::npos);
    EXPECT_NE(menu.find(item.description.Str()), std::string::npos);
    levelOnly = levelOnly || item.minutes == "0   ";
    timeOnly = timeOnly || item.securityLevel == "0  ";
  }
  EXPECT_TRUE(levelOnly) << "no item leaves the caller's time unchanged";
  EXPECT_TRUE(timeOnly) << "no item leaves the caller's level unchanged";
}

TEST(DemoFiles, AnsiScreensFitAboveTheCommandBar) {
  for (const std::string& name : kScreens) {
    SCOPED_TRACE(name + ".ANS");
    const std::string bytes = ReadDemoFile(name + ".ANS");
    const auto lines = CrLfLines(bytes);
    ASSERT_TRUE(lines) << "a line does not end with CR LF";
    EXPECT_LE(lines->size(), 22u);
    if (name == "MAIN" || name == "EXTEND") {
      // the door does not clear the screen before these two
      EXPECT_EQ(bytes.substr(0, 4), "\x1b[2J");
    }
    for (std::size_t n = 0; n < lines->size(); ++n) {
      SCOPED_TRACE("line " + std::to_string(n + 1));
      const auto columns = VisibleColumns((*lines)[n]);
      if (const auto* fault = std::get_if<std::string>(&columns)) {
        ADD_FAILURE() << *fault;
      } else {
        EXPECT_LE(std::get<std::size_t>(columns), 80u);
      }
    }
  }
}

TEST(DemoFiles, PlainAndRipScreensExistBesideEachAnsiScreen) {
  for (const std::string& name : kScreens) {
    SCOPED_TRACE(name);
    const std::string plain = ReadDemoFile(name + ".ASC");
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << "escape byte in the plain screen";
    EXPECT_TRUE(CrLfLines(plain));

    const auto rip = CrLfLines(ReadDemoFile(name + ".RIP"));
    ASSERT_TRUE(rip);
    ASSERT_FALSE(rip->empty());
    EXPECT_EQ(rip->front().substr(0, 2), "!|");
    for (const std::string& line : *rip) {
      // the door cuts screen lines at 255 characters
      EXPECT_LE(line.size(), 255u);
    }
  }
}

// The demo's notices and completion text are what tallypay --make-screens writes from its
// TALLYPAY.DAT and MERCHANT.TXT (the other screens are demo/make_screens.py's): rerun it when
// either changes.
TEST(DemoFiles, TheNoticesAreTheScreenMakersOwn) {
  const Result<Merchant> merchant = ParseMerchantFile(ReadDemoFile("MERCHANT.TXT"));
  ASSERT_TRUE(merchant) << merchant.Error();
  EXPECT_EQ(merchant->account, "sfdoors");
  const ItemTable items = ParseChargeConfig(ReadDemoFile("TALLYPAY.DAT")).itemTable;
  for (const ScreenFile& screen : MakeScreenSet({items, *merchant, UpgradeReach::byDoor})) {
    if (!screen.name.starts_with("CARDNOTE.") && !screen.name.starts_with("BANKNOTE.") &&
        !screen.name.starts_with("BANKDONE.")) {
      continue;
    }
    EXPECT_EQ(ReadDemoFile(screen.name), screen.bytes)
        << screen.name << ": remove demo/CARDNOTE.*, demo/BANKNOTE.* and demo/BANKDONE.*, then run "
        << "build/tallypay --make-screens demo";
  }
}

TEST(DemoFiles, HostFilesDescribeALocalCall) {
  const Result<DoorConfig> config = ParseDoorConfig(ReadDemoFile("door.cfg"), "door.cfg");
  ASSERT_TRUE(config) << config.Error();
  const DoorConfig* door = &*config;
  EXPECT_EQ(BbsTypeFromCode(door->bbsTypeCode), BbsType::sf);
  EXPECT_EQ(door->dropPath, ".");
  EXPECT_EQ(door->lockedRate, 0);
  EXPECT_EQ(CrLfLines(ReadDemoFile("door.cfg")).value_or(std::vector<std::string>{}).size(), 5u);

  const auto dropLines = CrLfLines(ReadDemoFile("SFDOORS.DAT"));
  ASSERT_TRUE(dropLines);
  EXPECT_EQ(dropLines->size(), 34u);

  const Result<CallerInfo, std::size_t> read =
      ParseTextDropFile(BbsType::sf, ReadDemoFile("SFDOORS.DAT"), CallerInfo{});
  ASSERT_TRUE(read) << "line " << read.Error();
  const CallerInfo& info = *read;
  EXPECT_FALSE(info.userName.Empty());
  EXPECT_EQ(info.baudRate, 0);
  EXPECT_EQ(info.comPort, 0);
  EXPECT_GT(info.timeLeft, 0);
  EXPECT_TRUE(info.ansiGraphics);
  EXPECT_GT(info.securityLevel, 0);
  EXPECT_FALSE((*dropLines)[25].empty()) << "line 26 holds the user number";
}

}  // namespace
}  // namespace tallypay
