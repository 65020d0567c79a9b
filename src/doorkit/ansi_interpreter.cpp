// The local ANSI interpreter's state machine: plain, escape, bracket, parameters.
#include "doorkit/ansi_interpreter.h"

namespace tallypay {

namespace {

// The control bytes the local screen acts on.
namespace control {
constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kDelete = 127;
}  // namespace control

// The final bytes of the control sequences the local screen follows, by their names.
namespace csi {
constexpr char kCursorUp = 'A';                // CUU
constexpr char kCursorDown = 'B';              // CUD
constexpr char kCursorForward = 'C';           // CUF
constexpr char kCursorBack = 'D';              // CUB
constexpr char kCursorPosition = 'H';          // CUP: row;column
constexpr char kCursorPositionAlso = 'F';      // taken as CUP, as the DOS console takes it
constexpr char kEraseDisplay = 'J';            // ED: 2 clears the window
constexpr char kEraseLine = 'K';               // EL: to the end of the row
constexpr char kSelectGraphicRendition = 'm';  // SGR: colours and attributes
constexpr char kSaveCursor = 's';              // SCOSC
constexpr char kRestoreCursor = 'u';           // SCORC
}  // namespace csi

}  // namespace

std::string BuildSgr(std::uint8_t attribute) {
  std::string sgr = "\x1b[0";
  if (attribute & 0x80) sgr += ";5";
  if (attribute & 0x08) sgr += ";1";
  sgr += ";3";
  sgr += static_cast<char>('0' + AnsiColorDigit(attribute & 7));
  sgr += ";4";
  sgr += static_cast<char>('0' + AnsiColorDigit((attribute >> 4) & 7));
  sgr += 'm';
  return sgr;
}

std::uint16_t ParseLeadingNumber(std::string_view& text) {
  std::uint16_t value = 0;
  while (!text.empty() && IsDigit(text.front())) {
    value = static_cast<std::uint16_t>(value * 10 + (text.front() - '0'));
    text.remove_prefix(1);
  }
  return value;
}

void AnsiInterpreter::Write(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p != end) {
    // Runs of ordinary glyphs need none of the state machine.
    if (state_ == State::plain) {
      while (p != end && (*p >= 32 ? *p != 127 : false)) screen_.PutGlyph(*p++);
      if (p == end) break;
    }
    WriteChar(*p++);
  }
}

void AnsiInterpreter::WriteChar(std::uint8_t c) {
  switch (state_) {
    case State::plain:
      Plain(c);
      break;
    case State::escape:
      Escape(c);
      break;
    case State::bracket:
      Bracket(c);
      break;
    case State::parameters:
      Parameters(c);
      break;
  }
}

void AnsiInterpreter::Plain(std::uint8_t c) {
  switch (c) {
    case control::kNul:
      break;
    case control::kBackspace:
    case control::kDelete:
      screen_.DestructiveBackspace();
      break;
    case control::kTab:
      // Tab stops at columns 1, 9, 17, ... 73; from 73 on the blanks run on to the next row.
      do {
        screen_.PutGlyph(' ');
      } while ((screen_.Column() - 1) % 8 != 0);
      break;
    case control::kFormFeed:
      screen_.ClearWindow();
      break;
    case control::kEscape:
      pendingEscape_ = "\x1b";
      state_ = State::escape;
      break;
    default:
      // CR, LF, BEL and glyphs as after a lone ESC (backspace was taken above).
      Uninterpreted(c);
      break;
  }
}

void AnsiInterpreter::Uninterpreted(std::uint8_t c) {
  switch (c) {
    case control::kCarriageReturn:
      screen_.CarriageReturn();
      break;
    case control::kLineFeed:
      screen_.LineFeed();
      break;
    case control::kBell:
      screen_.Bell();
      break;
    case control::kBackspace:
      screen_.CursorLeft();
      break;
    default:
      screen_.PutGlyph(c);
      break;
  }
}

