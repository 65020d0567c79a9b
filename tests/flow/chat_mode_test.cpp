// Sysop chat: the split screen with its two halves, word wrap and scrolling, the keys that end
// it or are ignored in it, and the line chat for terminals without ANSI.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "text/text.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kAnsiCaller{.baudRate = 9600, .comPort = 1, .ansi = true};
const SfDoorsFields kPlainCaller{.baudRate = 9600, .comPort = 1, .ansi = false};
// The ANSI probe of a plain caller takes up to 3 s and its answer is drained for 1 s more; the
// first typing comes after that.
constexpr double kAfterProbe = 5;

std::string Times(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// What the sysop saw, and what the caller had been sent, when the last scripted event came.
struct Seen {
  CellBuffer cells;
  int column = 0;
  int row = 0;
  std::string callerBytes;
};

void WatchUntilLastEvent(DoorFixture& fixture, Seen& seen) {
  fixture.waiter.onWait = [&fixture, &seen](int) {
    if (fixture.waiter.script.empty()) return;
    seen = {fixture.console.presented, fixture.console.cursorColumn, fixture.console.cursorRow,
            fixture.link.output};
  };
}

struct Step {
  bool sysop;
  std::string bytes;
  double afterSeconds = 0;
};

struct RowShown {
  int row;
  std::string text;
  std::uint8_t attribute;  // of every character but blanks
};

struct SplitCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<RowShown> rows;  // the other rows of the halves are empty
  int column;
  int row;
  std::string sentLast = {};  // when given: the caller's last bytes
  // The caller's own ESC, echoed, opens a sequence on its terminal (an xterm swallows ESC k)
  // where the local screen shows the ESC glyph.
  bool echoesEscape = false;
};

std::string Lines(char side, int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) {
    text += std::string(1, side) + std::to_string(n) + (n < last ? "\r" : "");
  }
  return text;
}

TEST(SplitScreenChat, TypingOnBothHalves) {
  const std::string f10{'\0', static_cast<char>(scan::kF10)};
  const std::vector<SplitCase> cases = {
      {"the sysop types at row 1 in colour 15", {{true, "hi"}}, {{1, "hi", 15}}, 3, 1},
      {"the caller's first byte shows at row 12 column 1 in colour 11",
       {{false, "q"}},
       {{12, "q", 11}},
       2,
       12},
      {"80 characters without a space: an empty line, then the last one starts the next row",
       {{true, Times('A', 79) + "B"}},
       {{1, Times('A', 79), 15}, {2, "B", 15}},
       2,
       2,
       "A" + BuildSgr(7) + "\r\n" + BuildSgr(15) + "\x1b[2;1H" + "B"},
      {"a word ending at column 79 moves down with the next letter, erased with its space",
       {{true, Times('x', 70) + " abcdefghZ"}},
       {{1, Times('x', 70), 15}, {2, "abcdefghZ", 15}},
       10,
       2,
       " abcdefgh" + Repeat("\b \b", 9) + "\x1b[2;1H" + "abcdefghZ"},
      {"a space after a full row starts the next row and moves no word",
       {{true, Times('x', 70) + " abcdefgh y"}},
       {{1, Times('x', 70) + " abcdefgh", 15}, {2, "y", 15}},
       2,
       2},
      {"a space at column 79 ends the row and is not written",
       {{true, Times('x', 78) + "  y"}},
       {{1, Times('x', 78), 15}, {2, " y", 15}},
       3,
       2},
      {"backspace erases, and does nothing in column 1",
       {{true, "ab\bc\b\b\bd"}},
       {{1, "d", 15}},
       2,
       1},
      {"each half keeps its own cursor",
       {{true, "ab"}, {false, "cd"}, {true, "e"}, {false, "f"}},
       {{1, "abe", 15}, {12, "cdf", 11}},
       4,
       12},
      {"the caller's eleventh line scrolls the caller half",
       {{false, Lines('L', 1, 11)}},
       {{12, "L7", 11}, {13, "L8", 11}, {14, "L9", 11}, {15, "L10", 11}, {16, "L11", 11}},
       4,
       16},
      {"the sysop's eleventh line scrolls the sysop half",
       {{true, Lines('S', 1, 11)}},
       {{1, "S7", 15}, {2, "S8", 15}, {3, "S9", 15}, {4, "S10", 15}, {5, "S11", 15}},
       4,
       5},
      {"ESC from the caller is typed and the chat goes on",
       // Typed by hand: ESC and a letter arriving together are one Meta key, dropped.
       {{false, "\x1b"}, {false, "k", 1}, {true, "s"}},
       {{1, "s", 15}, {12, "\x1bk", 11}},
       2,
       1,
       {},
       true},
      {"the caller's DEL is Backspace, and its cursor and function keys are nothing",
       {{false,
         "ab\x7f"
         "c\x1b[D\x1bOAd\x1b[21~"}},
       {{12, "acd", 11}},
       4,
       12},
      {"Ctrl-L from either side is ignored, even for switching sides",
       {{true,
         "a\x0c"
         "b"},
        {false, "\x0c"}},
       {{1, "ab", 15}},
       3,
       1},
      {"F10 inside chat is ignored, and the caller's next byte stays on the caller's half",
       {{true, "a"}, {true, f10}, {false, "c"}},
       {{1, "a", 15}, {12, "c", 11}},
       2,
       12},
  };
  const std::string banner = Times('\xcd', 32) + "[ Chat Mode ]" + Times('\xcd', 35);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kAnsiCaller);
    for (const Step& step : c.steps) {
      step.sysop ? fixture.Sysop(step.bytes, step.afterSeconds)
                 : fixture.Caller(step.bytes, step.afterSeconds);
    }
    fixture.Sysop("\x1b", 1);
    Seen seen;
    WatchUntilLastEvent(fixture, seen);
    const DoorRun run = fixture.RunKit([](Door& door) { door.Sysop().ChatMode(); });
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_EQ(seen.cells.RowText(11), banner);
    EXPECT_EQ(seen.cells.At(33, 11).attribute, 14);
    EXPECT_EQ(seen.cells.At(34, 11).attribute, 10);
    for (int row = 1; row <= 21; ++row) {
      if (row == 11) continue;
      const auto shown = std::find_if(c.rows.begin(), c.rows.end(),
                                      [row](const RowShown& r) { return r.row == row; });
      EXPECT_EQ(seen.cells.RowText(row), shown == c.rows.end() ? "" : shown->text) << "row " << row;
      if (shown == c.rows.end()) continue;
      for (int column = 1; column <= static_cast<int>(shown->text.size()); ++column) {
        const Cell cell = seen.cells.At(column, row);
        if (cell.character != ' ') {
          EXPECT_EQ(cell.attribute, shown->attribute) << "row " << row << " column " << column;
        }
      }
    }
    EXPECT_EQ(seen.column, c.column);
    EXPECT_EQ(seen.row, c.row);
    if (!c.sentLast.empty()) {
      ASSERT_GE(seen.callerBytes.size(), c.sentLast.size());
      EXPECT_EQ(seen.callerBytes.substr(seen.callerBytes.size() - c.sentLast.size()), c.sentLast);
    }
    // The caller's terminal shows the same, with its cursor in the same place.
    if (c.echoesEscape) continue;
    const VtermScreen caller = CallerTerminal(seen.callerBytes);
    EXPECT_TRUE(SameDoorWindow(caller.Cells(), seen.cells));
    EXPECT_EQ(caller.CursorColumn(), c.column);
    EXPECT_EQ(caller.CursorRow(), c.row);
  }
}

