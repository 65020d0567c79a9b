// The door kit: everything between the order logic and the caller and sysop. One Door serves one
// run; it owns CallerInfo, the local screen, the caller's port and the status line, and offers
// the kit's operations by their names: output (DoorWrite...), input (DoorGetKey...) and the
// waits, start-up (DoorInit), the status line and emulation detection. Its parts have headers of
// their own (the port, the local screen and its interpreter, the caller's keys, the status line);
// the operations are defined by topic in door.cpp, door_startup.cpp, door_output.cpp,
// door_input.cpp and emulation_detection.cpp, as the sections below name them. The sysop's chat
// and shell are a class of their own over these operations, started from the sysop's keys.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/ansi_interpreter.h"
#include "doorkit/caller_charset.h"
#include "doorkit/caller_info.h"
#include "doorkit/caller_keys.h"
#include "doorkit/chat_and_shell.h"
#include "doorkit/door_config.h"
#include "doorkit/door_exit.h"
#include "doorkit/emulation_detection.h"
#include "doorkit/kit_settings.h"
#include "doorkit/local_screen.h"
#include "doorkit/serial_driver.h"
#include "doorkit/status_line.h"
#include "platform/pc_color.h"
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

// How a wait ends the door once the caller's carrier has gone: the key waits and the split-screen
// chat say so first; the probes and the line chat end without a word.
enum class CarrierLoss { withMessage, quietly };

// What a wait listens to besides the caller's link (every wait of a remote call has that).
struct WaitFor {
  bool console = true;  // the sysop's keys end the wait as well
  CarrierLoss carrierLoss = CarrierLoss::withMessage;
};

class Door {
 public:
  // arguments: the command-line parameters after the program name.
  Door(Platform& platform, KitSettings settings, std::vector<std::string> arguments);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  [[nodiscard]] const CallerInfo& Caller() const { return callerInfo; }
  // The caller's terminal shows ANSI after all (it answered the query) or no longer does.
  void SetAnsiGraphics(bool on) { callerInfo.ansiGraphics = on; }

  // ---- Start-up and the end of the door (door_startup.cpp)
  void DoorInit();
  void ReadDoorConfig();
  // Runs once, whatever ended the door; a second call does nothing.
  void DoorExitHandler();
  // An unexpected input/output failure: a one-line report locally and on stderr.
  void ReportIoFailure(std::string_view detail);
  // A message the door ends on that its log could not keep: shown locally and on stderr, never
  // to the caller.
  void ReportUnlogged(std::string_view message);
  // The start-up failure the door ended on (shown to the sysop where a console or stderr could,
  // never on the caller's terminal), for the door's log; empty when there was none.
  [[nodiscard]] const std::string& StartupFailureMessage() const { return startupFailure_; }
  // Whether the console or stderr took that message: then a log that cannot take it loses nothing.
  [[nodiscard]] bool StartupFailureShown() const { return startupFailureShown_; }

  // ---- Caller output (door_output.cpp)
  void DoorWrite(std::string_view text);
  void DoorWriteLn(std::string_view text);
  void DoorWriteInt(std::int16_t value);
  void DoorSetColor(PcColor foreground, PcColor background);
  [[nodiscard]] PcColor DoorGetFg() const { return ForegroundOf(screen_.currentAttr); }
  [[nodiscard]] PcColor DoorGetBg() const { return BackgroundOf(screen_.currentAttr); }
  void DoorClrScr();
  void DoorGotoXY(int column, int row);
  void LocalWrite(std::string_view text) { interpreter_.Write(text); }

  // ---- Status line and time accounting (door.cpp, over status_line.h)
  void DrawStatusLine(bool clearFirst);
  [[nodiscard]] std::int16_t MinutesOn();
  [[nodiscard]] std::int16_t MinutesLeft();
  // Seconds until the caller's time is up (the door ends then).
  [[nodiscard]] long SecondsLeft();

