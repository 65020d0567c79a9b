// The local ANSI interpreter: renders door output on the local screen, acting on the colour and
// cursor sequences it knows and dropping the rest. Its state lives between writes, so a sequence
// may be split across several of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/local_screen.h"
#include "text/text.h"

namespace tallypay {

// The SGR sequence for a PC attribute: ESC "[0", ";5" for blink, ";1" for bright, ";3" and the
// foreground digit, ";4" and the background digit, "m".
[[nodiscard]] std::string BuildSgr(std::uint8_t attribute);

// Clears the caller's screen and homes the cursor: erase in display alone leaves the cursor where
// it is on VT and xterm terminals. Locally both halves clear the door window and home.
inline constexpr std::string_view kAnsiClearScreen = "\x1b[2J\x1b[H";

// Takes every leading digit off text and returns their value as a 16-bit number; 0 when text does
// not start with a digit.
[[nodiscard]] std::uint16_t ParseLeadingNumber(std::string_view& text);

// PC colour number (0-7) to ANSI colour digit and back: the table swaps 1 with 4 and 3 with 6.
[[nodiscard]] constexpr int AnsiColorDigit(int pcColor) {
  constexpr int kDigits[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDigits[pcColor & 7];
}

class AnsiInterpreter {
 public:
  enum class State { plain, escape, bracket, parameters };

  explicit AnsiInterpreter(LocalScreen& screen) : screen_(screen) {}

  // One step of the interpreter (LocalWriteChar).
  void WriteChar(std::uint8_t c);
  // Every byte of text in order (LocalWrite), with a fast path for runs of plain glyphs.
  void Write(std::string_view text);

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] std::string_view PendingEscape() const { return pendingEscape_.View(); }

 private:
  void Plain(std::uint8_t c);
  void Escape(std::uint8_t c);
  void Bracket(std::uint8_t c);
  void Parameters(std::uint8_t c);
  void FinishSequence(std::string_view parameters, char final);
  // A byte written without interpretation after a lone ESC.
  void Uninterpreted(std::uint8_t c);
  void MoveBy(int columns, int rows);
  void ApplySgr(std::uint16_t value);
  void Reset() {
    pendingEscape_.Clear();
    state_ = State::plain;
  }

  LocalScreen& screen_;
  State state_ = State::plain;
  LongText pendingEscape_;
  int savedColumn_ = 1;
  int savedRow_ = 1;
};

}  // namespace tallypay
