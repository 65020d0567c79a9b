#include "doorkit/door_config.h"

#include <gtest/gtest.h>

#include <limits>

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
      {"the largest rate", "SF\n/bbs\nB\nS\n2147483647\n", 2147483647},
      {"beyond a 32-bit rate, not its low bits", "SF\n/bbs\nB\nS\n4294986496\n", std::nullopt},
      {"beyond 64 bits", "SF\n/bbs\nB\nS\n18446744073709570816\n", std::nullopt},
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
      {"gap", BbsType::gap},        {"PCB", BbsType::pcb},  {"Sf", BbsType::sf},
      {"rbbs", BbsType::rbbs},      {"wc", BbsType::wc},    {"TriBBS", BbsType::tribbs},
      {"wwiv", BbsType::wwiv},      {"xyz", std::nullopt},  {"", std::nullopt},
      {" GAP", std::nullopt},       {"GAP ", std::nullopt}, {"door32", BbsType::door32},
      {"DOOR32.SYS", std::nullopt},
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
      {"18446744073709551619", std::nullopt},  // 2^64 + 3, not interrupt line 3
      {"-18446744073709551613", std::nullopt},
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
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"0009223372036854775807", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& [line, value] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LeadingWholeNumber(line), value);
  }
}

// A number that does not fit 64 bits is no number: its low bits would be a value nobody wrote
// (2^64 + 3 is 3).
TEST(LeadingWholeNumber, TooLargeForSixtyFourBitsIsAFaultNotItsLowBits) {
  const std::pair<std::string_view, NumberFault> cases[] = {
      {"9223372036854775808", NumberFault::tooLarge},
      {"-9223372036854775809", NumberFault::tooLarge},
      {"18446744073709551619", NumberFault::tooLarge},
      {"99999999999999999999999 minutes", NumberFault::tooLarge},
      {"99999999999999999999999x", NumberFault::notWhole},
      {"12x", NumberFault::notWhole},
  };
  for (const auto& [line, fault] : cases) {
    SCOPED_TRACE(line);
    const Result<std::int64_t, NumberFault> read = ReadLeadingWholeNumber(line);
    ASSERT_FALSE(read) << *read;
    EXPECT_EQ(read.Error(), fault);
    EXPECT_EQ(LeadingWholeNumber(line), std::nullopt);
  }
}

}  // namespace
}  // namespace tallypay

namespace tallypay {
namespace {

TEST(DropPathVariable, OnlyAWholeLineNamingOneVariable) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"$SBBSNODE", "SBBSNODE"},      {"$node_dir2", "node_dir2"},  {"$_X", "_X"},
      {"/sbbs/node1/", std::nullopt}, {"$", std::nullopt},          {"$2NODE", std::nullopt},
      {"$SBBSNODE/", std::nullopt},   {"$SBBSNODE ", std::nullopt}, {" $SBBSNODE", std::nullopt},
      {"${SBBSNODE}", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [line, name] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(DropPathVariable(line), name);
  }
}

}  // namespace
}  // namespace tallypay
