// tallypay --make-screens on a door directory in memory: what it writes, keeps and replaces, where
// the merchant's details and the account setting come from, and each way it refuses; and the
// reading of MERCHANT.TXT.
#include "check/make_screens.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "app/charge_config.h"
#include "app/door_settings.h"
#include "check/merchant_file.h"
#include "check/screen_set.h"
#include "support/door_fixture.h"
#include "support/fake_files.h"

namespace tallypay {
namespace {

using testing::FakeFiles;

struct Made {
  int code;
  std::string out;
  std::string err;
};

class MakeScreensTest : public ::testing::Test {
 public:
  MakeScreensTest() {
    files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
  }
  Made Make(std::vector<std::string> arguments, std::filesystem::path workDir = "/door") {
    std::ostringstream out;
    std::ostringstream err;
    const int code = MakeScreens(
        {files, workDir, std::move(arguments), ReadDoorSettings(environment).orders}, out, err);
    return {code, out.str(), err.str()};
  }
  // The screens MakeScreenSet makes for the sample items and this merchant.
  std::vector<ScreenFile> Expected(const Merchant& merchant, UpgradeReach reach) {
    const ItemTable items =
        ParseChargeConfig(testing::ChargeConfigText(testing::SampleItems())).itemTable;
    return MakeScreenSet({items, merchant, reach});
  }

