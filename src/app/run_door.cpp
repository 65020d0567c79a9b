// The start-up order of one run and the one place where the end of the door is caught.
#include "app/run_door.h"

#include "app/charge_config.h"
#include "app/error_log.h"
#include "app/intro_screens.h"
#include "doorkit/door.h"
#include "doorkit/door_files.h"
#include "menus/main_menu.h"
#include "orders/account_update.h"
#include "platform/io_failure.h"
#include "session/session.h"

namespace tallypay {

namespace {

void Visit(Door& door, Session& session) {
  door.DoorInit();
  door.DoorClrScr();
  door.DoorWriteLn("Detecting Emulation....");
  if (door.DetectRip()) {
    session.emulation = "RIP";
  } else if (door.DetectAnsi()) {
    session.emulation = "ANS";
    door.DetectCharset();
  } else {
    session.emulation = "ASC";
  }
  if (const FileResult<void> read = ReadSfDoors(door, session); !read) {
    if (read.Error().kind != FileFaultKind::notOpened) EndOnUnreadableFile(door, read.Error());
    LogError(door, door.Caller().dropPath.Str() + "SFDOORS.DAT NOT FOUND!");
    EndDoor(0);
  }
  ReadChargeConfig(door, session);
  ShowIntro(door, session);
  session.menuLetters = BuildMenuLetters(session.itemTable.count);
  MainMenu(door, session);
}

}  // namespace

int RunDoor(Platform& platform, std::vector<std::string> arguments) {
  Door door(platform, std::move(arguments));
  Session session;
  int code = 0;
  try {
    Visit(door, session);
  } catch (const DoorExit& exit) {
    code = exit.code;
  } catch (const IoFailure& failure) {
    door.ReportIoFailure(failure.detail);
    code = failure.error != 0 ? failure.error : 1;
  }
  door.DoorExitHandler();
  // A start-up failure that no console or stderr could show is kept in ERROR.LOG, so the sysop
  // still learns why the door ended.
  if (!door.UnshownStartupFailure().empty()) {
    try {
      LogError(door, door.UnshownStartupFailure());
    } catch (const IoFailure& failure) {
      code = failure.error != 0 ? failure.error : 1;
    }
  }
  return code;
}

}  // namespace tallypay
