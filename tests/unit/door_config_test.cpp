#include "doorkit/door_config.h"

#include <gtest/gtest.h>

namespace tallypay {
namespace {

TEST(ParseDoorConfig, TakesFiveLinesWholeAndIgnoresTheRest) {
  const auto parsed = ParseDoorConfig(
      "gap\r\n/bbs/node1\r\n  The Board  \r\nJo Sysop\r\n19200\r\nsixth\r\n", "door.cfg");
  ASSERT_TRUE(parsed);
  const DoorConfig& config = *parsed;
  EXPECT_EQ(config.bbsTypeCode.View(), "gap");  // compared in capitals later, kept as written
  EXPECT_EQ(config.dropPath.View(), "/bbs/node1");
  EXPECT_EQ(config.bbsName.View(), "  The Board  ");
  EXPECT_EQ(config.sysopName.View(), "Jo Sysop");
  EXPECT_EQ(config.lockedRate, 19200);
}

TEST(ParseDoorConfig, LockedRateLine) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<std::int32_t> rate;  // nothing: the configuration error
  };
  const Case cases[] = {
      {"zero", "SF\n/bbs\nB\nS\n0\n", 0},
      {"leading blanks, rest ignored", "SF\n/bbs\nB\nS\n  38400 baud\n", 38400},
      {"LF only, no final line end", "SF\n/bbs\nB\nS\n2400", 2400},
      {"empty line 5", "SF\n/bbs\nB\nS\n\n", 0},
      {"missing line 5", "SF\n/bbs\nB\nS\n", 0},
      {"empty file", "", 0},
      {"text", "SF\n/bbs\nB\nS\nfast\n", std::nullopt},
      {"digits then text", "SF\n/bbs\nB\nS\n12x\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseDoorConfig(c.bytes, "Door.Cfg");
    if (c.rate) {
      ASSERT_TRUE(parsed) << parsed.Error();
      EXPECT_EQ(parsed->lockedRate, *c.rate);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.Error(), "Error in configuration file 'Door.Cfg'!");
    }
  }
}

TEST(BbsTypeFromCode, MatchesInCapitalsOnly) {
  const std::pair<std::string_view, std::optional<BbsType>> cases[] = {
      {"gap", BbsType::gap},   {"PCB", BbsType::pcb},  {"Sf", BbsType::sf},
      {"rbbs", BbsType::rbbs}, {"wc", BbsType::wc},    {"TriBBS", BbsType::tribbs},
      {"wwiv", BbsType::wwiv}, {"xyz", std::nullopt},  {"", std::nullopt},
      {" GAP", std::nullopt},  {"GAP ", std::nullopt},
  };
  for (const auto& [code, type] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(BbsTypeFromCode(code), type);
  }
}

TEST(ParseIrqParameter, WholeNumberInRange) {
  const std::pair<std::string_view, std::optional<std::int16_t>> cases[] = {
      {"7", 7},
      {" 7", 7},
      {"0", 0},
      {"15", 15},
      {"16", std::nullopt},
      {"-1", std::nullopt},
      {"99999", std::nullopt},
      {"abc", 0},
      {"/L", 0},
      {"/l", 0},
      {"", 0},
  };
  for (const auto& [parameter, irq] : cases) {
    SCOPED_TRACE(parameter);
    EXPECT_EQ(ParseIrqParameter(parameter), irq);
  }
}

TEST(WithSeparator, AppendsSlashOnlyWhenMissing) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/bbs", "/bbs/"}, {"/bbs/", "/bbs/"}, {"", "/"}, {"node1", "node1/"}, {"/", "/"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(WithSeparator(path), expected);
  }
}

TEST(LeadingWholeNumber, HostNumberRule) {
  const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
      {"45", 45},
      {"   45", 45},
      {"45 left", 45},
      {"-3", -3},
      {"+3", 3},
      {"", 0},
      {"   ", 0},
      {"4 5", 4},
      {"45x", std::nullopt},
      {"-", std::nullopt},
      {"x45", std::nullopt},
      {"4.5", std::nullopt},
      {"99999999999999999999999", std::int64_t{200376420520689663}},  // low 64 bits, no trap
  };
  for (const auto& [line, value] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LeadingWholeNumber(line), value);
  }
}

}  // namespace
}  // namespace tallypay
