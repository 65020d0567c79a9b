// The sysop's console: the keyboard (ordinary keys as one byte, function keys as 0 followed by
// the PC scan code) and a place to present the 80x25 cell screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cell_buffer.h"

namespace tallypay {

class Console {
 public:
  virtual ~Console() = default;
  [[nodiscard]] virtual bool HasKeyboard() const = 0;
  // True when a key byte is waiting; never blocks.
  [[nodiscard]] virtual bool KeyWaiting() = 0;
  // The next key byte; only called when KeyWaiting() said so.
  [[nodiscard]] virtual std::uint8_t ReadKey() = 0;
  // Shows the cells; column and row are the whole-screen cursor position.
  virtual void Present(const CellBuffer& cells, int cursorColumn, int cursorRow,
                       bool cursorVisible) = 0;
  virtual void Beep() = 0;
  // A descriptor that becomes readable when a key arrives, or -1.
  [[nodiscard]] virtual int PollFd() const = 0;
  // Hands the terminal to a child program, leaving notice on it; Resume takes it back and
  // forgets what was presented, so that the next Present redraws everything.
  virtual void Suspend(std::string_view notice) = 0;
  virtual void Resume() = 0;
  // A message that must outlive the console, written once the terminal is restored to stderr
  // (unless stderr is the caller's) or to the console's own terminal. False when it can reach
  // the sysop nowhere.
  virtual bool ReportAfterClose(std::string_view message) = 0;
  // The console turned out to be the caller's own terminal (the link the host handed over): from
  // now on it draws, rings and reports nothing, and leaves the terminal as it found it.
  virtual void Withdraw() = 0;
  // Restores the terminal. Safe to call more than once.
  virtual void Close() = 0;
};

}  // namespace tallypay
