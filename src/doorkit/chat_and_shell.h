// The sysop stepping into a call: chat (split screen or line by line) and the shell, both built on
// the door kit's operations alone. The door's screen is copied when either starts and rebuilt on
// both sides when it ends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/local_screen.h"
#include "platform/console.h"
#include "platform/shell.h"

namespace tallypay {

class Door;

class ChatAndShell {
 public:
  ChatAndShell(Door& door, Console& console, Shell& shell)
      : door_(door), console_(console), shell_(shell) {}
  ChatAndShell(const ChatAndShell&) = delete;
  ChatAndShell& operator=(const ChatAndShell&) = delete;

  // Runs a chat until the sysop presses ESC.
  void ChatMode();
  // Runs the sysop's command interpreter and rebuilds the screens afterwards.
  void DosShell();
  // True exactly while ChatMode runs (a shell started from the chat included).
  [[nodiscard]] bool InChat() const { return inChat_; }

 private:
  // A screen copy holds cells row by row, character and attribute, as SaveScreenRect takes them;
  // a chat half that scrolls keeps its last four rows in ScrollRows.
  using ScreenCopy = std::array<Cell, kScreenColumns * kScreenRows>;
  using ScrollRows = std::array<Cell, 4 * kScreenColumns>;
  struct ChatSide;

  void SaveScreenRect(int column1, int row1, int column2, int row2, std::span<Cell> buffer) const;
  void RestoreScreenRect(int column1, int row1, int column2, int row2,
                         std::span<const Cell> buffer);
  void RepaintFromCopy(const ScreenCopy& copy);
  // Both screens back as they were: the colour, a clear, the copy, and the cursor.
  void Rebuild(const ScreenCopy& copy, int column, int row, std::uint8_t attribute);

  void SplitScreenChat();
  // The sysop's key of the split-screen chat, read with DoorGetKey's checks.
  [[nodiscard]] std::uint8_t ChatKey();
  void ChatChecks();
  void ChatType(ChatSide& side, std::uint8_t k);
  [[nodiscard]] std::string ChatWordWrap(std::string_view line, std::uint8_t k);
  void ChatScroll(const ChatSide& side);
  void LineChat();
  void LineChatChar(std::uint8_t k);
  void EndChat(int column, int row, std::uint8_t attribute);

  Door& door_;
  Console& console_;
  Shell& shell_;
  bool inChat_ = false;
  ScreenCopy chatCopy_{};   // taken when chat starts
  ScreenCopy shellCopy_{};  // taken when the shell starts (possibly from inside chat)
  ScrollRows scrollRows_{};
  long chatStart_ = 0;  // seconds since midnight of the last status refresh in line chat
};

}  // namespace tallypay