TEST(SplitScreenChat, ATerminalThatAnswersTheProbeGetsTheSplitScreen) {
  // The drop file says no ANSI, but the terminal answers the query: the halves need the cursor
  // moves, and the flag is as before once the chat is over.
  DoorFixture fixture;
  fixture.StandardFiles(kPlainCaller);
  fixture.link.answerAnsi = true;
  fixture.Sysop("hi", kAfterProbe).Caller("yo").Sysop("\x1b", 1);
  Seen seen;
  WatchUntilLastEvent(fixture, seen);
  bool ansiAfter = true;
  fixture.RunKit([&](Door& door) {
    door.Sysop().ChatMode();
    ansiAfter = door.Caller().ansiGraphics;
  });
  EXPECT_EQ(seen.cells.RowText(1), "hi");
  EXPECT_EQ(seen.cells.RowText(11).substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(seen.cells.RowText(12), "yo");
  EXPECT_EQ(seen.cells.At(1, 12).attribute, 11);
  EXPECT_FALSE(ansiAfter);
}

TEST(SplitScreenChat, EscFromTheSysopEndsItWhereverF10CameFrom) {
  // F10 in a key wait; the caller's ESC is typed, the sysop's ends the chat, and the wait goes on
  // to the next key.
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  fixture.SysopKey(scan::kF10).Caller("\x1b").Sysop("\x1b", 1).Caller("n");
  const DoorRun run = fixture.RunKit([](Door& door) {
    EXPECT_EQ(door.DoorGetKey(), 'n');
    EXPECT_FALSE(door.Sysop().InChat());
  });
  EXPECT_EQ(run.exitCode, 0);
}

TEST(SplitScreenChat, AltDInsideChatRunsTheShellAndReturnsIntoTheChat) {
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  fixture.Sysop("a").SysopKey(scan::kAltD).Sysop("b").Caller("c").Sysop("\x1b", 1);
  Seen seen;
  WatchUntilLastEvent(fixture, seen);
  bool inChatDuringShell = false;
  Door* running = nullptr;
  fixture.shell.during = [&] { inChatDuringShell = running->Sysop().InChat(); };
  fixture.RunKit([&](Door& door) {
    running = &door;
    door.Sysop().ChatMode();
  });
  EXPECT_EQ(fixture.shell.runs, 1);
  EXPECT_TRUE(inChatDuringShell);
  EXPECT_EQ(seen.cells.RowText(1), "ab");
  EXPECT_EQ(seen.cells.At(2, 1).attribute, 15);
  EXPECT_EQ(seen.cells.RowText(11).substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(seen.cells.RowText(12), "c");
  EXPECT_TRUE(SameDoorWindow(CallerScreen(seen.callerBytes), seen.cells));
}

TEST(SplitScreenChat, TheCallerHangingUpEndsTheDoorWithTheCarrierMessage) {
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  fixture.Caller("hello").HangUp(20);
  const DoorRun run = fixture.RunKit([](Door& door) {
    door.Sysop().ChatMode();
    ADD_FAILURE() << "the chat returned";
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(ScreenText(run.screen).find("Loss of Carrier Detected!"), std::string::npos);
  EXPECT_LE(fixture.clock.Milliseconds(), 22000u);
}

struct LineCase {
  const char* name;
  bool sysop;
  std::string typed;
  std::vector<std::string> rows;  // from row 4, below the opening message
  std::string sent;               // to the caller after the opening message
};

TEST(LineChat, WordWrapAndLineEnds) {
  const std::string word = Times('x', 70) + " abcdefgh";
  const std::vector<LineCase> cases = {
      {"a word reaching column 80 moves to the next line",
       false,
       word + "Z",
       {Times('x', 70), "abcdefghZ"},
       word + Repeat("\b \b", 8) + " \r\n" + "abcdefghZ"},
      {"the sysop's words wrap the same way",
       true,
       word + "Z",
       {Times('x', 70), "abcdefghZ"},
       word + Repeat("\b \b", 8) + " \r\n" + "abcdefghZ"},
      {"without a space the character goes into column 80",
       false,
       Times('x', 79) + "YZ",
       {Times('x', 79) + "Y", "Z"},
       Times('x', 79) + "YZ"},
      {"a space in column 1 is not a place to break",
       false,
       " " + Times('x', 78) + "Y",
       {" " + Times('x', 78) + "Y"},
       " " + Times('x', 78) + "Y"},
      {"Enter gives two line ends", false, "ab\rcd", {"ab", "", "cd"}, "ab\r\n\r\ncd"},
      {"Backspace, or the caller's DEL, erases on both screens",
       false,
       "ab\x7f"
       "c\b",
       {"a"},
       "ab\b \bc\b \b"},
      {"a key sequence from the caller is nothing", false, "a\x1b[Db\x1bOP", {"ab"}, "ab"},
  };
  const std::string opening = "\r\nChat mode entered..........\r\n\r\n";

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(kPlainCaller);
    c.sysop ? fixture.Sysop(c.typed, kAfterProbe) : fixture.Caller(c.typed, kAfterProbe);
    fixture.Sysop("\x1b", 1);
    Seen seen;
    WatchUntilLastEvent(fixture, seen);
    const DoorRun run = fixture.RunKit([](Door& door) { door.Sysop().ChatMode(); });
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(seen.cells.RowText(2), "Chat mode entered..........");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(seen.cells.RowText(static_cast<int>(4 + i)), c.rows[i]) << "row " << 4 + i;
    }
    const std::size_t start = seen.callerBytes.find(opening);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(seen.callerBytes.substr(start + opening.size()), c.sent);
  }
}

TEST(LineChat, TheStatusLineIsRefreshedEveryMinute) {
  DoorFixture fixture;
  fixture.StandardFiles(
      SfDoorsFields{.baudRate = 9600, .comPort = 1, .timeLeft = 30, .ansi = false});
  fixture.Sysop("\x1b", 150);
  std::vector<std::pair<std::uint64_t, std::string>> statusSeen;
  fixture.waiter.onWait = [&](int) {
    statusSeen.emplace_back(fixture.clock.Milliseconds(),
                            fixture.console.presented.RowText(25).substr(65));
  };
  fixture.RunKit([](Door& door) { door.Sysop().ChatMode(); });
  const auto first = std::find_if(statusSeen.begin(), statusSeen.end(),
                                  [](const auto& seen) { return seen.second == "Time Left : 29"; });
  ASSERT_NE(first, statusSeen.end());
  EXPECT_GT(first->first, 60000u);
  EXPECT_LE(first->first, 62000u);
}

TEST(LineChat, CarrierLossEndsTheDoorWithoutAMessage) {
  DoorFixture fixture;
  fixture.StandardFiles(kPlainCaller);
  fixture.Caller("hello", kAfterProbe).HangUp(10);
  const DoorRun run = fixture.RunKit([](Door& door) {
    door.Sysop().ChatMode();
    ADD_FAILURE() << "the chat returned";
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ScreenText(run.screen).find("Carrier"), std::string::npos);
  EXPECT_EQ(ScreenText(run.screen).find("Chat mode ended"), std::string::npos);
  EXPECT_LE(fixture.clock.Milliseconds(), 17000u);
}

}  // namespace
}  // namespace tallypay::testing
