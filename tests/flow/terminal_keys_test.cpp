// What today's terminals send for their keys, where the caller types: a menu, a counting editor,
// free text and the note. Key sequences, Meta keys and DOS key codes change nothing, DEL is
// Backspace, Backspace erases on the caller's screen as on the sysop's, keys typed past an input
// that ends by itself do not answer its box, and free text shows no more than it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "entry/bank_number_entry.h"
#include "entry/field_editors.h"
#include "menus/completion_screens.h"
#include "menus/main_menu.h"
#include "support/caller_screen.h"
#include "support/door_fixture.h"
#include "support/order_session.h"

namespace tallypay::testing {
namespace {

const SfDoorsFields kAnsiCaller{.baudRate = 9600, .comPort = 1};

// Where the caller types, with what it types before and after the key under test, and what is
// kept of it (for the menu: nothing, it ends with Q).
struct Place {
  const char* name;
  std::string before;
  std::string after;
  std::function<std::string(DoorFixture&, Door&)> run;
};

const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"the main menu", "", "q",
       [](DoorFixture& fixture, Door& door) -> std::string {
         Session session = LoadedSession(fixture, door);
         (void)MainMenu(door, session, nullptr);
         return {};
       }},
      {"a counting editor", "AB", "C\rY",
       [](DoorFixture&, Door& door) { return EditLetters(door, "Enter Your City", "", " X", 20); }},
      {"free text", "ab", "c\rY",
       [](DoorFixture&, Door& door) {
         return EditFreeText(door, "Enter Your STREET ADDRESS", "", " X");
       }},
      {"the note", "yab", "c\r\r",
       [](DoorFixture&, Door& door) {
         PurchaseNote note;
         AskPurchaseNote(door, note);
         return note.lines[0].Str();
       }},
  };
  return places;
}

struct Typed {
  int exitCode;
  std::string kept;
  std::string callerBytes;
};

Typed TypeAt(const Place& place, const std::function<void(DoorFixture&)>& script) {
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  script(fixture);
  Typed typed;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    typed.kept = place.run(fixture, door);
    EndDoor(7);
  });
  typed.exitCode = run.exitCode;
  typed.callerBytes = run.callerBytes;
  return typed;
}

// What the place keeps and shows when nothing but its own keys is typed.
Typed Plain(const Place& place) {
  return TypeAt(place, [&](DoorFixture& f) { f.Caller(place.before + place.after); });
}

TEST(TerminalKeys, SequencesChangeNothingWhereverTheCallerTypes) {
  struct Key {
    const char* name;
    std::vector<std::string> pieces;  // each piece released 0.1 s after the one before
  };
  const Key keys[] = {
      {"left arrow", {"\x1b[D"}},
      {"up arrow in application mode", {"\x1bOA"}},
      {"ctrl+right on an xterm", {"\x1b[1;5C"}},
      {"Home, xterm", {"\x1b[H"}},
      {"Home, VT220", {"\x1b[1~"}},
      {"End, xterm application mode", {"\x1bOF"}},
      {"End, VT220", {"\x1b[4~"}},
      {"Delete", {"\x1b[3~"}},
      {"F1, VT100", {"\x1bOP"}},
      {"F1, VT220", {"\x1b[11~"}},
      {"F1, Linux console", {"\x1b[[A"}},
      {"F10, xterm", {"\x1b[21~"}},
      {"a sequence split across reads", {"\x1b[", "1;5", "D"}},
      {"three arrows in a row", {"\x1b[D\x1b[D\x1b[C"}},
      {"a sequence left unfinished", {"\x1b[1;"}},
      // Meta keys and DOS key codes: each a letter that the menu or an editor would take.
      {"Meta d", {"\033d"}},
      {"Meta d split across reads", {"\x1b", "d"}},
      {"DOS up arrow (NUL H)", {std::string("\0H", 2)}},
      {"DOS F1 and Alt+D (NUL ;, NUL  )", {std::string("\0;\0 ", 4)}},
      {"DOS Delete split across reads", {std::string("\0", 1), "S"}},
  };
  for (const Place& place : Places()) {
    SCOPED_TRACE(place.name);
    const Typed plain = Plain(place);
    for (const Key& key : keys) {
      SCOPED_TRACE(key.name);
      const Typed typed = TypeAt(place, [&](DoorFixture& f) {
        f.Caller(place.before);
        for (const std::string& piece : key.pieces) f.CallerBurst(piece, 0.1);
        f.Caller(place.after, 1);
      });
      EXPECT_EQ(typed.exitCode, plain.exitCode);
      EXPECT_EQ(typed.kept, plain.kept);
      EXPECT_EQ(typed.callerBytes, plain.callerBytes);
    }
  }
}

TEST(TerminalKeys, ALoneEscStaysEsc) {
  // Where keys are kept as typed, a lone ESC is kept; elsewhere it is a key like any other that
  // the place does not take.
  const std::string expected[] = {"", "ABC",
                                  "ab\x1b"
                                  "c",
                                  "ab\x1b"
                                  "c"};
  std::size_t i = 0;
  for (const Place& place : Places()) {
    SCOPED_TRACE(place.name);
    const Typed typed = TypeAt(place, [&](DoorFixture& f) {
      f.Caller(place.before).Caller("\x1b").Caller(place.after, 1);
    });
    EXPECT_EQ(typed.kept, expected[i++]);
  }
}