void AnsiInterpreter::Escape(std::uint8_t c) {
  if (c == '[') {
    pendingEscape_.PushBack('[');
    state_ = State::bracket;
    return;
  }
  screen_.PutGlyph(control::kEscape);
  if (c == control::kEscape) return;  // the second ESC opens a new sequence
  Reset();
  Uninterpreted(c);
}

void AnsiInterpreter::Bracket(std::uint8_t c) {
  if (IsDigit(static_cast<char>(c))) {
    pendingEscape_.PushBack(static_cast<char>(c));
    state_ = State::parameters;
    return;
  }
  Reset();
  switch (c) {
    case csi::kSaveCursor:
      savedColumn_ = screen_.Column();
      savedRow_ = screen_.Row();
      break;
    case csi::kRestoreCursor:
      screen_.GotoXY(savedColumn_, savedRow_);
      break;
    case csi::kEraseLine:
      screen_.ClearToEndOfRow();
      break;
    case csi::kCursorPosition:
    case csi::kCursorPositionAlso:
      screen_.GotoXY(1, 1);
      break;
    case csi::kCursorUp:
      MoveBy(0, -1);
      break;
    case csi::kCursorDown:
      MoveBy(0, 1);
      break;
    case csi::kCursorForward:
      MoveBy(1, 0);
      break;
    case csi::kCursorBack:
      MoveBy(-1, 0);
      break;
    default:
      break;  // dropped; the byte is consumed and not shown
  }
}

void AnsiInterpreter::Parameters(std::uint8_t c) {
  if (IsDigit(static_cast<char>(c)) || c == ';') {
    if (pendingEscape_.Full()) {
      Reset();  // a sequence longer than the collector holds is dropped
      return;
    }
    pendingEscape_.PushBack(static_cast<char>(c));
    return;
  }
  // The parameters follow ESC "[" in the collected text.
  const std::string parameters(pendingEscape_.View().substr(2));
  Reset();
  FinishSequence(parameters, static_cast<char>(c));
}

void AnsiInterpreter::FinishSequence(std::string_view parameters, char final) {
  std::string_view rest = parameters;
  switch (final) {
    case csi::kCursorPosition:
    case csi::kCursorPositionAlso: {
      const int row = ParseLeadingNumber(rest);
      if (rest.empty() || rest.front() != ';') {
        screen_.GotoXY(1, row);
        return;
      }
      rest.remove_prefix(1);
      if (rest.empty() || !IsDigit(rest.front())) return;
      const int column = ParseLeadingNumber(rest);
      screen_.GotoXY(column, row);
      return;
    }
    case csi::kCursorUp:
      MoveBy(0, -ParseLeadingNumber(rest));
      return;
    case csi::kCursorDown:
      MoveBy(0, ParseLeadingNumber(rest));
      return;
    case csi::kCursorForward:
      MoveBy(ParseLeadingNumber(rest), 0);
      return;
    case csi::kCursorBack:
      MoveBy(-ParseLeadingNumber(rest), 0);
      return;
    case csi::kEraseDisplay:
      if (ParseLeadingNumber(rest) == 2) screen_.ClearWindow();
      return;
    case csi::kSelectGraphicRendition:
      for (;;) {
        ApplySgr(ParseLeadingNumber(rest));
        if (rest.empty() || rest.front() != ';') return;
        rest.remove_prefix(1);
      }
    default:
      return;
  }
}

void AnsiInterpreter::MoveBy(int columns, int rows) {
  screen_.GotoXY(screen_.Column() + columns, screen_.Row() + rows);
}

void AnsiInterpreter::ApplySgr(std::uint16_t value) {
  std::uint8_t& attr = screen_.currentAttr;
  if (value == 0) {
    attr = 7;
  } else if (value == 1) {
    attr |= 0x08;
  } else if (value == 5) {
    attr |= 0x80;
  } else if (value >= 30 && value <= 37) {
    attr = static_cast<std::uint8_t>((attr & ~0x07) | AnsiColorDigit(value - 30));
  } else if (value >= 40 && value <= 47) {
    attr = static_cast<std::uint8_t>((attr & ~0x70) | (AnsiColorDigit(value - 40) << 4));
  }
}

}  // namespace tallypay
