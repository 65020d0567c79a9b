#include "doorkit/host_text.h"

#include <gtest/gtest.h>

namespace tallypay {
namespace {

struct SplitCase {
  const char* name;
  std::string_view bytes;
  std::vector<std::string> lines;
};

TEST(SplitHostLines, LineEndsOfEveryHost) {
  const SplitCase cases[] = {
      {"crlf", "GR\r\nY\r\n", {"GR", "Y"}},
      {"lf", "GR\nY\n", {"GR", "Y"}},
      {"mixed", "A\r\nB\nC\r\n", {"A", "B", "C"}},
      {"no final line end", "A\nB", {"A", "B"}},
      {"empty lines kept", "A\n\n\nB\n", {"A", "", "", "B"}},
      {"lone CR stays in the line", "A\rB\n", {"A\rB"}},
      {"ctrl-z ends the text",
       "A\r\n\x1a"
       "B\r\n",
       {"A"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitHostLines(c.bytes), c.lines);
  }
}

}  // namespace
}  // namespace tallypay
