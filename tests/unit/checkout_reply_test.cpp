// A checkout program's replies as the door takes them: only the documented forms, every other
// output the program failing.
#include "orders/checkout_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace tallypay {
namespace {

constexpr std::string_view kLink =
    "https://buy.stripe.com/test_abc?client_reference_id=K7QXM-2PA9F";

TEST(StartReply, TakesTheDocumentedForms) {
  const struct {
    const char* name;
    std::string output;
    CheckoutStart expected;
  } cases[] = {
      {"plain",
       R"({"protocol":1,"url":"https://pay.example/x","ref":"R1"})"
       "\n",
       {"https://pay.example/x", "R1", "", true}},
      {"every member, blanks between",
       " { \"protocol\" : 1 , \"url\" : \"" + std::string(kLink) +
           "\", \"ref\": \"K7QXM-2PA9F.plink_1.tr0k18\", \"expires\": \"2026-12-24T18:00:00Z\", "
           "\"wait\": true }\r\n",
       {std::string(kLink), "K7QXM-2PA9F.plink_1.tr0k18", "2026-12-24T18:00:00Z", true}},
      {"no wait, plain http, no line end",
       R"({"protocol":1,"url":"http://bank.example/pay?ref=A&amount=15.00","ref":"A","wait":false})",
       {"http://bank.example/pay?ref=A&amount=15.00", "A", "", false}},
      {"escapes and members the door does not know",
       R"({"note":{"a":[1,2.5e3,null,"\u00e9"]},"protocol":1,"url":"https:\/\/pay.example\/\u0078","ref":"\u0052"})",
       {"https://pay.example/x", "R", "", true}},
      {"a reference of 64 bytes",
       R"({"protocol":1,"url":"https://p.example/","ref":")" + std::string(64, 'r') + "\"}\n",
       {"https://p.example/", std::string(64, 'r'), "", true}},
      {"a link of 512 bytes",
       R"({"protocol":1,"url":"https://p.example/)" + std::string(512 - 18, 'x') +
           R"(","ref":"R"})",
       {"https://p.example/" + std::string(512 - 18, 'x'), "R", "", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CheckoutStart> start = ReadStartReply(c.output);
    ASSERT_TRUE(start) << start.Error();
    EXPECT_EQ(*start, c.expected);
  }
}

TEST(StartReply, RefusesEverythingElseSayingWhy){const struct {const char * name;
std::string output;
std::string why;
} cases[] = {
      {"nothing", "", "printed no JSON object"},
      {"text", "Payment link: https://pay.example/x\n", "printed no JSON object"},
      {"an unfinished object", R"({"protocol":1,"url":"https://p.example/")", "broken JSON"},
      {"a trailing comma", R"({"protocol":1,"url":"https://p.example/","ref":"R",})",
       "broken JSON"},
      {"a raw line end in a string", "{\"protocol\":1,\"url\":\"https://p.example/\n\",\"ref\":\"R\"}",
       "broken JSON"},
      {"a lone surrogate", R"({"protocol":1,"url":"https://p.example/\ud800","ref":"R"})",
       "broken JSON"},
      {"nested too deep",
       R"({"protocol":1,"url":"https://p.example/","ref":"R","x":)" + std::string(40, '[') +
           std::string(40, ']') + "}",
       "broken JSON"},
      {"two lines", R"({"protocol":1,"url":"https://p.example/","ref":"R"})"
                    "\n{}\n",
       "more than one JSON line"},
      {"a member twice", R"({"protocol":1,"url":"https://p.example/","url":"https://e.example/","ref":"R"})",
       "names a member twice"},
      {"no protocol", R"({"url":"https://p.example/","ref":"R"})", "names no protocol"},
      {"protocol 2", R"({"protocol":2,"url":"https://p.example/","ref":"R"})",
       "another protocol"},
      {"protocol as text", R"({"protocol":"1","url":"https://p.example/","ref":"R"})",
       "another protocol"},
      {"no url", R"({"protocol":1,"ref":"R"})", "gives no url"},
      {"another scheme", R"({"protocol":1,"url":"javascript:void","ref":"R"})",
       "no https:// or http:// link"},
      {"a link with a blank", R"({"protocol":1,"url":"https://p.example/a b","ref":"R"})",
       "no https:// or http:// link"},
      {"a link with an escape byte", R"({"protocol":1,"url":"https://p.example/\u001b[2J","ref":"R"})",
       "no https:// or http:// link"},
      {"a link beyond ASCII", R"({"protocol":1,"url":"https://p.example/\u00e9","ref":"R"})",
       "no https:// or http:// link"},
      {"a link of 513 bytes",
       R"({"protocol":1,"url":"https://p.example/)" + std::string(513 - 18, 'x') +
           R"(","ref":"R"})",
       "no https:// or http:// link"},
      {"a scheme alone", R"({"protocol":1,"url":"https://","ref":"R"})",
       "no https:// or http:// link"},
      {"no ref", R"({"protocol":1,"url":"https://p.example/"})", "gives no ref"},
      {"a numeric ref", R"({"protocol":1,"url":"https://p.example/","ref":12})", "gives no ref"},
      {"an empty ref", R"({"protocol":1,"url":"https://p.example/","ref":""})",
       "not 1 to 64 printable"},
      {"a ref with a blank", R"({"protocol":1,"url":"https://p.example/","ref":"R 1"})",
       "not 1 to 64 printable"},
      {"a ref of 65 bytes",
       R"({"protocol":1,"url":"https://p.example/","ref":")" + std::string(65, 'r') + "\"}",
       "not 1 to 64 printable"},
      {"an expires that is a number",
       R"({"protocol":1,"url":"https://p.example/","ref":"R","expires":1767225600})",
       "expires that is no time"},
      {"a wait that is text", R"({"protocol":1,"url":"https://p.example/","ref":"R","wait":"no"})",
       "wait that is not true or false"},
};
for (const auto& c : cases) {
  SCOPED_TRACE(c.name);
  const Result<CheckoutStart> start = ReadStartReply(c.output);
  ASSERT_FALSE(start) << start->url;
  EXPECT_NE(start.Error().find(c.why), std::string::npos) << start.Error();
}
}

TEST(StateReply, OneOfFourWordsAndALineEnd) {
  const struct {
    std::string output;
    std::optional<PaymentState> state;
  } cases[] = {
      {"paid\n", PaymentState::paid},
      {"open\n", PaymentState::open},
      {"expired\r\n", PaymentState::expired},
      {"canceled", PaymentState::canceled},
      {"", std::nullopt},
      {"PAID\n", std::nullopt},
      {"paid \n", std::nullopt},
      {"cancelled\n", std::nullopt},
      {"paid\nopen\n", std::nullopt},
      {"\npaid\n", std::nullopt},
      {"paid\n\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const Result<PaymentState> state = ReadStateReply(c.output);
    ASSERT_EQ(state.Ok(), c.state.has_value());
    if (c.state) {
      EXPECT_EQ(*state, *c.state);
    }
  }
}

}  // namespace
}  // namespace tallypay
