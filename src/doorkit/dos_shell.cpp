// The sysop's shell: the caller is told, the console is handed to the command interpreter, and
// afterwards the door's screen is rebuilt on both sides. The link stays open meanwhile, so what
// the caller types waits in the kernel and the receive ring.
#include "doorkit/chat_and_shell.h"
#include "doorkit/door.h"

namespace tallypay {

using enum PcColor;

namespace {
constexpr std::string_view kShellNotice = "Type EXIT to return to the door.....";

// Takes the console back however the shell ends, so that a failure report is still seen.
class ConsoleHandedOver {
 public:
  ConsoleHandedOver(Console& console, std::string_view notice) : console_(console) {
    console_.Suspend(notice);
  }
  ConsoleHandedOver(const ConsoleHandedOver&) = delete;
  ConsoleHandedOver& operator=(const ConsoleHandedOver&) = delete;
  ~ConsoleHandedOver() { console_.Resume(); }

 private:
  Console& console_;
};
}  // namespace

void ChatAndShell::DosShell() {
  LocalScreen& screen = door_.Screen();
  const int column = screen.Column();
  const int row = screen.Row();
  const std::uint8_t attribute = screen.currentAttr;
  SaveScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);

  door_.DoorSetColor(yellow, black);
  door_.DoorWriteLn("");
  door_.DoorWriteLn("Your sysop has dropped to DOS.....");

  // The sysop's side only.
  screen.currentAttr = 7;
  screen.ClearWindow();
  door_.LocalWrite(kShellNotice);
  door_.LocalWrite("\r\n");
  // The caller's line must be out before the shell holds the door for as long as it runs.
  door_.Serial().Flush();
  door_.Present();
  {
    ConsoleHandedOver handedOver(console_, kShellNotice);
    // Comes back in the directory it started in; a directory that cannot be entered again is an
    // input/output failure that ends the door.
    shell_.Run();
  }

  RestoreScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);
  screen.GotoXY(column, row);
  screen.currentAttr = attribute;
  Rebuild(shellCopy_, column, row, attribute);
}

}  // namespace tallypay
