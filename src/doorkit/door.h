// The door kit: everything between the order logic and the caller and sysop. One Door serves one
// run; it owns CallerInfo, the local screen, the caller's port and the status line, and offers
// the kit's operations by their names: output (DoorWrite...), input (DoorGetKey...), start-up
// (DoorInit), the status line, emulation detection, chat and the shell.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/ansi_interpreter.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_exit.h"
#include "doorkit/local_screen.h"
#include "doorkit/serial_driver.h"
#include "platform/platform.h"

namespace tallypay {

// PC scan codes of the sysop's keys.
namespace scan {
inline constexpr std::uint8_t kAltD = 32;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
}  // namespace scan

inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;

class Door {
 public:
  // arguments: the command-line parameters after the program name.
  Door(Platform& platform, std::vector<std::string> arguments);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  CallerInfo callerInfo;

  // ---- Start-up and the end of the door
  void DoorInit();
  void ReadDoorConfig();
  // Runs once, whatever ended the door; a second call does nothing.
  void DoorExitHandler();
  // An unexpected input/output failure: a one-line report locally and on stderr.
  void ReportIoFailure(std::string_view detail);
  // The start-up failure the door ended on when neither a console nor stderr could show it to
  // the sysop (the caller's own terminal is never used for it); empty otherwise.
  [[nodiscard]] const std::string& UnshownStartupFailure() const { return unshownStartupFailure_; }

  // ---- Caller output
  void DoorWrite(std::string_view text);
  void DoorWriteLn(std::string_view text);
  void DoorWriteInt(std::int16_t value);
  void DoorSetColor(int foreground, int background);
  [[nodiscard]] int DoorGetFg() const { return screen_.currentAttr & 15; }
  [[nodiscard]] int DoorGetBg() const { return screen_.currentAttr >> 4; }
  void DoorClrScr();
  void DoorGotoXY(int column, int row);
  void LocalWrite(std::string_view text) { interpreter_.Write(text); }
  void LocalWriteChar(std::uint8_t c) { interpreter_.WriteChar(c); }
  void LocalSetColor(int foreground, int background);

  // ---- Status line and time accounting
  void DrawStatusLine(bool clearFirst);
  [[nodiscard]] std::int16_t MinutesOn();
  [[nodiscard]] std::int16_t MinutesLeft();
  void HideCursor() { cursorVisible_ = false; }
  void ShowCursor() { cursorVisible_ = true; }
  int statusVariant = 0;  // 0 caller information, 1 the sysop's keys

  // ---- Caller input, time limits and carrier loss
  [[nodiscard]] std::uint8_t DoorGetKey();
  [[nodiscard]] std::uint8_t HandleLocalKey();
  [[nodiscard]] std::string DoorReadLine();
  [[nodiscard]] std::string DoorReadLineMax(std::int16_t maximum);
  void DoorShowFile(std::string_view name, bool pause);

  // ---- The two screen routines every screen uses
  void WriteBlankLines(std::int16_t count);
  void PressEnterPrompt();

  // ---- Emulation detection
  [[nodiscard]] std::uint16_t WaitSerialByte(std::uint16_t seconds);
  [[nodiscard]] bool DetectRip();
  [[nodiscard]] bool DetectAnsi();

  // ---- Chat and the shell
  void ChatMode();
  void DosShell();
  bool inChat = false;

  // ---- For the order logic: the clock, files in the door's directory, the port
  [[nodiscard]] LocalTime Now() { return platform_.clock.Now(); }
  // A file named in the door's directory, found by exact name first, then ignoring case.
  [[nodiscard]] std::filesystem::path DoorFile(std::string_view name) const;
  // A path as configured (the order file, the drop-file directory): relative to the door's
  // directory, used as written.
  [[nodiscard]] std::filesystem::path ConfiguredPath(std::string_view path) const;
  [[nodiscard]] const PlatformOptions& Options() const { return platform_.options; }
  [[nodiscard]] Files& FileSystem() { return platform_.files; }
  [[nodiscard]] SerialDriver& Serial() { return serial_; }
  [[nodiscard]] const LocalScreen& Screen() const { return screen_; }
  [[nodiscard]] LocalScreen& Screen() { return screen_; }
  [[nodiscard]] const std::vector<std::string>& Arguments() const { return arguments_; }
  // Shows the cells to the sysop now (the door does so by itself whenever it waits).
  void Present();
  // Waits, with output handed over and the screen presented first.
  void Pause(int milliseconds);

 private:
  [[noreturn]] void StartupFailure(std::string_view message);
  // "/L" as the second parameter: the sysop at the console, no caller and no link.
  [[nodiscard]] bool LocalLogonAsked() const;
  void StartupNotice(std::string_view text);
  void LocalLogon();
  [[nodiscard]] std::string ReadConsoleLine();
  [[nodiscard]] bool LocalKeyWaiting();
  // One round of the checks of a key wait, then a wait for input of at most a second.
  void WaitChecks(long& minuteStart, int& idleMinutes);
  [[noreturn]] void LossOfCarrier();
  [[noreturn]] void EndCallWithMessage(std::string_view message);
  // Hands output over, presents the screen, and waits for input or the time-out.
  void Idle(int milliseconds, bool console, bool link);
  [[nodiscard]] long NowSeconds() { return platform_.clock.Now().SecondsSinceMidnight(); }

  // Chat and shell pieces. A screen copy holds cells row by row, character and attribute, as
  // SaveScreenRect takes them; a chat half that scrolls keeps its last four rows in ScrollRows.
  using ScreenCopy = std::array<Cell, kScreenColumns * kScreenRows>;
  using ScrollRows = std::array<Cell, 4 * kScreenColumns>;
  void SaveScreenRect(int column1, int row1, int column2, int row2, std::span<Cell> buffer) const;
  void RestoreScreenRect(int column1, int row1, int column2, int row2,
                         std::span<const Cell> buffer);
  void RepaintFromCopy(const ScreenCopy& copy);
  void SplitScreenChat();
  void LineChat();
  void LineChatChar(std::uint8_t k);
  struct ChatSide;
  void ChatType(ChatSide& side, std::uint8_t k);
  [[nodiscard]] std::string ChatWordWrap(std::string_view line, std::uint8_t k);
  void ChatScroll(int color);
  void EndChat(int column, int row, std::uint8_t attribute);
  // One key of one side of the split-screen chat, read with DoorGetKey's checks.
  [[nodiscard]] std::uint8_t ChatKey(bool local);

  Platform& platform_;
  std::vector<std::string> arguments_;
  LocalScreen screen_;
  AnsiInterpreter interpreter_{screen_};
  SerialDriver serial_;
  long doorStart_ = 0;  // seconds since midnight
  bool cursorVisible_ = true;
  bool exitHandlerRan_ = false;
  std::string unshownStartupFailure_;
  ScreenCopy chatCopy_{};   // taken when chat starts
  ScreenCopy shellCopy_{};  // taken when the shell starts (possibly from inside chat)
  ScrollRows scrollRows_{};
  long chatStart_ = 0;  // seconds since midnight of the last status refresh in line chat
};

// Whole seconds from an earlier to a later reading, with 86400 added when midnight has passed.
[[nodiscard]] constexpr long SecondsBetween(long earlier, long later) {
  return later < earlier ? later + 86400 - earlier : later - earlier;
}

}  // namespace tallypay
