// The caller's keys out of terminal bytes: every key sequence of the VT, xterm and Linux console
// families, Meta keys and DOS key codes dropped whole, a lone ESC kept, DEL as Backspace, broken
// and unfinished sequences, and the pause that tells a sequence from keys typed by hand.
#include "doorkit/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallypay {
namespace {

constexpr std::uint64_t kPause = CallerKeys::kSequencePauseMilliseconds;

// The keys of bytes arriving in pieces, each piece `gap` milliseconds after the one before;
// afterwards the pause runs out.
std::string KeysOf(const std::vector<std::string>& pieces, std::uint64_t gap = 0) {
  CallerKeys keys;
  std::string out;
  std::uint64_t now = 1000;
  auto take = [&] {
    while (const std::optional<std::uint8_t> key = keys.Take())
      out.push_back(static_cast<char>(*key));
  };
  for (const std::string& piece : pieces) {
    keys.Expire(now);
    take();
    for (const char byte : piece) {
      keys.Receive(static_cast<std::uint8_t>(byte), now);
      take();
    }
    now += gap;
  }
  keys.Expire(now + kPause);
  take();
  return out;
}

TEST(CallerKeys, TerminalSequencesAreDroppedWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"up, VT100 and xterm", "\x1b[A"},
      {"left in application mode", "\x1bOD"},
      {"ctrl+right, xterm", "\x1b[1;5C"},
      {"Home, xterm", "\x1b[H"},
      {"Home, xterm application mode", "\x1bOH"},
      {"Home, VT220 and Linux console", "\x1b[1~"},
      {"Home, rxvt", "\x1b[7~"},
      {"End, xterm", "\x1b[F"},
      {"End, VT220", "\x1b[4~"},
      {"Delete", "\x1b[3~"},
      {"Insert", "\x1b[2~"},
      {"Page Down", "\x1b[6~"},
      {"F1, VT100 and xterm", "\x1bOP"},
      {"F1, VT220 and rxvt", "\x1b[11~"},
      {"F1, Linux console", "\x1b[[A"},
      {"F5, Linux console", "\x1b[[E"},
      {"F10, xterm", "\x1b[21~"},
      {"shift+F1, xterm", "\x1b[1;2P"},
      {"F12 with modifiers", "\x1b[24;6~"},
      {"a private-mode report", "\x1b[?1;2c"},
      {"a sequence with an intermediate byte", "\x1b[ q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeysOf({"a" + c.bytes + "b"}), "ab");
  }
}

TEST(CallerKeys, LoneEscDelAndBrokenSequences) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::uint64_t gap;
    std::string keys;
  };
  const Case cases[] = {
      {"DEL is Backspace", {"ab\x7f"}, 0, "ab\b"},
      {"BS stays Backspace", {"\b"}, 0, "\b"},
      {"a lone ESC, once the pause has passed", {"\x1b"}, 0, "\x1b"},
      {"ESC ESC: two lone ESCs", {"\x1b\x1b"}, 0, "\x1b\x1b"},
      {"ESC and a control byte: both are keys", {"\x1b\r"}, 0, "\x1b\r"},
      {"ESC then, after the pause, a bracket and a letter", {"\x1b", "[A"}, kPause, "\x1b[A"},
      {"a sequence split within the pause", {"\x1b", "[", "1;5", "D"}, kPause - 1, ""},
      {"an unfinished sequence is given up", {"\x1b[1;", "x"}, kPause, "x"},
      {"ESC O left unfinished", {"\x1bO", "y"}, kPause, "y"},
      {"a control byte breaks a sequence off and is a key", {"\x1b[1\r"}, 0, "\r"},
      {"DEL breaks a sequence off and is Backspace", {"\x1b[2\x7f"}, 0, "\b"},
      {"ESC inside a sequence starts a new one", {"\x1b[1\x1b[Bz"}, 0, "z"},
      {"a byte past 127 breaks a sequence off", {"\x1b[\x82"}, 0, "\x82"},
      {"parameters without end, split across pieces", {"\x1b[1", "11111", "1111~k"}, 10, "k"},
      {"bytes 128-255 are keys", {"\x82\xff"}, 0, "\x82\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeysOf(c.pieces, c.gap), c.keys);
  }
}

// Meta keys (ESC and a character) and the two-byte key codes of DOS terminal programs (NUL and a
// PC scan code) are one key each, and dropped: ESC d must not pick item D, nor NUL H type an H.
TEST(CallerKeys, MetaKeysAndDosKeyCodesAreDroppedWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::uint64_t gap;
    std::string keys;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      // \033: ESC written so that the letter after it stays a letter of its own.
      {"Meta d (Alt+d on an xterm)", {"a\033db"}, 0, "ab"},
      {"Meta with a digit, a blank and a capital", {"\0331\033 \033Qz"}, 0, "z"},
      {"Meta in the same burst as the next key", {"\033dd"}, 0, "d"},
      {"ESC, then d typed by hand after the pause", {"\033", "d"}, kPause, "\033d"},
      {"DOS up arrow (NUL H) amid letters", {"J\0HA\0PD"s}, 0, "JAD"},
      {"DOS F1 (NUL ;) and Delete (NUL S)", {"\0;\0Sx"s}, 0, "x"},
      {"a scan code past 127 (Ctrl+F11, NUL 137)", {"\0\x89y"s}, 0, "y"},
      {"a scan code that is a control byte", {"\0\rz"s}, 0, "z"},
      {"NUL and its scan code in two pieces within the pause", {"\0"s, "Kq"}, kPause - 1, "q"},
      {"a lone NUL is given up after the pause", {"\0"s, "k"}, kPause, "k"},
      {"telnet's CR NUL: the NUL is no key, the next byte is", {"ab\r\0cd"s}, 0, "ab\rcd"},
      {"a DOS key code right after Enter typed by hand", {"\r", "\0Hx"s}, kPause, "\rx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeysOf(c.pieces, c.gap), c.keys);
  }
}

TEST(CallerKeys, ThePauseLeftCountsFromTheLastByte) {
  CallerKeys keys;
  EXPECT_FALSE(keys.PauseLeft(0));
  keys.Receive(27, 100);
  EXPECT_EQ(keys.PauseLeft(100), kPause);
  keys.Receive('[', 200);
  EXPECT_EQ(keys.PauseLeft(250), kPause - 50);
  EXPECT_EQ(keys.PauseLeft(200 + kPause + 5), 0u);
  keys.Expire(200 + kPause);
  EXPECT_FALSE(keys.PauseLeft(200 + kPause));
  EXPECT_FALSE(keys.Take());  // the unfinished sequence is dropped, not made a key

  keys.Receive(27, 1000);
  keys.Clear();
  keys.Expire(5000);
  EXPECT_FALSE(keys.Take());
}

}  // namespace
}  // namespace tallypay