  // ---- Caller input, time limits and carrier loss (door_input.cpp)
  [[nodiscard]] std::uint8_t DoorGetKey();
  // The caller's next key (or the sysop's ordinary one) within milliseconds, nothing once they
  // have passed. A key wait in every other way (a lost carrier, the time limit and a signal end
  // the door, the sysop's keys are carried out, the status line is kept current) but for the idle
  // limit: a caller told to wait for something else is not idle.
  [[nodiscard]] std::optional<std::uint8_t> DoorGetKeyWithin(std::int64_t milliseconds);
  [[nodiscard]] std::uint8_t HandleLocalKey();
  [[nodiscard]] std::string DoorReadLine();
  [[nodiscard]] std::string DoorReadLineMax(std::int16_t maximum);
  // The same line read into line, which holds what is typed so far at every moment: a call that
  // ends in the middle leaves it there.
  void DoorReadLineMax(std::int16_t maximum, std::string& line);
  // False when the file is not there (or is no file the door can show), so that the caller may
  // draw a screen of its own in its place; the file shown, or stopped at the more-prompt: true.
  bool DoorShowFile(std::string_view name, bool pause);
  // The caller's next key when one has come whole, without waiting: a key sequence of the
  // caller's terminal is taken whole and dropped, DEL is Backspace, a lone ESC is ESC once the
  // pause after it has passed. DoorGetKey's caller keys, and chat's.
  [[nodiscard]] std::optional<std::uint8_t> TakeCallerKey();
  // Milliseconds until a sequence the caller's terminal left unfinished is given up (a wait must
  // end by then), or kNothingDue.
  [[nodiscard]] std::int64_t CallerKeyDue();
  // Drops the keys already waiting, the caller's and the sysop's ordinary ones (the sysop's
  // function keys are carried out): what was typed past the end of an input that ends by itself
  // must not answer the question that follows it.
  void DropWaitingKeys();

  // ---- Waiting (door_input.cpp): every wait of the door is rounds of its own checks and this
  // service step
  // Ends the door when the caller's carrier has gone (in a remote call) or a termination signal
  // has come.
  void EndIfCallGone(CarrierLoss loss);
  // Hands output over, ends the door as EndIfCallGone does, presents the screen, then sleeps
  // until input comes, a signal or a hang-up arrives, or dueMilliseconds have passed since the
  // call (the next check of the waiting loop; kNothingDue for none). A link whose carrier cannot
  // wake the sleep is looked at every second.
  void AwaitInput(const WaitFor& what, std::int64_t dueMilliseconds);
  static constexpr std::int64_t kNothingDue = INT64_MAX;

  // ---- The two screen routines every screen uses (door_output.cpp)
  void WriteBlankLines(std::int16_t count);
  void PressEnterPrompt();

  // ---- Emulation detection (emulation_detection.cpp)
  [[nodiscard]] std::uint16_t WaitSerialByte(std::uint16_t seconds);
  // The next received byte, or FFFFh once the clock's milliseconds reach the deadline; ends the
  // door quietly when the carrier goes.
  [[nodiscard]] std::uint16_t WaitSerialByteUntil(std::uint64_t deadlineMilliseconds);
  // The caller's emulation: as TALLYPAY_EMULATION gives it, ANSI in a local call, else what the
  // terminal answers to the RIP and ANSI queries sent together (ASCII when it answers nothing
  // in time). An ANSI terminal is then asked about UTF-8 (DetectCharset).
  [[nodiscard]] Emulation DetectEmulation();
  // Whether the caller's terminal shows ANSI (chat asks): the ANSI query alone.
  [[nodiscard]] bool DetectAnsi();
  // With TALLYPAY_CHARSET=auto, for a terminal that answered the ANSI query: asks whether it
  // decodes UTF-8, and translates from then on if it does.
  void DetectCharset();

  // ---- Chat and the shell, which the sysop's F10 and Alt+D start (chat_and_shell.h)
  [[nodiscard]] ChatAndShell& Sysop() { return chatAndShell_; }