TEST(TerminalKeys, DelIsBackspace) {
  // DEL after an extra character takes it back, as BS does.
  for (const Place& place : Places()) {
    SCOPED_TRACE(place.name);
    const Typed plain = Plain(place);
    for (const char* backspace : {"\b", "\x7f"}) {
      const Typed typed = TypeAt(
          place, [&](DoorFixture& f) { f.Caller(place.before + "X" + backspace + place.after); });
      EXPECT_EQ(typed.kept, plain.kept);
      EXPECT_EQ(typed.exitCode, plain.exitCode);
    }
  }
}

// One editor screen typed on; the caller's screen (libvterm) and the local one at the end.
struct EditorRun {
  std::string value;
  DoorRun run;
};

EditorRun Edit(const std::function<std::string(Door&)>& editor,
               const std::function<void(DoorFixture&)>& script) {
  DoorFixture fixture;
  fixture.StandardFiles(kAnsiCaller);
  script(fixture);
  EditorRun result;
  result.run = fixture.RunKit([&](Door& door) { result.value = editor(door); });
  return result;
}

TEST(TerminalKeys, BackspaceErasesOnBothScreens) {
  struct Case {
    const char* name;
    std::function<std::string(Door&)> editor;
    std::string keys;  // the door then waits at the box
    std::string value;
    std::string shown;  // the input row (11) on both screens
  };
  const Case cases[] = {
      {"a counting editor", [](Door& d) { return EditLetters(d, "l", "", "x", 20); }, "SAMX\b\r",
       "SAM", "        >  SAM"},
      {"the card number, with DEL", [](Door& d) { return EditDigits(d, "l", "", "x", 25); },
       "37828224631000\x7f\x7f"
       "05\r",
       "37828224631005", "        >  37828224631005"},
      {"the street, with DEL", [](Door& d) { return EditFreeText(d, "l", "", "x"); },
       "1 Oakx\x7f Rd\r", "1 Oak Rd", "        >  1 Oak Rd"},
      {"a bank number", [](Door& d) { return AskBankNumber(d, "l", "", "x").value; }, "1239\b4\r",
       "1234", "        > 1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorRun edit = Edit(c.editor, [&](DoorFixture& f) { f.Caller(c.keys); });
    const CellBuffer caller = CallerScreen(edit.run.callerBytesAtEnd);
    EXPECT_EQ(caller.RowText(11), c.shown);
    EXPECT_EQ(edit.run.screenAtEnd.RowText(11), c.shown);
    EXPECT_TRUE(SameDoorWindow(caller, edit.run.screenAtEnd));
    const EditorRun confirmed = Edit(c.editor, [&](DoorFixture& f) { f.Caller(c.keys + "y"); });
    EXPECT_EQ(confirmed.value, c.value);
  }
}

TEST(TerminalKeys, FreeTextShowsWhatItKeepsAcrossTheRowEnd) {
  // 268 characters typed: 255 kept and shown. Typed past column 80 and taken back there: the
  // caller's terminal holds its cursor in the last column where the local screen has moved on.
  struct Case {
    const char* name;
    std::string keys;
    std::string value;
  };
  const Case cases[] = {
      {"past the longest text", std::string(268, 'z') + "\r", std::string(255, 'z')},
      {"taken back at the row end", std::string(70, 'z') + "\b\b\bAB\b\bCD\r",
       std::string(67, 'z') + "CD"},
      {"taken back into the row above", std::string(72, 'z') + "\b\b\b\b\b\r",
       std::string(67, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = [](Door& d) { return EditFreeText(d, "l", "", "x"); };
    const EditorRun edit = Edit(editor, [&](DoorFixture& f) { f.Caller(c.keys); });
    const CellBuffer caller = CallerScreen(edit.run.callerBytesAtEnd);
    EXPECT_TRUE(SameDoorWindow(caller, edit.run.screenAtEnd));
    // The value, shown on the input rows and again in the box.
    const std::string screen = ScreenText(caller);
    EXPECT_EQ(static_cast<std::size_t>(std::count(screen.begin(), screen.end(), 'z')),
              2 * static_cast<std::size_t>(std::count(c.value.begin(), c.value.end(), 'z')));
    EXPECT_EQ(Edit(editor, [&](DoorFixture& f) { f.Caller(c.keys + "y"); }).value, c.value);
  }
}

TEST(TerminalKeys, KeysTypedPastAnInputThatEndsByItselfDoNotAnswerItsBox) {
  // Typed in one go, the rest of what the caller typed would answer the box; it is dropped, the
  // box waits, and the caller's N starts the entry again.
  struct Case {
    const char* name;
    std::function<std::string(Door&)> editor;
    std::string burst;
    std::string again;
    std::string value;
  };
  const Case cases[] = {
      {"the state, typed in full", [](Door& d) { return EditLetters(d, "State", "", "NC", 2); },
       "new york", "ca", "CA"},
      {"a name longer than its field", [](Door& d) { return EditLetters(d, "Name", "", "X", 20); },
       "ALEXANDRA MARY QUINCY ADAMS", "ann\r", "ANN"},
      {"the telephone number", [](Door& d) { return EditPhone(d, "Phone", "", "X"); },
       "9105550147y", "2125550100", "212-555-0100"},
      {"a routing number",
       [](Door& d) {
         BankNumberAttempt attempt = AskBankNumber(d, "Routing", "", "X");
         while (attempt.answer != 'Y') attempt = AskBankNumber(d, "Routing", "", "X");
         return attempt.value;
       },
       "123456780y", "987654321", "987654321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorRun edit = Edit(c.editor, [&](DoorFixture& f) {
      f.CallerBurst(c.burst).Caller("n", 1).Caller(c.again).Caller("y", 1);
    });
    EXPECT_EQ(edit.value, c.value);
  }
}

}  // namespace
}  // namespace tallypay::testing
