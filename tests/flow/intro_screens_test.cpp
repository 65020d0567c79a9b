// The title screens: which one a configuration and emulation give, what each clears and draws,
// and that any key goes on.
#include "app/intro_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/door_fixture.h"
#include "text/cp437.h"

namespace tallypay::testing {
namespace {

// Code-page-437 bytes of a screen text, as a string to build expected rows with.
std::string Bytes(std::string_view text) {
  return std::string(text);
}

struct IntroRun {
  DoorRun run;
  std::string bytes;  // what the caller received from the intro
  bool returned = false;
};

IntroRun ShowIntroFor(std::string_view option, std::string_view emulation, std::string_view keys) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  if (!keys.empty()) fixture.Caller(keys);
  Session session;
  session.chargeConfig.introOption = option;
  session.emulation = emulation;
  IntroRun result;
  std::size_t before = 0;
  result.run = fixture.RunKit([&](Door& door) {
    door.Serial().Flush();
    before = fixture.link.output.size();
    ShowIntro(door, session);
    door.Serial().Flush();
    result.bytes = fixture.link.output.substr(before);
    result.returned = true;
  });
  if (!result.returned) result.bytes = result.run.callerBytesAtEnd.substr(before);
  return result;
}

std::size_t Count(std::string_view bytes, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(piece); at != std::string_view::npos;
       at = bytes.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ShowIntro, WhichScreenAndHowItEnds) {
  struct Case {
    const char* option;
    const char* emulation;
    const char* keys;
    const char* opening;  // the intro's first bytes; empty when none is shown
    std::size_t clears;
  };
  const Case cases[] = {
      {"BYPASS", "ANS", "", "", 0},
      {"BYPASS", "RIP", "", "", 0},
      {"bypass", "ANS", "x", "\x1b[2J\x1b[H\x1b[2J\x1b[H", 2},
      {"BYPASS ", "ASC", "\x1b", "\x1b[0;37;40m\r\n", 0},
      {"", "RIP", "x", "!*|1K", 0},
      {"", "RIP", "C", "!*|1K", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.option << "/" << c.emulation);
    const IntroRun intro = ShowIntroFor(c.option, c.emulation, c.keys);
    EXPECT_TRUE(intro.returned);  // one key, or none at all, goes on
    EXPECT_EQ(intro.bytes.substr(0, std::string_view(c.opening).size()), c.opening);
    if (*c.opening == '\0') {
      EXPECT_EQ(intro.bytes, "");
    }
    EXPECT_EQ(Count(intro.bytes, "\x1b[2J\x1b[H"), c.clears);
  }
}

TEST(ShowIntro, RipScript) {
  const IntroRun intro = ShowIntroFor("", "RIP", "x");
  const std::string_view button =
      "!|1U508WCT9D1V00<>Click On Me To Continue<>C|Y04000500|c0C|@640ATallypay";
  EXPECT_NE(intro.bytes.find(button), std::string::npos);
  EXPECT_NE(intro.bytes.find("|#|#|#|Y00000100|c00"), std::string::npos);
  EXPECT_EQ(Count(intro.bytes, "|#|#|#"), 2u);
}

TEST(ShowIntro, BlockLettersByEmulation) {
  struct Case {
    const char* emulation;
    int firstRow;
    std::size_t blanks;
    std::array<int, 3> colors;
  };
  const Case cases[] = {
      {"ANS", 3, 5, {1, 14, 12}},
      {"ASC", 2, 6, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emulation);
    const IntroRun intro = ShowIntroFor("", c.emulation, "");
    // The screen the caller waits on for the key: rows 1-23 hold the intro's last lines.
    const CellBuffer& cells = intro.run.screenAtEnd;
    std::string screen = ScreenText(cells);
    const std::size_t top = screen.find(Bytes("╔═╦═╗"_cp437));
    ASSERT_NE(top, std::string::npos) << screen;
    const int row = 1 + static_cast<int>(std::count(screen.begin(), screen.begin() + top, '\n'));
    for (int i = 0; i < 3; ++i) {
      const std::string text = cells.RowText(row + i);
      EXPECT_EQ(text.substr(0, c.blanks), std::string(c.blanks, ' '));
      EXPECT_EQ(cells.At(static_cast<int>(c.blanks) + 1 + (i == 0 ? 0 : 2), row + i).attribute,
                c.colors[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(cells.At(static_cast<int>(c.blanks) + 1, row).character, 201);  // ╔
  }
}

}  // namespace
}  // namespace tallypay::testing