  // ---- For the order logic and the tests: the clock, the door's paths, the port, the screen
  // (door.cpp, door_output.cpp)
  [[nodiscard]] LocalTime Now() { return platform_.clock.Now(); }
  // Monotonic milliseconds, for the length of a wait.
  [[nodiscard]] std::uint64_t Milliseconds() { return platform_.clock.Milliseconds(); }
  // A file named in the door's directory, found by exact name first, then ignoring case.
  [[nodiscard]] std::filesystem::path DoorFile(std::string_view name) const;
  // A path as configured (the order file, the drop-file directory): relative to the door's
  // directory, used as written.
  [[nodiscard]] std::filesystem::path ConfiguredPath(std::string_view path) const;
  // The door configuration file the command line names, found as ConfiguredPath finds it.
  [[nodiscard]] std::optional<std::filesystem::path> ConfigurationFile() const;
  // The door's directory.
  [[nodiscard]] const std::filesystem::path& Directory() const { return platform_.workDir; }
  // The kind of drop file read at start-up; nothing after a local logon, which reads none.
  [[nodiscard]] std::optional<BbsType> DropFileType() const { return dropFileType_; }
  [[nodiscard]] SerialDriver& Serial() { return serial_; }
  [[nodiscard]] const LocalScreen& Screen() const { return screen_; }
  [[nodiscard]] LocalScreen& Screen() { return screen_; }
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
  // The line reader of DoorReadLine and DoorReadLineMax: at most limit keys are taken into line.
  void ReadLine(int limit, std::string& line);
  // Erases the character before the cursor on both screens.
  void EchoBackspace();
  void LocalWriteChar(std::uint8_t c) { interpreter_.WriteChar(c); }
  [[nodiscard]] bool LocalKeyWaiting();
  // The sysop's next key: one taken while output was held first.
  [[nodiscard]] std::uint8_t ReadLocalKey();
  // The port's wait while flow control holds output: the sysop's screen and status line kept
  // current, the sysop's keys taken (F9 ends the door at once, the others wait for the next key
  // wait).
  void WaitWhileOutputHeld(WaitSet set, int milliseconds);
  void HideCursor() { cursorVisible_ = false; }
  void ShowCursor() { cursorVisible_ = true; }
  struct KeyWait;
  // The time and idle limits of one round of a key wait; gives the milliseconds until the next
  // of them is due.
  [[nodiscard]] std::int64_t KeyWaitChecks(KeyWait& wait);
  [[noreturn]] void LossOfCarrier();
  [[noreturn]] void EndCallWithMessage(std::string_view message);
  [[nodiscard]] long NowSeconds() { return platform_.clock.Now().SecondsSinceMidnight(); }
  // The probes: bytes the caller typed before a query are no answer to it.
  void DiscardTypedAhead();
  // When the answer timeout of a query sent now runs out (3 s, 6 s below 2400 bps).
  [[nodiscard]] std::uint64_t AnswerDeadline();
  // The answer to the queries just sent, read to its final byte.
  [[nodiscard]] TerminalAnswer::Kind ReadTerminalAnswer(bool ripAsked);

  Platform& platform_;
  KitSettings settings_;
  std::vector<std::string> arguments_;
  // The record keeps its own name (CallerInfo.timeLeft and the like).
  CallerInfo callerInfo;
  LocalScreen screen_;
  AnsiInterpreter interpreter_{screen_};
  SerialDriver serial_;
  CallerKeys callerKeys_;
  CharsetSetting charsetSetting_ = CharsetSetting::cp437;
  EmulationSetting emulationSetting_ = EmulationSetting::probe;
  bool cursorVisible_ = true;
  bool exitHandlerRan_ = false;
  std::string startupFailure_;
  bool startupFailureShown_ = false;
  std::optional<BbsType> dropFileType_;
  StatusLine statusLine_;
  // The sysop's keys taken while output was held, in order, for the next key wait.
  std::deque<std::uint8_t> heldLocalKeys_;
  ChatAndShell chatAndShell_{*this, platform_.console, platform_.shell};
};

}  // namespace tallypay
