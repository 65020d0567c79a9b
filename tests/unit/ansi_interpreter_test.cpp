/*
 * Feeds byte strings to an AnsiInterpreter and looks at the LocalScreen it draws on: cursor,
 * attribute and cells. BuildSgr is checked first by its exact text and then by sending its output
 * back through the interpreter. Most other cases start from a fresh screen, with the cursor at
 * column 1, row 1 and attribute 7. The active window is 80 columns by 23 rows, with status rows
 * below it that scrolling must not touch.
 */
#include "doorkit/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallypay {
namespace {

struct Rendered {
  // The screen has to be declared before the interpreter, because members are initialised in that
  // order and the interpreter is built from it.
  LocalScreen screen;
  AnsiInterpreter interpreter{screen};
  void Write(std::string_view bytes) { interpreter.Write(bytes); }
};

TEST(BuildSgr, AttributesToSequences) {
  // The low three bits are the foreground, bit 3 bright, bits 4-6 the background and bit 7 blink.
  // So 140, or 0x8C, gives 5 for blink, 1 for bright, 31 for red and 40 for black. Colours are
  // numbered differently on each side: red is 4 in the attribute but 1 in the sequence.
  const std::pair<int, const char*> cases[] = {
      {7, "\x1b[0;37;40m"},       {14, "\x1b[0;1;33;40m"},   {31, "\x1b[0;1;37;44m"},
      {140, "\x1b[0;5;1;31;40m"}, {0x4E, "\x1b[0;1;33;41m"}, {0, "\x1b[0;30;40m"},
  };
  for (const auto& [attribute, sequence] : cases) {
    SCOPED_TRACE(attribute);
    EXPECT_EQ(BuildSgr(static_cast<std::uint8_t>(attribute)), sequence);
  }
}

TEST(BuildSgr, EveryAttributeRoundTripsThroughTheInterpreter) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    Rendered r;
    // Starts with every bit opposite to the wanted value, so a bit the sequence fails to set or
    // clear shows up.
    r.screen.currentAttr = static_cast<std::uint8_t>(~attribute);
    r.Write(BuildSgr(static_cast<std::uint8_t>(attribute)));
    ASSERT_EQ(r.screen.currentAttr, attribute);
  }
}

// Cursor position and attribute after bytes written from column 1, row 1 in attribute 7.
struct CursorCase {
  const char* name;
  std::string bytes;
  // Column comes first here, while the goto sequence has the row first: ESC[10;5H is column 5, row
  // 10.
  int column;
  int row;
  int attribute;
};

