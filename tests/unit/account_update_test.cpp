#include "orders/account_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallypay {
namespace {

// A drop file of count lines "line N"; line 1 is the user number, line 3 runs past 40
// characters and line 26 (files downloaded today) is carried over.
std::vector<std::string> DropLines(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  if (count >= 1) lines[0] = "1234";
  if (count >= 3) lines[2] = "C:\\BBS\\" + std::string(50, 'P') + "\\";
  if (count >= 26) lines[25] = "3";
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
      {"20 lines", 20, "\r\n", "1234"},
      {"empty: no user number", 0, "\r\n", ""},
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
  std::int64_t presentLevel = 0;
};

TEST(RewriteSfDoorsText, WritesLevelAndMinutes) {
  const RewriteCase cases[] = {
      {"leave both unchanged", "0  ", "0   ", 36, {}},
      {"level and minutes", "100", "30  ", 36, {{11, "100"}, {16, "30  "}}},
      {"minutes only", "0  ", "60  ", 36, {{16, "60  "}}},
      {"texts written as they are", "50 ", "5", 34, {{11, "50 "}, {16, "5"}}},
      {"empty fields are not the unchanged values", "", "", 34, {{11, ""}, {16, ""}}},
      {"20 lines padded to 34", "0  ", "0   ", 20, {}},
      {"a level below the present one is not applied", "80 ", "30  ", 34, {{16, "30  "}}, 100},
      {"the present level itself is", "100", "0   ", 34, {{11, "100"}}, 100},
      {"a level that is no number is written as it is", "", "0   ", 34, {{11, ""}}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.itemTable.Item(1) = {"  10.00", "0   ", "0  ", "Other"};
    session.itemTable.Item(2) = {"  25.00", c.minutes, c.securityLevel, "Gold"};
    session.itemTable.count = 2;
    session.selectedItem = 2;
    session.presentLevel = c.presentLevel;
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
    std::int64_t presentLevel;
    const char* text;
  } cases[] = {
      {"100", "30  ", 10, "\r\n100\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\n"},
      {"0  ", "60  ", 10, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\n"},
      {"50 ", "0   ", 10, "\r\n50\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
      {"50 ", "15  ", 90, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n15\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Session session;
    session.itemTable.count = 1;
    session.itemTable.Item(1).securityLevel = c.level;
    session.itemTable.Item(1).minutes = c.minutes;
    session.selectedItem = 1;
    session.presentLevel = c.presentLevel;
    EXPECT_EQ(ModUserText(session), c.text);
  }
}

TEST(AccountCommandVariables, WhatTheProgramIsToldOfThePurchase) {
  const struct {
    const char* name;
    const char* level;
    const char* minutes;
    std::int64_t presentLevel;
    const char* levelVariable;
    const char* minutesVariable;
  } cases[] = {
      {"both bought", "80 ", "90  ", 20, "80", "90"},
      {"both unchanged", "0  ", "0   ", 20, "", ""},
      {"a lower level is no change", "50 ", "0   ", 100, "", ""},
      {"texts that are no whole numbers are no change", " x ", "9 9 ", 0, "", ""},
      {"leading zeros go", "080", "0090", 0, "80", "90"},
  };
  CallerInfo caller;
  caller.userName = "JOHN Q DOE";
  caller.nodeNumber = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.itemTable.count = 2;
    session.itemTable.Item(2) = {"  25.00", c.minutes, c.level, "Gold Membership    "};
    session.selectedItem = 2;
    session.selectedLetter = "B";
    session.userNumber = " 42";
    session.presentLevel = c.presentLevel;
    const EnvironmentVariables expected = {
        {"TALLYPAY_USER_NUMBER", "42"},
        {"TALLYPAY_USER_NAME", "JOHN Q DOE"},
        {"TALLYPAY_NODE", "3"},
        {"TALLYPAY_ITEM", "B"},
        {"TALLYPAY_DESCRIPTION", "Gold Membership"},
        {"TALLYPAY_PRICE", "25.00"},
        {"TALLYPAY_LEVEL", c.levelVariable},
        {"TALLYPAY_MINUTES", c.minutesVariable},
    };
    EXPECT_EQ(AccountCommandVariables(caller, session), expected);
  }
}

TEST(SfDoorsIsTheCallers, LineTwoAgainstTheUserNameOrTheAlias) {
  CallerInfo caller;
  caller.userName = "John Q Doe";
  caller.alias = "JOHNNY";
  const struct {
    const char* line2;
    bool callers;
  } cases[] = {
      {"JOHN Q DOE", true},   {"john q doe   ", true}, {"Johnny", true},
      {" JOHN Q DOE", false}, {"JANE ROE", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line2);
    Session session;
    ParseSfDoors(std::string("7\n") + c.line2 + "\n", session);
    EXPECT_EQ(SfDoorsIsTheCallers(session, caller), c.callers);
  }
}

}  // namespace
}  // namespace tallypay

namespace tallypay {
namespace {

// DOOR.SYS of 52 lines "line N", with the level in line 15 and the minute bank in line 42.
std::string DoorSys52(std::string_view end, std::string_view level = "20",
                      std::string_view bank = "25") {
  std::string bytes;
  for (int n = 1; n <= 52; ++n) {
    bytes += n == 15   ? std::string(level)
             : n == 42 ? std::string(bank)
                       : "line " + std::to_string(n);
    bytes += end;
  }
  return bytes;
}

TEST(RewriteDoorSys, LevelAndBankInTheirLinesEverythingElseByteForByte) {
  const std::string mixed = [] {
    std::string bytes = DoorSys52("\r\n");
    // LF alone on lines 2 and 30, no line end after the last line.
    bytes.replace(bytes.find("line 2\r\n"), 8, "line 2\n");
    bytes.replace(bytes.find("line 30\r\n"), 9, "line 30\n");
    bytes.resize(bytes.size() - 2);
    return bytes;
  }();
  std::string mixedAfter = mixed;
  mixedAfter.replace(mixedAfter.find("\n20\r\n"), 5, "\n80\r\n");
  mixedAfter.replace(mixedAfter.find("\n25\r\n"), 5, "\n115\r\n");
  const struct {
    const char* name;
    std::string before;
    const char* level;
    const char* minutes;
    std::int64_t presentLevel;
    std::string after;
    bool bankMissing;
  } cases[] = {
      {"LF, both bought", DoorSys52("\n"), "80 ", "90  ", 20, DoorSys52("\n", "80", "115"), false},
      {"CR LF, both bought", DoorSys52("\r\n"), "80 ", "90  ", 20, DoorSys52("\r\n", "80", "115"),
       false},
      {"mixed line ends, none after the last line", mixed, "80 ", "90  ", 20, mixedAfter, false},
      {"minutes only", DoorSys52("\n"), "0  ", "90  ", 20, DoorSys52("\n", "20", "115"), false},
      {"a lower level is not applied", DoorSys52("\n"), "10 ", "0   ", 20, DoorSys52("\n"), false},
      {"the bank's trailing text goes, as the host reads only its digits",
       DoorSys52("\n", "20", "7 min"), "0  ", "3   ", 20, DoorSys52("\n", "20", "10"), false},
      // The 31-line type: lines 32 to 52 empty, no bank to add to.
      {"no bank in line 42", DoorSys52("\n", "20", ""), "80 ", "90  ", 20,
       DoorSys52("\n", "80", ""), true},
      {"a file ending before line 42", DoorSys52("\n").substr(0, 200), "0  ", "90  ", 20,
       DoorSys52("\n").substr(0, 200), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.itemTable.count = 1;
    session.itemTable.Item(1) = {"  10.00", c.minutes, c.level, "Level 80 + 90 Minutes"};
    session.selectedItem = 1;
    session.presentLevel = c.presentLevel;
    session.doorSysBytes = c.before;
    const DoorSysRewrite rewrite = RewriteDoorSys(session);
    EXPECT_EQ(rewrite.bytes, c.after);
    EXPECT_EQ(rewrite.bankMissing, c.bankMissing);
  }
}

}  // namespace
}  // namespace tallypay
