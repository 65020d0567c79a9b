// The start-up order of one run and the one place where the end of the door is caught.
#include "app/run_door.h"

#include "app/charge_config.h"
#include "app/intro_screens.h"
#include "doorkit/door.h"
#include "menus/main_menu.h"
#include "orders/account_update.h"
#include "orders/error_log.h"
#include "orders/order_record.h"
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
  PrepareAccountUpdate(door, session);
  ReadChargeConfig(door, session);
  // Checked before the caller types anything, so that no one fills in a form the door could not
  // keep.
  for (const std::optional<std::string>& problem :
       {LoadOrderKey(door, session), CheckOrderFile(door, session),
        CheckAccountFiles(door, session)}) {
    if (problem) EndOnStartupProblem(door, *problem);
  }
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
  // The order file holds card and account numbers; the door creates it owner-only, but an
  // existing one keeps the permissions its maker gave it.
  if (session.orderFileReadableByOthers) {
    try {
      LogError(door, session.chargeConfig.orderFileName.Str() +
                         " CAN BE READ BY OTHERS THAN ITS OWNER AND HOLDS PAYMENT NUMBERS !!");
    } catch (const IoFailure& failure) {
      if (code == 0) code = failure.error != 0 ? failure.error : 1;
    }
  }
  // A start-up failure of the kit is kept in ERROR.LOG too: under a host nobody watches the
  // console, and stderr may be the host's own log.
  if (!door.StartupFailureMessage().empty()) {
    try {
      LogError(door, door.StartupFailureMessage());
    } catch (const IoFailure& failure) {
      if (!door.StartupFailureShown()) code = failure.error != 0 ? failure.error : 1;
    }
  }
  return code;
}

}  // namespace tallypay
