#include "orders/account_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/account_channels.h"

namespace tallypay {
namespace {

// A drop file of count lines "line N"; line 1 is the user number and line 3 runs past 40
// characters.
std::vector<std::string> DropLines(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  if (count >= 1) lines[0] = "1234";
  if (count >= 3) lines[2] = "C:\\BBS\\" + std::string(50, 'P') + "\\";
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string text;
  for (const auto& line : lines) text += line + std::string(lineEnd);
  return text;
}

TEST(ParseSfDoors, KeepsEveryLineWholeAndTakesTheUserNumberFromLineOne) {
  const struct {
    const char* name;
    std::size_t count;
    std::string_view lineEnd;
    std::string_view userNumber;
  } cases[] = {
      {"CR LF, 36 lines", 36, "\r\n", "1234"},
      {"LF only, 32 lines as Synchronet writes it", 32, "\n", "1234"},
      {"empty", 0, "\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SfDoorsContent content = ParseSfDoors(Joined(DropLines(c.count), c.lineEnd));
    EXPECT_EQ(content.lines, DropLines(c.count));
    EXPECT_EQ(content.userNumber.View(), c.userNumber);
  }
}

TEST(SfDoorsNamesCaller, ComparesNameOrAliasIgnoringCaseAndTrailingBlanks) {
  CallerInfo caller;
  caller.userName = "John Q Doe";
  caller.alias = "JOHNNY";
  const struct {
    const char* line2;
    bool same;
  } cases[] = {
      {"JOHN Q DOE", true},   {"john q doe  ", true}, {"Johnny", true},
      {" JOHN Q DOE", false}, {"ANN LEE", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line2);
    EXPECT_EQ(SfDoorsNamesCaller({"7", c.line2}, caller), c.same);
  }
  EXPECT_FALSE(SfDoorsNamesCaller({"7"}, caller));
}

TEST(BoughtUpgrade, LeavesUnchangedValuesAndNeverLowersTheLevel) {
  const struct {
    const char* name;
    const char* level;
    const char* minutes;
    std::int64_t present;
    std::optional<std::string> newLevel;
    std::optional<std::string> newMinutes;
  } cases[] = {
      {"both unchanged", "0  ", "0   ", 10, std::nullopt, std::nullopt},
      {"raised, texts as written", "100", "30  ", 10, "100", "30  "},
      {"the same level is written", "50 ", "0   ", 50, "50 ", std::nullopt},
      {"a lower level is left alone", "80 ", "60  ", 100, std::nullopt, "60  "},
      {"an empty field is no number", "", "", 100, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AccountUpgrade upgrade =
        BoughtUpgrade({"  10.00", c.minutes, c.level, "Gold"}, c.present);
    EXPECT_EQ(upgrade.level, c.newLevel);
    EXPECT_EQ(upgrade.minutes, c.newMinutes);
  }
}

TEST(RewriteSfDoorsText, WritesLevelAndMinutesAndCarriesEveryOtherLine) {
  const struct {
    const char* name;
    std::optional<std::string> level;
    std::optional<std::string> minutes;
    std::size_t fileLines;
    std::vector<std::pair<std::size_t, std::string>> changed;  // line number, new text
  } cases[] = {
      {"leave both unchanged", std::nullopt, std::nullopt, 36, {}},
      {"level and minutes", "100", "30  ", 36, {{11, "100"}, {16, "30  "}}},
      {"minutes only", std::nullopt, "60  ", 36, {{16, "60  "}}},
      {"empty texts written as they are", "", "", 34, {{11, ""}, {16, ""}}},
      {"32 lines padded to 34", std::nullopt, std::nullopt, 32, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SfDoorsContent content = ParseSfDoors(Joined(DropLines(c.fileLines), "\n"));
    std::vector<std::string> expected = DropLines(c.fileLines);
    if (expected.size() < 34) expected.resize(34);
    for (const auto& [number, text] : c.changed) expected[number - 1] = text;
    EXPECT_EQ(RewriteSfDoorsText(content.lines, {c.level, c.minutes}), Joined(expected, "\r\n"));
  }
}

TEST(ModUserText, LevelOnLineTwoMinutesOnLineNineUnchangedLeftOut) {
  const struct {
    std::optional<std::string> level;
    std::optional<std::string> minutes;
    const char* text;
  } cases[] = {
      {"100", "30  ", "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\n"},
      {std::nullopt, "60  ", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n"},
      {"50 ", std::nullopt, "\r\n50\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ModUserText({c.level, c.minutes}), c.text);
  }
}

// DOOR.SYS of count lines "dN", with line 15 the level and line 42 the minute bank.
std::string DoorSys(std::size_t count, std::string_view lineEnd, std::string_view bank = "0") {
  std::vector<std::string> lines;
  for (std::size_t n = 1; n <= count; ++n) lines.push_back("d" + std::to_string(n));
  if (count >= 15) lines[14] = "20";
  if (count >= 42) lines[41] = std::string(bank);
  return Joined(lines, lineEnd);
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(RewriteDoorSysText, SetsTheLevelAndAddsToTheMinuteBankKeepingEveryOtherByte) {
  const struct {
    const char* name;
    std::string before;
    AccountUpgrade upgrade;
    std::string after;
    bool problem;
  } cases[] = {
      {"52 lines, LF",
       DoorSys(52, "\n"),
       {"80 ", "90  "},
       Replaced(Replaced(DoorSys(52, "\n"), "\n20\n", "\n80\n"), "\n0\n", "\n90\n"),
       false},
      {"CR LF, the bank added to",
       DoorSys(52, "\r\n", "120"),
       {"80 ", "30  "},
       Replaced(Replaced(DoorSys(52, "\r\n", "120"), "\r\n20\r\n", "\r\n80\r\n"), "\r\n120\r\n",
                "\r\n150\r\n"),
       false},
      {"an empty bank counts as 0",
       DoorSys(52, "\n", ""),
       {std::nullopt, "30  "},
       Replaced(DoorSys(52, "\n", ""), "\n\nd43", "\n30\nd43"),
       false},
      {"no line 42: the level only",
       DoorSys(31, "\n"),
       {"80 ", "30  "},
       Replaced(DoorSys(31, "\n"), "\n20\n", "\n80\n"),
       true},
      {"a bank that is no number is left",
       DoorSys(52, "\n", "lots"),
       {std::nullopt, "30  "},
       DoorSys(52, "\n", "lots"),
       true},
      {"nothing bought",
       DoorSys(52, "\r\n"),
       {std::nullopt, std::nullopt},
       DoorSys(52, "\r\n"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorSysRewrite rewrite = RewriteDoorSysText(c.before, c.upgrade);
    EXPECT_EQ(rewrite.text, c.after);
    EXPECT_EQ(!rewrite.problem.empty(), c.problem) << rewrite.problem;
  }
}

TEST(AccountCommandVariables, TellThePurchaseAsWholeNumbersAndTrimmedTexts) {
  const Purchase purchase{.itemNumber = 2,
                          .letter = "B",
                          .item = {"  25.00", "60  ", "100", "Gold Membership"},
                          .paymentRecord = {},
                          .processorReference = {},
                          .orderNumber = "K7QXM-2PA9F"};
  HostAccount account;
  account.userNumber = "42";
  account.caller.userName = "JOHN Q DOE";
  account.caller.nodeNumber = 3;
  const CommandVariables expected = {
      {"TALLYPAY_USER_NUMBER", "42"},
      {"TALLYPAY_USER_NAME", "JOHN Q DOE"},
      {"TALLYPAY_NODE", "3"},
      {"TALLYPAY_ITEM", "B"},
      {"TALLYPAY_DESCRIPTION", "Gold Membership"},
      {"TALLYPAY_PRICE", "25.00"},
      {"TALLYPAY_LEVEL", "100"},
      {"TALLYPAY_MINUTES", ""},
      {"TALLYPAY_ORDER_ID", "K7QXM-2PA9F"},
  };
  EXPECT_EQ(AccountCommandVariables(account, purchase, {"100", std::nullopt}), expected);
}

// The drop file's name is the caller's choice: a command that prints it, logs it or hands it to
// a terminal gets no control byte from it (an 8-bit terminal takes 0x9b for CSI), and the
// escapes cannot be forged with a typed backslash. Shell characters stay as they are: no shell is
// run, and the program gets the text as a value.
TEST(AccountCommandVariables, ControlBytesOfTheHostsTextsAreEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN Q DOE", "JOHN Q DOE"},
      {"\x1b]0;owned\x07JOHN", "\\x1b]0;owned\\x07JOHN"},
      {"DEL\x7f and NUL-free \x01\x1f", "DEL\\x7f and NUL-free \\x01\\x1f"},
      {"\x9b"
       "2J 8-bit CSI, \x80\x9f C1",
       "\\x9b"
       "2J 8-bit CSI, \\x80\\x9f C1"},
      {"\xa0\xe1\xff above C1 stay", "\xa0\xe1\xff above C1 stay"},
      {"a\\x1b typed", "a\\x5cx1b typed"},
      {"$(rm -rf ~) `id` % *", "$(rm -rf ~) `id` % *"},
  };
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(shown);
    HostAccount account;
    account.caller.userName = name;
    account.userNumber = name;
    const CommandVariables variables =
        AccountCommandVariables(account, Purchase{}, {std::nullopt, std::nullopt});
    EXPECT_EQ(variables[0], (std::pair<std::string, std::string>{"TALLYPAY_USER_NUMBER", shown}));
    EXPECT_EQ(variables[1], (std::pair<std::string, std::string>{"TALLYPAY_USER_NAME", shown}));
  }
}

// The alias where the drop file has a line of its own for it; the others would give the name
// again, and a local logon reads no drop file at all.
TEST(AccountCommandVariables, TheAliasWhereTheDropFileHasOne) {
  const struct {
    const char* name;
    std::optional<BbsType> dropFile;
    const char* alias;
    std::optional<std::string> told;
  } cases[] = {
      {"DOOR.SYS line 36", BbsType::gap, "Johnny", "Johnny"},
      {"DOOR32.SYS line 7, escaped", BbsType::door32, "J\x1b[5mY", "J\\x1b[5mY"},
      {"TRIBBS.SYS line 19", BbsType::tribbs, "Johnny", "Johnny"},
      {"CHAIN.TXT line 2", BbsType::wwiv, "Johnny", "Johnny"},
      {"an empty alias line", BbsType::gap, "  ", std::nullopt},
      {"SFDOORS.DAT: the name again", BbsType::sf, "JOHN Q DOE", std::nullopt},
      {"DORINFO1.DEF: the name again", BbsType::rbbs, "JOHN Q DOE", std::nullopt},
      {"a local logon", std::nullopt, "JOHN Q DOE", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostAccount account;
    account.dropFileType = c.dropFile;
    account.caller.userName = "JOHN Q DOE";
    account.caller.alias = c.alias;
    const CommandVariables variables =
        AccountCommandVariables(account, Purchase{}, {std::nullopt, std::nullopt});
    std::optional<std::string> told;
    for (const auto& [name, value] : variables) {
      if (name == "TALLYPAY_USER_ALIAS") told = value;
    }
    EXPECT_EQ(told, c.told);
  }
}

TEST(ParseAccountChannels, NamesInOrderAndRefusesWhatIsNoChannel) {
  using Kind = AccountChannel::Kind;
  const struct {
    const char* setting;
    std::vector<AccountChannel> channels;
  } good[] = {
      {"sfdoors", {{Kind::sfdoors, ""}}},
      {"moduser, doorsys", {{Kind::moduser, ""}, {Kind::doorsys, ""}}},
      {"command:/srv/bbs/upgrade,sfdoors",
       {{Kind::command, "/srv/bbs/upgrade"}, {Kind::sfdoors, ""}}},
      {"none", {}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.setting);
    const auto parsed = ParseAccountChannels(c.setting);
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_EQ(*parsed, c.channels);
  }
  const struct {
    const char* setting;
    const char* named;
  } bad[] = {
      {"sfdoors,bogus", "'bogus'"},
      {"SFDOORS", "'SFDOORS'"},
      {"moduser,", "''"},
      {"command:", "command:PATH"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.setting);
    const auto parsed = ParseAccountChannels(c.setting);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.Error().find(c.named), std::string::npos) << parsed.Error();
  }
}

TEST(DefaultedChannels, SfdoorsOnlyWhereTheFileWasReadAndModuserByTheOldSetting) {
  using Kind = AccountChannel::Kind;
  const struct {
    const char* name;
    std::optional<std::string> setting;
    bool modUser;
    bool sfDoorsRead;
    std::vector<AccountChannel> channels;
    bool underSynchronet = false;
    std::optional<BbsType> type = BbsType::gap;
  } cases[] = {
      {"unset, SFDOORS.DAT read", std::nullopt, false, true, {{Kind::sfdoors, ""}}},
      {"unset, no SFDOORS.DAT", std::nullopt, false, false, {}},
      {"TALLYPAY_MODUSER=1", std::nullopt, true, true, {{Kind::sfdoors, ""}, {Kind::moduser, ""}}},
      {"none wins over the file", "none", false, true, {}},
      {"moduser named and by the old setting, once", "moduser", true, true, {{Kind::moduser, ""}}},
      // Under Synchronet an unset setting means the file Synchronet reads back for the type.
      {"Synchronet, DOOR.SYS", std::nullopt, false, false, {{Kind::doorsys, ""}}, true},
      {"Synchronet, DOOR32.SYS",
       std::nullopt,
       false,
       false,
       {{Kind::moduser, ""}},
       true,
       BbsType::door32},
      {"Synchronet, SpitFire: its SFDOORS.DAT is never read back",
       std::nullopt,
       false,
       true,
       {{Kind::moduser, ""}},
       true,
       BbsType::sf},
      {"Synchronet, CHAIN.TXT",
       std::nullopt,
       false,
       false,
       {{Kind::moduser, ""}},
       true,
       BbsType::wwiv},
      {"Synchronet, DORINFO1.DEF: it reads EXITINFO.BBS",
       std::nullopt,
       false,
       false,
       {},
       true,
       BbsType::rbbs},
      {"Synchronet, PCBOARD.SYS: it reads USERS.SYS",
       std::nullopt,
       false,
       false,
       {},
       true,
       BbsType::pcb},
      {"Synchronet, the setting wins", "none", false, false, {}, true},
      {"Synchronet, a local logon reads no drop file",
       std::nullopt,
       false,
       false,
       {},
       true,
       std::nullopt},
      {"Synchronet, TALLYPAY_MODUSER=1 with DOOR.SYS",
       std::nullopt,
       true,
       false,
       {{Kind::doorsys, ""}, {Kind::moduser, ""}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderSettings options{.accountChannels = c.setting,
                                .writeModUser = c.modUser,
                                .orderKeyPath = {},
                                .underSynchronet = c.underSynchronet};
    const auto parsed = ParseAccountChannels(c.setting.value_or("none"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(DefaultedChannels(options, *parsed, c.type, c.sfDoorsRead), c.channels);
  }
}

TEST(SfDoorsWanted, OnlyWhereSomeChannelWouldWriteIt) {
  const struct {
    const char* name;
    std::optional<std::string> setting;
    bool underSynchronet;
    std::optional<BbsType> type;
    bool wanted;
  } cases[] = {
      {"the SF drop file", "moduser", true, BbsType::sf, true},
      {"sfdoors named", "sfdoors", true, BbsType::door32, true},
      {"unset, a host that reads nothing back", std::nullopt, false, BbsType::door32, true},
      {"unset, a local logon", std::nullopt, false, std::nullopt, true},
      {"unset under Synchronet: a SpitFire program's leftover", std::nullopt, true, BbsType::door32,
       false},
      {"another channel named", "moduser", false, BbsType::gap, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderSettings options{
        .accountChannels = c.setting, .orderKeyPath = {}, .underSynchronet = c.underSynchronet};
    const auto parsed = ParseAccountChannels(c.setting.value_or("none"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(SfDoorsWanted(options, c.type, *parsed), c.wanted);
  }
}

}  // namespace
}  // namespace tallypay
