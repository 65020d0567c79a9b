// The sysop's shell: the caller is told, the console is handed to the command interpreter, and
// afterwards the door's screen is rebuilt on both sides. The link stays open meanwhile, so what
// the caller types waits in the kernel and the receive ring.
#include "doorkit/door.h"

namespace tallypay {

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

void Door::DosShell() {
  const int column = screen_.Column();
  const int row = screen_.Row();
  const std::uint8_t attribute = screen_.currentAttr;
  SaveScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);

  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn("Your sysop has dropped to DOS.....");

  // The sysop's side only.
  screen_.currentAttr = 7;
  screen_.ClearWindow();
  LocalWrite(kShellNotice);
  LocalWrite("\r\n");
  // The caller's line must be out before the shell holds the door for as long as it runs.
  serial_.Flush();
  Present();
  {
    ConsoleHandedOver handedOver(platform_.console, kShellNotice);
    // Comes back in the directory it started in; a directory that cannot be entered again is an
    // input/output failure that ends the door.
    platform_.shell.Run();
  }

  RestoreScreenRect(1, 1, kScreenColumns, kScreenRows, shellCopy_);
  screen_.GotoXY(column, row);
  screen_.currentAttr = attribute;
  DoorSetColor(attribute & 15, attribute >> 4);
  DoorClrScr();
  RepaintFromCopy(shellCopy_);
  DoorSetColor(attribute & 15, attribute >> 4);
  DoorWrite(" \b");
  DoorGotoXY(column, row);
}

}  // namespace tallypay