TEST(AnsiInterpreter, CursorAndColourSequences) {
  // Moves that would leave the window are ignored, not cut short at its edge. SGR parameters act
  // from left to right, so 1;;5 sets bright, resets at the empty one and then sets blink, leaving
  // 128 + 7 = 135.
  const std::vector<CursorCase> cases = {
      {"goto row;column", "\x1b[10;5H", 5, 10, 7},
      {"goto row only", "\x1b[12H", 1, 12, 7},
      {"F is goto too", "\x1b[3;7F", 7, 3, 7},
      {"row and semicolon without column stays", "abc\x1b[12;H", 4, 1, 7},
      {"home", "abc\x1b[H", 1, 1, 7},
      {"goto outside the window is ignored", "ab\x1b[24;1H", 3, 1, 7},
      {"goto column 81 is ignored", "ab\x1b[2;81H", 3, 1, 7},
      {"goto row 0 is ignored", "ab\x1b[0;5H", 3, 1, 7},
      {"up, down, right, left by one", "\x1b[5;5H\x1b[A\x1b[C\x1b[C\x1b[B\x1b[B\x1b[D", 6, 6, 7},
      {"moves by n", "\x1b[10;10H\x1b[3A\x1b[4D", 6, 7, 7},
      {"extra parameters ignored", "\x1b[10;10H\x1b[3;4A", 10, 7, 7},
      {"move out of the window is ignored", "\x1b[2;2H\x1b[5A\x1b[90C", 2, 2, 7},
      {"save and restore", "\x1b[4;9H\x1b[s\x1b[20;1H\x1b[u", 9, 4, 7},
      {"s with parameters does nothing", "\x1b[4;9H\x1b[s\x1b[20;1H\x1b[0u", 1, 20, 7},
      {"ESC[m is dropped", "\x1b[1;31m\x1b[m", 1, 1, 0x0C},
      {"ESC[0m resets", "\x1b[1;31m\x1b[0m", 1, 1, 7},
      {"empty parameters count as 0", "\x1b[1;;5m", 1, 1, 135},
      {"trailing semicolon resets", "\x1b[1;m", 1, 1, 7},
      {"foreground keeps bright", "\x1b[1m\x1b[34m", 1, 1, 0x09},
      {"background keeps blink and foreground", "\x1b[5;33m\x1b[46m", 1, 1, 0x80 | 0x30 | 6},
      {"unknown SGR values ignored", "\x1b[4;7;38m", 1, 1, 7},
      {"split sequence", "\x1b[1;3", 1, 1, 7},
      {"lower-case f is no cursor command", "\x1b[5;5f", 1, 1, 7},
      {"J other than 2 does nothing", "abc\x1b[1J", 4, 1, 7},
      {"2J clears and homes", "abc\x1b[2J", 1, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r;
    r.Write(c.bytes);
    EXPECT_EQ(r.screen.Column(), c.column);
    EXPECT_EQ(r.screen.Row(), c.row);
    EXPECT_EQ(r.screen.currentAttr, c.attribute);
  }
}

// Text of row 1 after the bytes.
struct TextCase {
  const char* name;
  std::string bytes;
  std::string row1;
};

TEST(AnsiInterpreter, WhatShowsAsText) {
  // A dropped sequence ends at the offending byte, and what follows shows as text, hence the 5H
  // and 7h. In the tab case, ab leaves the cursor in column 3 and the tab moves it to 9, so six
  // blanks come before the X.
  const std::vector<TextCase> cases = {
      {"semicolon right after the bracket drops the sequence", "\x1b[;5H", "5H"},
      {"question mark drops the sequence", "\x1b[?7h", "7h"},
      {"ESC and another byte show both", "\x1bx", "\x1bx"},
      {"two ESCs: the first shows, the second opens a sequence", "\x1b\x1b[1mA",
       "\x1b"
       "A"},
      {"NUL is ignored in plain text", std::string("a\0b", 3), "ab"},
      {"control bytes show as glyphs", "\x01\x02\x1a", "\x01\x02\x1a"},
      {"bytes above 127 show as glyphs", "\xdb\xb0\xcd", "\xdb\xb0\xcd"},
      {"destructive backspace", "abc\b", "ab"},
      {"DEL backspaces too", "abc\x7f", "ab"},
      {"backspace after ESC moves without erasing", "abc\x1b\b", "abc\x1b"},
      {"K clears to the end of the row", "abcdef\x1b[4D\x1b[K", "ab"},
      {"0K does nothing", "abcdef\x1b[4D\x1b[0K", "abcdef"},
      {"CR returns to column 1", "abc\rX", "Xbc"},
      {"tab from column 3", "ab\tX", "ab      X"},
      {"form feed clears", "abc\x0cX", "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r;
    r.Write(c.bytes);
    EXPECT_EQ(r.screen.Cells().RowText(1), c.row1);
  }
}

TEST(AnsiInterpreter, TabStops) {
  // Stops are at columns 9, 17 and so on up to 73. A tab on a stop goes to the next one, and from
  // 73 it wraps to the next row, as checked below.
  const std::pair<int, int> cases[] = {{3, 9}, {8, 9}, {9, 17}, {72, 73}, {1, 9}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(from);
    Rendered r;
    r.screen.GotoXY(from, 1);
    r.Write("\t");
    EXPECT_EQ(r.screen.Column(), to);
    EXPECT_EQ(r.screen.Row(), 1);
  }
  Rendered fromLast;
  fromLast.screen.GotoXY(73, 1);
  fromLast.Write("\t");
  EXPECT_EQ(fromLast.screen.Column(), 1);
  EXPECT_EQ(fromLast.screen.Row(), 2);
}

TEST(AnsiInterpreter, BackspaceInColumnOneChangesNothing) {
  Rendered r;
  // Leaves the cursor on the X in column 1 of row 2, where a wrong backspace would either erase
  // the X or climb to row 1.
  r.Write("\r\nX\r");
  const CellBuffer before = r.screen.Cells();
  r.Write("\b");
  EXPECT_EQ(r.screen.Cells(), before);
  EXPECT_EQ(r.screen.Column(), 1);
  EXPECT_EQ(r.screen.Row(), 2);
}

TEST(AnsiInterpreter, WrapsPastColumn80AndScrollsOnRow23) {
  Rendered r;
  r.Write("\x1b[23;1H");
  r.Write("top?");
  r.Write("\x1b[1;1Hfirst row");
  r.Write(
      "\x1b[23;79H"
      "ABC");
  EXPECT_EQ(r.screen.Row(), 23);
  EXPECT_EQ(r.screen.Column(), 2);
  // A and B fill columns 79 and 80, and C wraps, which scrolls row 23 up to row 22. Index 78 of
  // the row text is column 79.
  EXPECT_EQ(r.screen.Cells().RowText(22).substr(78), "AB");
  EXPECT_EQ(r.screen.Cells().RowText(23), "C");
  EXPECT_EQ(r.screen.Cells().RowText(1), "");  // "first row" scrolled out of the window
  r.Write("\n");
  EXPECT_EQ(r.screen.Cells().RowText(22), "C");
}

TEST(AnsiInterpreter, ScrollingLeavesTheStatusRowsAlone) {
  Rendered r;
  r.screen.PutAt(2, 24, "status", 112);
  // From row 1, 22 line feeds reach row 23 and the other 8 scroll the window.
  r.Write(std::string(30, '\n'));
  EXPECT_EQ(r.screen.Cells().RowText(24), " status");
}

TEST(AnsiInterpreter, SplitSequencesActAsOne) {
  const std::string whole = "\x1b[1;33mX\x1b[10;20HY\x1b[0mZ";
  // Both ends are included, so an empty first or second piece is tried as well as a cut inside
  // each sequence.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Rendered once, twice;
    once.Write(whole);
    twice.Write(whole.substr(0, cut));
    twice.Write(whole.substr(cut));
    EXPECT_EQ(twice.screen.Cells(), once.screen.Cells());
    EXPECT_EQ(twice.screen.currentAttr, once.screen.currentAttr);
  }
}

TEST(AnsiInterpreter, WritesTextInTheCurrentColour) {
  Rendered r;
  r.Write("\x1b[0;1;31;44mR");
  // 0x1C is background 1, blue, with foreground 4, red, plus 8 for bright.
  EXPECT_EQ(r.screen.Cells().At(1, 1), (Cell{'R', 0x1C}));
}

TEST(AnsiInterpreter, OverlongParametersAreDroppedWithoutOverrun) {
  Rendered r;
  r.Write("\x1b[" + std::string(1000, '1') + "mX");
  EXPECT_EQ(r.interpreter.CurrentState(), AnsiInterpreter::State::plain);
  // Bounds the stored part of a sequence, however many digits arrive. The attribute must also stay
  // 7, as the dropped sequence may not act.
  EXPECT_LE(r.interpreter.PendingEscape().size(), 255u);
  EXPECT_EQ(r.screen.currentAttr, 7);
}

TEST(AnsiInterpreter, BellIsCountedForTheConsole) {
  Rendered r;
  r.Write("\a\a");
  EXPECT_EQ(r.screen.TakeBells(), 2);
  EXPECT_EQ(r.screen.Cells().RowText(1), "");
}

TEST(ParseLeadingNumber, TakesTheLeadingDigits) {
  // The view is passed by reference and moved past the digits it used. Without leading digits the
  // result is 0 and the view stays put, so a caller looping over parameters has to step over the
  // semicolon itself.
  std::string_view text = "123;45";
  EXPECT_EQ(ParseLeadingNumber(text), 123);
  EXPECT_EQ(text, ";45");
  std::string_view none = ";5";
  EXPECT_EQ(ParseLeadingNumber(none), 0);
  EXPECT_EQ(none, ";5");
}

}  // namespace
}  // namespace tallypay
