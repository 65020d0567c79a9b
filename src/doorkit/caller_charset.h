// The caller's character set. The door's texts are code page 437; a caller whose terminal
// decodes UTF-8 (and whose host does not translate for it) gets every character translated to
// UTF-8 on the way out, and has what it types translated back on the way in. Escape sequences,
// RIP script lines and the control bytes that act (line ends, backspace, tab, form feed, bell)
// go out as they are. Both directions keep their place between calls, so a character or a
// sequence split across writes or reads comes out whole. No system calls: pure byte work.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace tallypay {

// TALLYPAY_CHARSET: cp437 sends the bytes as they are, utf8 translates, automatic (auto) asks the
// caller's terminal at start-up.
enum class CharsetSetting { cp437, utf8, automatic };

// The setting as the environment gives it (empty: the default, cp437).
[[nodiscard]] Result<CharsetSetting> ParseCharsetSetting(std::string_view text);

// What the caller's link carries.
enum class CallerCharset { cp437, utf8 };

// Code page 437 text to UTF-8 as the caller's terminal shows it.
class Utf8Output {
 public:
  // Appends the translation of bytes to out.
  void Translate(std::string_view bytes, std::string& out);

 private:
  enum class State {
    text,
    escape,    // after ESC
    sequence,  // ESC "[" and what follows up to the final byte
    ripStart,  // "!" at the start of a line: a RIP command when "|" follows
    ripLine,   // a RIP command line, up to its line end
  };
  State state_ = State::text;
  bool lineStart_ = true;
  bool ripContinued_ = false;  // the RIP line ends in "\": the next line carries on with it
};

// UTF-8 from the caller to code page 437: a character the code page has becomes its byte; one it
// has not, the glyphs of the control bytes included (they would become control keys), and every
// broken, overlong or unfinished sequence are dropped.
class Utf8Input {
 public:
  // One received byte; the code page 437 byte it completes, if any.
  [[nodiscard]] std::optional<std::uint8_t> Receive(std::uint8_t byte);
  // Forgets a character half received.
  void Clear() { needed_ = 0; }

 private:
  char32_t codePoint_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  // The range the next continuation byte must be in (narrower after some lead bytes, which rules
  // out overlong forms, surrogates and code points past U+10FFFF).
  std::uint8_t lowest_ = 0x80;
  std::uint8_t highest_ = 0xBF;
};

// What a UTF-8 terminal types on a link that carries code page 437: a host that translates only
// the door's output for such a caller (Synchronet, ENiGMA) hands its keys on as UTF-8. The bytes
// of one valid UTF-8 character become its code page 437 byte, or nothing where the code page has
// not got it (or has it only as the glyph of a control byte); every other byte of 128-255 stays
// the code page 437 character it is. A character's bytes arrive together: ones left waiting for
// the rest are released as they stand.
class TypedUtf8 {
 public:
  struct Released {
    std::array<std::uint8_t, 3> bytes{};
    int count = 0;
    // The byte was taken as part of a character (and what it completed is in bytes); otherwise
    // it is the caller's to take as it stands, after the bytes released.
    bool taken = false;
  };
  [[nodiscard]] Released Receive(std::uint8_t byte);
  // The bytes held for a character that was not finished, as they stand.
  [[nodiscard]] Released Release();
  [[nodiscard]] bool Holding() const { return held_ > 0; }
  void Clear() { held_ = 0; }

 private:
  std::array<std::uint8_t, 3> bytes_{};
  int held_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  char32_t codePoint_ = 0;
  std::uint8_t lowest_ = 0x80;
  std::uint8_t highest_ = 0xBF;
};

}  // namespace tallypay
