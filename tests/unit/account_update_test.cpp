#include "orders/account_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallypay {
namespace {

// A drop file of count lines "line N"; line 3 runs past 40 characters and line 26 is the user
// number.
std::vector<std::string> DropLines(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  if (count >= 3) lines[2] = "C:\\BBS\\" + std::string(50, 'P') + "\\";
  if (count >= 26) lines[25] = "1234";
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string text;
  for (const auto& line : lines) text += line + std::string(lineEnd);
  return text;
}

TEST(ParseSfDoors, KeepsEveryLineWhole) {
  const struct {
    const char* name;
    std::size_t count;
    std::string_view lineEnd;
    std::string_view userNumber;
  } cases[] = {
      {"CR LF, 36 lines", 36, "\r\n", "1234"},
      {"LF only", 34, "\n", "1234"},
      {"20 lines: no user number", 20, "\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.userNumber = "stale";
    ParseSfDoors(Joined(DropLines(c.count), c.lineEnd), session);
    EXPECT_EQ(session.sfDoorsLines, DropLines(c.count));
    EXPECT_EQ(session.userNumber.View(), c.userNumber);
  }
}

struct RewriteCase {
  const char* name;
  std::string_view securityLevel;
  std::string_view minutes;
  std::size_t fileLines;
  std::vector<std::pair<std::size_t, std::string>> changed;  // line number, new text
};

TEST(RewriteSfDoorsText, WritesLevelAndMinutes) {
  const RewriteCase cases[] = {
      {"leave both unchanged", "0  ", "0   ", 36, {}},
      {"level and minutes", "100", "30  ", 36, {{11, "100"}, {16, "30  "}}},
      {"minutes only", "0  ", "60  ", 36, {{16, "60  "}}},
      {"texts written as they are", "50 ", "5", 34, {{11, "50 "}, {16, "5"}}},
      {"empty fields are not the unchanged values", "", "", 34, {{11, ""}, {16, ""}}},
      {"20 lines padded to 34", "0  ", "0   ", 20, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.itemTable.Item(1) = {"  10.00", "0   ", "0  ", "Other"};
    session.itemTable.Item(2) = {"  25.00", c.minutes, c.securityLevel, "Gold"};
    session.itemTable.count = 2;
    session.selectedItem = 2;
    ParseSfDoors(Joined(DropLines(c.fileLines), "\n"), session);

    std::vector<std::string> expected = DropLines(c.fileLines);
    if (expected.size() < 34) expected.resize(34);
    for (const auto& [number, text] : c.changed) expected[number - 1] = text;
    EXPECT_EQ(RewriteSfDoorsText(session), Joined(expected, "\r\n"));
  }
}

}  // namespace
}  // namespace tallypay

namespace tallypay {
namespace {

TEST(ModUserText, LevelOnLineTwoMinutesOnLineNineUnchangedLeftOut) {
  const struct {
    const char* level;
    const char* minutes;
    const char* text;
  } cases[] = {
      {"100", "30  ", "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\n"},
      {"0  ", "60  ", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n"},
      {"50 ", "0   ", "\r\n50\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Session session;
    session.itemTable.count = 1;
    session.itemTable.Item(1).securityLevel = c.level;
    session.itemTable.Item(1).minutes = c.minutes;
    session.selectedItem = 1;
    EXPECT_EQ(ModUserText(session), c.text);
  }
}

}  // namespace
}  // namespace tallypay
