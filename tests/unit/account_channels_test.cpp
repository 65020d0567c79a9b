/*
 * Checks how a channel setting becomes the list of account channels a run uses.
 * ParseAccountSetting turns the text and the moduser switch into an AccountSetting, and
 * ChannelsOfRun then combines that with whether SFDOORS.DAT was there. The listed flag links the
 * two: when set, the channels stand as written, and when clear, sfdoors may be put in front of
 * them. The last test covers the file names and labels of single channels.
 */
#include "orders/account_channels.h"

#include <gtest/gtest.h>

namespace tallypay {
namespace {

using Kind = AccountChannelKind;

TEST(ParseAccountSetting, ListsOfChannels) {
  // Channel names match in any case and lose the blanks around them, while a command path keeps
  // its case and its inner blanks. Order is kept, and a moduser asked for by the switch goes to
  // the end, as in command:/x followed by moduser.
  const struct {
    const char* setting;
    bool modUser;
    bool listed;
    std::vector<AccountChannel> channels;
  } cases[] = {
      {"", false, false, {}},
      {"", true, false, {{Kind::moduser, ""}}},
      {"none", false, true, {}},
      {"NONE", false, true, {}},
      {"sfdoors", false, true, {{Kind::sfdoors, ""}}},
      {"SfDoors,MODUSER", false, true, {{Kind::sfdoors, ""}, {Kind::moduser, ""}}},
      {" moduser , command:/srv/bbs/up grade ",
       false,
       true,
       {{Kind::moduser, ""}, {Kind::command, "/srv/bbs/up grade"}}},
      {"Command:bin/Upgrade", false, true, {{Kind::command, "bin/Upgrade"}}},
      // TALLYPAY_MODUSER=1 is another way to list moduser: once.
      {"command:/x", true, true, {{Kind::command, "/x"}, {Kind::moduser, ""}}},
      {"moduser", true, true, {{Kind::moduser, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.setting << "' modUser=" << c.modUser);
    const Result<AccountSetting> parsed = ParseAccountSetting(c.setting, c.modUser);
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_EQ(parsed->listed, c.listed);
    EXPECT_EQ(parsed->channels, c.channels);
  }
}

TEST(ParseAccountSetting, WhatNamesNoChannelIsRefusedByName) {
  const struct {
    const char* setting;
    bool modUser;
    // The whole message is compared, so a change of wording fails here. An empty entry counts as
    // an unknown name, which is why a trailing comma is refused with '' quoted.
    const char* message;
  } cases[] = {
      {"modusr", false, "ERROR: Unknown TALLYPAY_ACCOUNT channel 'modusr'!"},
      {"moduser,", false, "ERROR: Unknown TALLYPAY_ACCOUNT channel ''!"},
      {"command:", false, "ERROR: TALLYPAY_ACCOUNT command: names no program!"},
      {"none,moduser", false, "ERROR: TALLYPAY_ACCOUNT lists none with other channels!"},
      {"none", true, "ERROR: TALLYPAY_ACCOUNT is none, but TALLYPAY_MODUSER=1 asks for moduser!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const Result<AccountSetting> parsed = ParseAccountSetting(c.setting, c.modUser);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Error(), c.message);
  }
}

TEST(ChannelsOfRun, UnsetTheDropFileDecides) {
  const AccountSetting unset{};
  // Not listed, yet holding moduser: this is what the switch alone gives, so sfdoors still comes
  // first when the drop file was there.
  const AccountSetting modUserOnly{false, {{Kind::moduser, ""}}};
  const AccountSetting listed{true, {{Kind::command, "/x"}}};
  EXPECT_EQ(ChannelsOfRun(unset, true), (std::vector<AccountChannel>{{Kind::sfdoors, ""}}));
  EXPECT_EQ(ChannelsOfRun(unset, false), std::vector<AccountChannel>{});
  EXPECT_EQ(ChannelsOfRun(modUserOnly, true),
            (std::vector<AccountChannel>{{Kind::sfdoors, ""}, {Kind::moduser, ""}}));
  EXPECT_EQ(ChannelsOfRun(modUserOnly, false), (std::vector<AccountChannel>{{Kind::moduser, ""}}));
  // Listed, the list stands whether or not SFDOORS.DAT was there.
  EXPECT_EQ(ChannelsOfRun(listed, true), listed.channels);
  EXPECT_TRUE(SfDoorsListed(AccountSetting{true, {{Kind::sfdoors, ""}}}));
  EXPECT_FALSE(SfDoorsListed(listed));
}

TEST(AccountChannels, FilesEachWritesAndTheirNames) {
  EXPECT_EQ(FilesWritten({Kind::sfdoors, ""}), std::vector<std::string_view>{"SFDOORS.DAT"});
  EXPECT_EQ(FilesWritten({Kind::moduser, ""}), std::vector<std::string_view>{"MODUSER.DAT"});
  EXPECT_TRUE(FilesWritten({Kind::command, "/x"}).empty());
  EXPECT_EQ(ChannelName({Kind::command, "/srv/up"}), "command:/srv/up");
  EXPECT_EQ(ChannelName({Kind::moduser, ""}), "moduser");
}

}  // namespace
}  // namespace tallypay
