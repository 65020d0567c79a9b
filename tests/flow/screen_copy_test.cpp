// The door's screen rebuilt on both sides after chat and after the shell: the local cells as they
// were, and the caller sent the copy row by row with colours only where they change.
#include <gtest/gtest.h>

#include "support/caller_screen.h"
#include "support/door_fixture.h"

namespace tallypay::testing {

using enum PcColor;
namespace {

enum class Interlude { shell, chat };

struct RebuildCase {
  const char* name;
  Interlude interlude;
  SfDoorsFields caller;
  bool answersProbe;  // the terminal answers the ANSI query
  bool ansiRepaint;   // the repaint carries colours
  bool localLogon = false;
};

// The screen every case starts from: "Menu" in yellow on row 1, "Pick: " in grey on row 2 with
// the cursor after it.
void DrawMenu(Door& door) {
  door.DoorSetColor(yellow, black);
  door.DoorWriteLn("Menu");
  door.DoorSetColor(lightGray, black);
  door.DoorWrite("Pick: ");
}

// What the rebuild sends: the colour, the clear, rows 1-23 (row 23 to column 78), the colour,
// space and backspace, and the cursor.
std::string Rebuild(bool ansi, bool menuInColour) {
  const std::string grey = ansi ? BuildSgr(7) : "";
  std::string sent = grey + (ansi ? "\x1b[2J\x1b[H" : "\x0c");
  if (ansi) sent += menuInColour ? BuildSgr(14) : BuildSgr(7);
  sent += "Menu";
  if (ansi && menuInColour) sent += BuildSgr(7);
  sent += std::string(76, ' ') + "Pick: " + std::string(74, ' ');
  sent += std::string(20 * 80 + 78, ' ');
  return sent + grey + " \b" + (ansi ? "\x1b[2;7H" : "");
}

TEST(ScreenRebuild, BothSidesGetTheScreenBack) {
  const SfDoorsFields ansi{.baudRate = 9600, .comPort = 1, .ansi = true};
  const SfDoorsFields plain{.baudRate = 9600, .comPort = 1, .ansi = false};
  const SfDoorsFields local{.baudRate = 0, .ansi = true};
  const std::vector<RebuildCase> cases = {
      {"shell, ANSI caller", Interlude::shell, ansi, false, true},
      {"shell, plain caller", Interlude::shell, plain, false, false},
      {"shell, local logon", Interlude::shell, local, false, true, true},
      {"split-screen chat", Interlude::chat, ansi, false, true},
      {"split-screen chat after the probe", Interlude::chat, plain, true, true},
      {"line chat", Interlude::chat, plain, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(c.caller);
    fixture.link.answerAnsi = c.answersProbe;
    if (c.localLogon) fixture.Sysop("SAM SYSOP\r");
    if (c.interlude == Interlude::shell) {
      fixture.SysopKey(scan::kAltD);
    } else {
      fixture.SysopKey(scan::kF10).Caller("hi", 5).Sysop("yo").Sysop("\x1b");
    }
    fixture.Sysop("k");

    CellBuffer before;
    CellBuffer after;
    int column = 0;
    int row = 0;
    std::uint8_t attribute = 0;
    std::string sent;
    const DoorRun run = fixture.RunKit(
        [&](Door& door) {
          DrawMenu(door);
          before = door.Screen().Cells();
          EXPECT_EQ(door.DoorGetKey(), 'k');
          after = door.Screen().Cells();
          column = door.Screen().Column();
          row = door.Screen().Row();
          attribute = door.Screen().currentAttr;
          sent = fixture.link.output;
        },
        c.localLogon ? std::vector<std::string>{"door.cfg", "/L"}
                     : std::vector<std::string>{"door.cfg"});
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_EQ(after, before) << ScreenText(after);
    // Without cursor moves the cursor stays where the repaint ended, on both sides.
    EXPECT_EQ(column, c.ansiRepaint ? 7 : 79);
    EXPECT_EQ(row, c.ansiRepaint ? 2 : 23);
    EXPECT_EQ(attribute, 7);
    if (c.localLogon) {
      EXPECT_EQ(sent, "");
      continue;
    }
    const std::string rebuild = Rebuild(c.ansiRepaint, c.caller.ansi);
    ASSERT_GE(sent.size(), rebuild.size());
    EXPECT_EQ(sent.substr(sent.size() - rebuild.size()), rebuild);
    // An xterm-family terminal shows the same screen, the cursor included. (A caller without
    // ANSI is cleared with the form feed, which clears nothing on such a terminal.)
    if (!c.ansiRepaint) continue;
    const VtermScreen caller = CallerTerminal(sent);
    EXPECT_TRUE(SameDoorWindow(caller.Cells(), after));
    EXPECT_EQ(caller.CursorColumn(), column);
    EXPECT_EQ(caller.CursorRow(), row);
  }
}

}  // namespace
}  // namespace tallypay::testing
