#include "orders/order_facts.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace tallypay {
namespace {

OrderFacts SampleFacts() {
  return OrderFacts{.orderId = "7KQ2M-9XHTA",
                    .time = "2027-01-02T12:42:53+01:00",
                    .node = "2",
                    .userNumber = "42",
                    .userName = "Jane Caller",
                    .userAlias = "JC",
                    .item = "C",
                    .level = "80",
                    .minutes = "",
                    .method = "P",
                    .amountCents = "2500",
                    .currency = "USD",
                    .reference = ""};
}

TEST(OrderFacts, AreWrittenInTheirOrderAndReadBack) {
  const OrderFacts facts = SampleFacts();
  EXPECT_EQ(OrderFactsText(facts),
            "order_id=7KQ2M-9XHTA\r\ntime=2027-01-02T12:42:53+01:00\r\nnode=2\r\n"
            "user_number=42\r\nuser_name=Jane Caller\r\nuser_alias=JC\r\nitem=C\r\nlevel=80\r\n"
            "minutes=\r\nmethod=P\r\namount_cents=2500\r\ncurrency=USD\r\n");
  const Result<OrderFacts> read = ParseOrderFacts(OrderFactsText(facts));
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(*read, facts);

  OrderFacts online = facts;
  online.method = "O";
  online.reference = "cs_test_a1B2";
  const std::string text = OrderFactsText(online);
  EXPECT_TRUE(text.ends_with("currency=USD\r\nreference=cs_test_a1B2\r\n")) << text;
  EXPECT_EQ(ParseOrderFacts(text).Value(), online);
}

TEST(OrderFacts, EscapeWhatCouldBreakALineOrDriveATerminal) {
  OrderFacts facts = SampleFacts();
  // A drop file's name with a line end, an escape sequence, a backslash and DEL; code page 437
  // letters (0x9b is a cent sign there, CSI on an 8-bit terminal) stay as they are inside the seal.
  static constexpr char kName[] = "Zo\x89 \\n\r\nx\x1b[2J\x7f\x9b";
  facts.userName = std::string(kName, sizeof kName - 1);
  facts.userAlias = "=1+1";
  const std::string text = OrderFactsText(facts);
  EXPECT_NE(text.find("user_name=Zo\x89 \\x5cn\\x0d\\x0ax\\x1b[2J\\x7f\x9b\r\n"), std::string::npos)
      << text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r' || byte == '\n') continue;
    EXPECT_FALSE(byte < 32 || byte == 127) << "raw control byte at " << i;
  }
  EXPECT_EQ(ParseOrderFacts(text).Value(), facts);
  // Either case of hex digits reads.
  EXPECT_EQ(ParseOrderFacts("user_name=a\\x1B\\x1b\r\n").Value().userName, "a\x1b\x1b");
}

TEST(OrderFacts, PassOverNamesTheyDoNotKnowAndRefuseDamage) {
  const Result<OrderFacts> newer =
      ParseOrderFacts("order_id=7KQ2M-9XHTA\r\nloyalty_tier=gold\r\nx-y=\\x41\r\nnode=3\r\n");
  ASSERT_TRUE(newer) << newer.Error();
  EXPECT_EQ(newer->orderId, "7KQ2M-9XHTA");
  EXPECT_EQ(newer->node, "3");
  EXPECT_EQ(newer->userName, "") << "a missing fact is empty";
  EXPECT_TRUE(ParseOrderFacts("").Ok());

  const struct {
    const char* name;
    std::string text;
  } damaged[] = {
      {"no CR LF at the end", "node=1\r\nitem=C"},
      {"LF alone", "node=1\nitem=C\r\n"},
      {"no equals sign", "node\r\n"},
      {"no name", "=1\r\n"},
      {"a raw escape byte", "user_name=a\x1b[2J\r\n"},
      {"a raw CR inside", "user_name=a\rb\r\n"},
      {"a backslash alone", "user_name=C:\\dos\r\n"},
      {"an escape cut short", "user_name=a\\x4\r\n"},
      {"an escape that is no hex", "user_name=a\\xzz\r\n"},
      {"a known name twice", "node=1\r\nnode=2\r\n"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ParseOrderFacts(c.text).Ok());
  }
}

TEST(PriceCents, TakesDollarsAndCentsOnly) {
  const struct {
    const char* price;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {"  25.00", 2500},       {"$25.00", 2500},
      {" 5.00", 500},          {"$ 5.00", 500},
      {"  $5.00", 500},        {"0.99", 99},
      {"25.00  ", 2500},       {"1234.56", 123456},
      {"15", std::nullopt},    {"15.001", std::nullopt},
      {"  $5", std::nullopt},  {"", std::nullopt},
      {"   ", std::nullopt},   {"1.5", std::nullopt},
      {".50", std::nullopt},   {"$$5.00", std::nullopt},
      {"5.00$", std::nullopt}, {"-5.00", std::nullopt},
      {"5,00", std::nullopt},  {"1 5.00", std::nullopt},
      {"5.0 0", std::nullopt}, {"9999999999999.00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.price + "\"");
    EXPECT_EQ(PriceCents(c.price), c.cents);
  }
}

// Numbers from a pseudo-random generator: the form, not the system's randomness (which the
// end-to-end tests use).
class SeededRandom final : public Random {
 public:
  std::uint32_t Uniform(std::uint32_t upper) override {
    return std::uniform_int_distribution<std::uint32_t>(0, upper - 1)(engine_);
  }

 private:
  std::mt19937 engine_{2027};
};

TEST(OrderNumbers, AreTenSymbolsEasyToReadAloud) {
  SeededRandom random;
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string number = NewOrderNumber(random);
    ASSERT_TRUE(IsOrderNumber(number)) << number;
    for (const char confusable : {'0', 'O', '1', 'I', 'L'}) {
      EXPECT_EQ(number.find(confusable), std::string::npos) << number;
    }
    seen.insert(number);
  }
  EXPECT_EQ(seen.size(), 2000u) << "49 random bits do not repeat in a few thousand";

  for (const char* wrong : {"", "7KQ2M9XHTA", "7KQ2M-9XHT", "7KQ2M-9XHTAA", "7kq2m-9xhta",
                            "7KQ2M-9XHT0", "7KQ2M_9XHTA", "7KQ2MM9XHTA", "H-98d8e99d7dd2"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(IsOrderNumber(wrong));
  }
}

}  // namespace
}  // namespace tallypay