  FakeFiles files;
  std::map<std::string, std::string> environment;
};

TEST_F(MakeScreensTest, WritesEveryScreenAndListsIt) {
  const Made made = Make({"--name", "Harbor Lights", "--phone", "(555) 010-0000"});
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  Merchant merchant;
  merchant.name = "Harbor Lights";
  merchant.phone = "(555) 010-0000";
  const std::vector<ScreenFile> expected = Expected(merchant, UpgradeReach::unknown);
  ASSERT_EQ(expected.size(), 3u * (2 + 5 + 1 + 3 + 5));
  for (const ScreenFile& screen : expected) {
    SCOPED_TRACE(screen.name);
    EXPECT_EQ(files.Read("/door/" + screen.name), screen.bytes);
    EXPECT_EQ(files.Mode("/door/" + screen.name), 0644u) << "callers' screens are no secret";
    EXPECT_NE(made.out.find("wrote    ./" + screen.name + "\n"), std::string::npos);
  }
  EXPECT_NE(made.out.find("48 screen files written, 0 kept, for Harbor Lights\n"),
            std::string::npos)
      << made.out;
  // Nothing said of the account: the screens promise no upgrade, and the sysop is told.
  EXPECT_NE(made.out.find("note: the thank-you screens promise no account upgrade"),
            std::string::npos);
}

TEST_F(MakeScreensTest, KeepsWhatIsThereUnlessForced) {
  files.Write("/door/main.ans", "THE SYSOP'S OWN MENU\r\n");
  const Made kept = Make({"--name", "Harbor Lights"});
  EXPECT_EQ(kept.code, 0);
  EXPECT_EQ(files.Read("/door/main.ans"), "THE SYSOP'S OWN MENU\r\n");
  EXPECT_FALSE(files.Has("/door/MAIN.ANS"));
  EXPECT_NE(kept.out.find("kept     ./main.ans (it is there already; --force replaces it)\n"),
            std::string::npos)
      << kept.out;
  EXPECT_NE(kept.out.find("47 screen files written, 1 kept"), std::string::npos);

  // A second run keeps every one; --force replaces every one, under the name it has.
  const std::string card = files.Read("/door/CARDNOTE.ANS");
  EXPECT_NE(Make({"--name", "Other Name"}).out.find("0 screen files written, 48 kept"),
            std::string::npos);
  EXPECT_EQ(files.Read("/door/CARDNOTE.ANS"), card);
  const Made forced = Make({"--force", "--name", "Other Name"});
  EXPECT_EQ(forced.code, 0);
  EXPECT_NE(forced.out.find("replaced ./main.ans\n"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("48 screen files written, 0 kept"), std::string::npos);
  EXPECT_NE(files.Read("/door/main.ans").find("O T H E R   N A M E"), std::string::npos);
  EXPECT_NE(files.Read("/door/CARDNOTE.ANS").find("Other Name"), std::string::npos);
}

TEST_F(MakeScreensTest, TheMerchantFileOptionsOverItAndTheAccountSetting) {
  files.Write("/door/Merchant.txt",
              "# who charges the callers\n"
              "Name: Lantern Point BBS\n"
              "statement:  LANTERN PT BBS  \r\n"
              "address: 12 Harbour Road\n"
              "account: none\n");
  environment["TALLYPAY_ACCOUNT"] = "sfdoors";
  const Made made = Make({"--address=1 Quay Street, Lantern Point"});
  EXPECT_EQ(made.code, 0) << made.err;
  const Merchant merchant{"Lantern Point BBS", "1 Quay Street, Lantern Point", "", "LANTERN PT BBS",
                          "none"};
  // account: none in the file wins over the environment's setting.
  for (const ScreenFile& screen : Expected(merchant, UpgradeReach::byHand)) {
    EXPECT_EQ(files.Read("/door/" + screen.name), screen.bytes) << screen.name;
  }
  EXPECT_EQ(made.out.find("note: the thank-you"), std::string::npos);
}

TEST_F(MakeScreensTest, WhatTheThankYouScreensPromiseFollowsTheAccountSetting) {
  struct Case {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    UpgradeReach reach;
  };
  const Case cases[] = {
      {{}, {}, UpgradeReach::unknown},
      {{}, {{"TALLYPAY_ACCOUNT", "doorsys"}}, UpgradeReach::byDoor},
      {{}, {{"TALLYPAY_ACCOUNT", "none"}}, UpgradeReach::byHand},
      {{}, {{"TALLYPAY_MODUSER", "1"}}, UpgradeReach::byDoor},
      {{"--account", "none"}, {{"TALLYPAY_ACCOUNT", "sfdoors"}}, UpgradeReach::byHand},
      {{"--account", "command:/bbs/upgrade"}, {}, UpgradeReach::byDoor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.environment));
    FakeFiles fresh;
    files = std::move(fresh);
    files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
    environment = c.environment;
    std::vector<std::string> arguments = {"--name", "Harbor Lights"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ASSERT_EQ(Make(arguments).code, 0);
    Merchant merchant;
    merchant.name = "Harbor Lights";
    for (const ScreenFile& screen : Expected(merchant, c.reach)) {
      if (!screen.name.starts_with("THANKS_")) continue;
      EXPECT_EQ(files.Read("/door/" + screen.name), screen.bytes) << screen.name;
    }
  }
}

TEST_F(MakeScreensTest, ADirectoryOfItsOwn) {
  files.Write("/bbs/doors/shop/TALLYPAY.DAT",
              testing::ChargeConfigText({{"  10.00", "30", "20", "X"}}));
  const Made made = Make({"doors/shop", "--name", "Harbor Lights"}, "/bbs");
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(files.Has("/bbs/doors/shop/THANKS_A.RIP"));
  EXPECT_FALSE(files.Has("/bbs/doors/shop/THANKS_B.RIP"));
  EXPECT_NE(made.out.find("wrote    doors/shop/MAIN.ANS\n"), std::string::npos) << made.out;
  EXPECT_FALSE(files.Has("/door/MAIN.ANS"));
}

TEST_F(MakeScreensTest, EachRefusalSaysWhyAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(MakeScreensTest&)> arrange;
    std::vector<std::string> arguments;
    int code;
    const char* said;  // a part of stderr
  };
  const Case cases[] = {
      {"an unknown option", {}, {"--nmae", "X"}, 2, "unknown option '--nmae'"},
      {"an option without its value", {}, {"--name"}, 2, "--name needs a value"},
      {"two directories", {}, {"a", "b", "--name", "X"}, 2, "one directory at most, not also 'b'"},
      {"no merchant's name", {}, {}, 1, "the merchant's name is needed"},
      {"a name with a control byte",
       {},
       {"--name", "Evil\x1b[2J"},
       1,
       "--name: holds a control character"},
      {"a name past a screen line",
       {},
       {"--name", std::string(61, 'n')},
       1,
       "--name: longer than 60 characters"},
      {"a character code page 437 lacks",
       {},
       {"--name", "Euro \xe2\x82\xac Shop"},
       1,
       "is not in code page 437"},
      {"an account setting of no known channel",
       {},
       {"--name", "X", "--account", "modusr"},
       1,
       "--account: "},
      {"an account setting from the environment",
       [](auto& t) { t.environment["TALLYPAY_ACCOUNT"] = "sfdors"; },
       {"--name", "X"},
       1,
       "TALLYPAY_ACCOUNT: "},
      {"no TALLYPAY.DAT",
       [](auto& t) { t.files.Remove("/door/TALLYPAY.DAT"); },
       {"--name", "X"},
       1,
       "./TALLYPAY.DAT: cannot open"},
      {"a TALLYPAY.DAT without items",
       [](auto& t) { t.files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText({})); },
       {"--name", "X"},
       1,
       "./TALLYPAY.DAT: offers no item"},
      {"a MERCHANT.TXT that does not read",
       [](auto& t) { t.files.Write("/door/MERCHANT.TXT", "name: X\nphone (555) 010\n"); },
       {},
       1,
       "./MERCHANT.TXT: line 2: no 'setting: value'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files = FakeFiles();
    files.Write("/door/TALLYPAY.DAT", testing::ChargeConfigText(testing::SampleItems()));
    environment.clear();
    if (c.arrange) c.arrange(*this);
    files.journal.clear();
    const Made made = Make(c.arguments);
    EXPECT_EQ(made.code, c.code);
    EXPECT_NE(made.err.find(c.said), std::string::npos) << made.err;
    EXPECT_TRUE(files.journal.empty()) << files.journal.front();
    EXPECT_EQ(made.out, "");
  }
}

TEST_F(MakeScreensTest, AFileThatCannotBeWrittenStopsIt) {
  files.FailOn(FakeFiles::Operation::create, "/door/TRANS.ANS", ENOSPC);
  const Made made = Make({"--name", "X"});
  EXPECT_EQ(made.code, 1);
  EXPECT_NE(made.err.find("cannot write ./TRANS.ANS: "), std::string::npos) << made.err;
  EXPECT_TRUE(files.Has("/door/MAIN.ANS"));
  EXPECT_FALSE(files.Has("/door/TRANS.ASC"));
}

TEST(MerchantFile, Settings) {
  struct Case {
    const char* name;
    std::string bytes;
    Merchant merchant;
  };
  const Case cases[] = {
      {"every setting, CR LF, names in any case, blanks trimmed",
       "NAME:  Lantern Point BBS \r\nAddress:12 Harbour Road\r\nphone: (207) 555-0100\r\n"
       "Statement: LANTERN PT\r\naccount: sfdoors,moduser\r\n",
       {"Lantern Point BBS", "12 Harbour Road", "(207) 555-0100", "LANTERN PT", "sfdoors,moduser"}},
      {"comments and blank lines, a colon in the value, no line end at the end",
       "# MERCHANT.TXT\n\n   \nname: Shop: The Best\n  # indented comment\nphone: 555",
       {"Shop: The Best", "", "555", "", std::nullopt}},
      {"UTF-8 turned into code page 437",
       "name: Caf\xc3\xa9 M\xc3\xbcller\n",
       {"Caf\x82 M\x81ller", "", "", "", std::nullopt}},
      {"code page 437 kept as it is", "name: Caf\x82\n", {"Caf\x82", "", "", "", std::nullopt}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Merchant> read = ParseMerchantFile(c.bytes);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read->name, c.merchant.name);
    EXPECT_EQ(read->address, c.merchant.address);
    EXPECT_EQ(read->phone, c.merchant.phone);
    EXPECT_EQ(read->statementName, c.merchant.statementName);
    EXPECT_EQ(read->account, c.merchant.account);
  }
}

TEST(MerchantFile, EachFaultNamesItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"name: X\nphone 555\n", "line 2: no 'setting: value'"},
      {"name: X\n# ok\nfax: 555\n", "line 3: 'fax' is no setting"},
      {"name: X\nNAME: Y\n", "line 2: a second name setting"},
      {"account: none\naccount: sfdoors\n", "line 2: a second account setting"},
      {"address: a\tb\n", "line 1: address: holds a control character"},
      {"name: " + std::string(61, 'n') + "\n", "line 1: name: longer than 60 characters"},
      {"statement: \xe2\x82\xac\n", "line 1: statement: '\xe2\x82\xac' is not in code page 437"},
      {"\x1b[2J: x\n", "line 1: '\\x1b[2J' is no setting"},
  };
  for (const auto& [bytes, error] : cases) {
    SCOPED_TRACE(bytes);
    const Result<Merchant> read = ParseMerchantFile(bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error().substr(0, error.size()), error) << read.Error();
  }
}

}  // namespace
}  // namespace tallypay
