// Code page 437 to UTF-8 and back for the caller's terminal: glyphs, the control bytes that act,
// escape sequences and RIP lines left alone, pieces split anywhere; UTF-8 input broken, overlong,
// unfinished, outside the code page; and the port translating both ways over telnet.
#include "doorkit/caller_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/caller_keys.h"
#include "doorkit/serial_driver.h"
#include "platform/telnet_link.h"
#include "support/fakes.h"
#include "text/cp437.h"

namespace tallypay {
namespace {

std::string Translated(std::string_view bytes) {
  Utf8Output output;
  std::string out;
  output.Translate(bytes, out);
  return out;
}

TEST(Utf8Output, GlyphsTranslatedSequencesAndControlsNot) {
  struct Case {
    const char* name;
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII as it is", "Hello, 1 > 0", "Hello, 1 > 0"},
      {"box drawing", "\xc9\xcd\xbb\xba\xc8\xbc", "╔═╗║╚╝"},
      {"blocks and shades", "\xb0\xb1\xb2\xdb\xdc\xdf", "░▒▓█▄▀"},
      {"accented letters", "\x82\x85\x9a\xa4", "éàÜñ"},
      {"the glyphs of bytes 1-31", "\x01\x02\x03\x0b\x0e\x10\x1a\x1b", "☺☻♥♂♫►→\x1b"},
      {"the control bytes that act", std::string("\0\a\b\t\n\f\r\x7f", 8),
       std::string("\0\a\b\t\n\f\r\x7f", 8)},
      {"colours and cursor moves", "\x1b[0;1;33;40m\xdb\x1b[12;40H\x1b[2J\x1b[H",
       "\x1b[0;1;33;40m█\x1b[12;40H\x1b[2J\x1b[H"},
      {"the probes", "\x1b[!\b \b\x1b[6n", "\x1b[!\b \b\x1b[6n"},
      {"a sequence broken off by a glyph", "\x1b[1\xcd", "\x1b[1═"},
      {"ESC and a byte that opens no sequence", "\x1b\xcd", "\x1b═"},
      {"a RIP line as it stands", "!|c0F\xcd\r\n\xcd", "!|c0F\xcd\r\n═"},
      {"a RIP line carried on past its line end", "!|T\xcd\\\r\n\xcd\r\n\xcd",
       "!|T\xcd\\\r\n\xcd\r\n═"},
      {"a line starting with ! that is no RIP", "!\xcd\r\n x!|\xcd", "!═\r\n x!|═"},
      {"the last byte", "\xff", "\u00a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Translated(c.cp437), c.utf8);
    // The same, one byte at a time.
    Utf8Output output;
    std::string out;
    for (const char byte : c.cp437) output.Translate(std::string_view(&byte, 1), out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Utf8Output, EveryByteIsOneCharacter) {
  // Boxes, bars and forms stay aligned: whatever the byte, one character comes of it.
  for (int b = 0; b < 256; ++b) {
    if (b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27 ||
        b == 127) {
      continue;
    }
    SCOPED_TRACE(b);
    const std::string out = Translated(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(out, Cp437ToUtf8(std::string(1, static_cast<char>(b)), true));
  }
}

std::string Received(const std::vector<std::string>& pieces) {
  Utf8Input input;
  std::string out;
  for (const std::string& piece : pieces) {
    for (const char byte : piece) {
      if (const auto got = input.Receive(static_cast<std::uint8_t>(byte))) {
        out.push_back(static_cast<char>(*got));
      }
    }
  }
  return out;
}

TEST(Utf8Input, CharactersOfTheCodePageComeBackOthersAreDropped) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string cp437;
  };
  const Case cases[] = {
      {"ASCII and control keys as they are", {"ab\r\b\x1b[A"}, "ab\r\b\x1b[A"},
      {"accented letters", {"é", "Ñ", "ü"}, "\x82\xa5\x81"},
      {"box drawing and symbols", {"═║£½"}, "\xcd\xba\x9c\xab"},
      {"a character split across pieces", {"\xc3", "\xa9", "\xe2\x95", "\x90"}, "\x82\xcd"},
      {"a character the code page has not", {"a€b😀c"}, "abc"},
      {"the glyphs of control bytes are no control keys", {"☺♂⌂"}, ""},
      {"a stray continuation byte", {"a\xa9"}, "a"},
      {"a lead byte broken off by ASCII",
       {"\xc3"
        "a"},
       "a"},
      {"a lead byte broken off by another", {"\xe2\xc3\xa9"}, "\x82"},
      {"overlong forms", {"\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf"}, ""},
      {"surrogates", {"\xed\xa0\x80"}, ""},
      {"past U+10FFFF", {"\xf4\x90\x80\x80\xf5\x80"}, ""},
      {"bytes that are never UTF-8", {"\xfe\xff"}, ""},
      {"an unfinished character at the end", {"x\xe2\x95"}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Received(c.pieces), c.cp437);
  }
}

// Keys a UTF-8 terminal types on a code page 437 link, bytes arriving in pieces `gap`
// milliseconds apart.
std::string TypedKeys(const std::vector<std::string>& pieces, std::uint64_t gap = 0,
                      bool decode = true) {
  CallerKeys keys;
  keys.DecodeUtf8(decode);
  std::string out;
  auto take = [&] {
    while (const std::optional<std::uint8_t> key = keys.Take()) {
      out.push_back(static_cast<char>(*key));
    }
  };
  std::uint64_t now = 1000;
  for (const std::string& piece : pieces) {
    for (const char byte : piece) {
      keys.Receive(static_cast<std::uint8_t>(byte), now);
      take();
    }
    now += gap;
    keys.Expire(now);
    take();
  }
  keys.Expire(now + CallerKeys::kSequencePauseMilliseconds);
  take();
  return out;
}

TEST(TypedUtf8, ACharacterIsItsCodePage437KeyALoneByteStaysWhatItIs) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::uint64_t gap;
    std::string keys;
  };
  const Case cases[] = {
      {"letters of two bytes", {"Zoë Straße"}, 0, "Zo\x89 Stra\xe1\x65"},
      {"a box line of three bytes", {"\xe2\x94\x80"}, 0, "\xc4"},
      {"not in the code page: dropped",
       {"a\xe2\x82\xac"
        "b"},
       0,
       "ab"},
      {"a glyph of a control byte: dropped, never that key", {"\xe2\x98\xba\r"}, 0, "\r"},
      {"a character of four bytes: dropped", {"\xf0\x9f\x98\x80!"}, 0, "!"},
      {"a lone continuation byte: code page 437", {"Caf\x82"}, 0, "Caf\x82"},
      {"a lead byte before a letter",
       {"\xc3"
        "a"},
       0,
       "\xc3\x61"},
      {"a lead byte at the end", {"\xc3"}, 0, "\xc3"},
      {"broken after two bytes of three", {"\xe2\x94x"}, 0, "\xe2\x94x"},
      {"an overlong form is no character", {"\xc0\xaf"}, 0, "\xc0\xaf"},
      {"a surrogate is no character", {"\xed\xa0\x80"}, 0, "\xed\xa0\x80"},
      {"split within the pause", {"\xc3", "\xab"}, 10, "\x89"},
      {"split past the pause: typed by hand", {"\xc3", "\xab"}, 300, "\xc3\xab"},
      {"a key sequence after a lead byte", {"\xc3\x1b[A-"}, 0, "\xc3-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TypedKeys(c.pieces, c.gap), c.keys);
  }
  // On a port that translates, the bytes have been decoded already: never twice.
  EXPECT_EQ(TypedKeys({"\xc3\xab"}, 0, false), "\xc3\xab");
}

TEST(CallerCharsetSetting, TheThreeValues) {
  EXPECT_EQ(*ParseCharsetSetting(""), CharsetSetting::cp437);
  EXPECT_EQ(*ParseCharsetSetting("cp437"), CharsetSetting::cp437);
  EXPECT_EQ(*ParseCharsetSetting("utf8"), CharsetSetting::utf8);
  EXPECT_EQ(*ParseCharsetSetting("auto"), CharsetSetting::automatic);
  for (const char* wrong : {"UTF-8", "latin1", "utf8 "}) {
    const Result<CharsetSetting> parsed = ParseCharsetSetting(wrong);
    ASSERT_FALSE(parsed) << wrong;
    EXPECT_NE(parsed.Error().find("TALLYPAY_CHARSET"), std::string::npos);
  }
}

// The port over telnet: the link takes its commands out first, so a character split by one
// comes out whole, and the door's 255 (a blank in the code page) goes out as UTF-8, never as a
// byte to double.
TEST(SerialDriverCharset, TranslatesBothWaysAcrossReadsAndTelnetCommands) {
  testing::FakeClock clock;
  testing::FakeLink link;
  testing::FakeConsole console;
  testing::FakeWaiter waiter{clock, link, console};
  SerialDriver driver{clock, waiter};
  testing::FakeLinkOpener opener(link);
  driver.SerialOpen(std::make_unique<TelnetLink>(*opener.Open(LinkRequest{.comPort = 1})));
  driver.SetCharset(CallerCharset::utf8);
  link.output.clear();

  std::string read;
  auto readAll = [&] {
    while (driver.SerialCharReady()) read.push_back(static_cast<char>(driver.SerialReadByte()));
  };
  // é split by a no-operation command, ═ split across two reads, IAC IAC inside nothing.
  link.incoming = "a\xc3\xff\xf1\xa9\xe2";
  readAll();
  link.incoming = "\x95\x90\x13z";  // an XOFF among them never reaches the ring
  readAll();
  EXPECT_EQ(read, "a\x82\xcdz");

  driver.SerialSendText("\xc9\xcd");
  driver.SerialSendText("\x1b[1;3");
  driver.SerialSendText("3m\xff\r\n");
  driver.Flush();
  EXPECT_EQ(link.output, "╔═\x1b[1;33m\u00a0\r\n");

  // Back to code page 437: the bytes as they are, 255 doubled by telnet.
  driver.SetCharset(CallerCharset::cp437);
  link.output.clear();
  driver.SerialSendText("\xcd\xff");
  driver.Flush();
  EXPECT_EQ(link.output, "\xcd\xff\xff");
}

}  // namespace
}  // namespace tallypay
