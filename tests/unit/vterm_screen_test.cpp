// The tests' terminal over libvterm: the caller's code page 437 bytes shown as their glyphs, and
// the PC colours told the way the door's SGR sequences mean them. A fault here would hide a fault
// of the door, so its reading of cells is pinned against sequences written out by hand.
#include "support/vterm_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tallypay::testing {
namespace {

TEST(VtermScreen, ColoursAreThePcColoursOfTheDoorsSgr) {
  struct Case {
    const char* name;
    std::string bytes;  // the cell written is column 1 of row 1
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {"never set: light grey on black", "X", 7, 0, 0x07},
      {"yellow is bright brown", "\x1b[0;1;33;40mX", 14, 0, 0x0E},
      {"ANSI red is PC colour 4", "\x1b[0;31;40mX", 4, 0, 0x04},
      {"white on blue", "\x1b[0;1;37;44mX", 15, 1, 0x1F},
      {"blink makes the background 8-15", "\x1b[0;5;1;31;40mX", 12, 8, 0x8C},
      {"cyan on red", "\x1b[0;36;41mX", 3, 4, 0x43},
      {"bright colours as ncurses sends them", "\x1b[93;46mX", 14, 3, 0x3E},
      {"reset to the terminal's default", "\x1b[1;32m\x1b[0mX", 7, 0, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtermScreen screen;
    screen.Feed(c.bytes);
    EXPECT_EQ(screen.GlyphAt(1, 1), U'X');
    EXPECT_EQ(screen.ForegroundAt(1, 1), c.foreground);
    EXPECT_EQ(screen.BackgroundAt(1, 1), c.background);
    EXPECT_EQ(screen.CellAt(1, 1), (Cell{'X', c.attribute}));
  }
}

TEST(VtermScreen, CodePage437BytesShowAsTheirGlyphs) {
  VtermScreen caller;
  caller.Feed(
      "\xc9\xcd\xbb \x81"
      "ber\r\n\x9b");  // 155 is a glyph here, not a CSI
  EXPECT_EQ(caller.Row(1), "╔═╗ über");
  EXPECT_EQ(caller.Row(2), "¢");
  EXPECT_EQ(caller.GlyphAt(1, 1), U'╔');
  EXPECT_EQ(caller.CellAt(1, 1).character, 0xC9);
  EXPECT_EQ(caller.Cells().RowText(1),
            "\xc9\xcd\xbb \x81"
            "ber");

  // A UTF-8 terminal (the console) takes the bytes as they stand; split characters join up.
  VtermScreen console(VtermScreen::Charset::utf8);
  console.Feed("\xe2\x95");
  console.Feed("\x94 ok");
  EXPECT_EQ(console.Row(1), "╔ ok");
  EXPECT_EQ(console.CellAt(1, 1).character, 0xC9);
}

TEST(VtermScreen, BehavesAsAnXtermWhereTheDosDriverDoesNot) {
  struct Case {
    const char* name;
    std::string bytes;
    int column;
    int row;
    std::string row1;
  };
  const Case cases[] = {
      {"erase in display leaves the cursor", "abc\r\ndef\x1b[2J", 4, 2, ""},
      {"erase and home", "abc\r\ndef\x1b[2J\x1b[H", 1, 1, ""},
      {"a form feed is a line feed", "abc\x0c", 4, 2, "abc"},
      {"the 80th column waits for the next character", std::string(80, 'x'), 80, 1,
       std::string(80, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtermScreen screen;
    screen.Feed(c.bytes);
    EXPECT_EQ(screen.CursorColumn(), c.column);
    EXPECT_EQ(screen.CursorRow(), c.row);
    EXPECT_EQ(screen.Row(1), c.row1);
  }
}

TEST(VtermScreen, QueriesShowNothingAndTheSizeHolds) {
  VtermScreen screen(VtermScreen::Charset::cp437, 24, 80);
  screen.Feed("\x1b[6n\x1b[c");  // position and device queries
  EXPECT_EQ(screen.Rows(), 24);
  EXPECT_EQ(screen.Text(), std::string(24, '\n'));
  screen.Feed("\x1b[30;1Hend");  // past the last row: the cursor stops there
  EXPECT_EQ(screen.FindRow("end"), 24);
  EXPECT_THROW((void)screen.GlyphAt(1, 25), std::out_of_range);
}

}  // namespace
}  // namespace tallypay::testing
