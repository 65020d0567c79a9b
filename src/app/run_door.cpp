// One caller's visit in its order: start-up, the shop, the accepted purchase recorded, shown and
// logged; and the one place where the end of the door is caught.
#include "app/run_door.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/charge_config.h"
#include "app/intro_screens.h"
#include "doorkit/door.h"
#include "menus/completion_screens.h"
#include "menus/main_menu.h"
#include "menus/online_payment.h"
#include "orders/account_update.h"
#include "orders/error_log.h"
#include "orders/online_checkout.h"
#include "orders/order_desk.h"
#include "orders/order_facts.h"
#include "orders/order_record.h"
#include "orders/record_purchase.h"
#include "platform/io_failure.h"
#include "session/purchase.h"
#include "session/session.h"
#include "text/wiping.h"

namespace tallypay {

namespace {

// What one visit holds from its start to the end of the door, which may come from anywhere.
struct Visit {
  Door& door;
  OrderDesk desk;
  CheckoutSettings checkoutSettings;
  Session session = {};
  std::optional<OrderBook> book = {};
  // Online payment once start-up has settled the book; offered when a program is set up.
  std::optional<OnlineCheckout> checkout = {};
  // Set once the order line is on disk: from then on, whatever ends the door, the purchase is
  // logged.
  std::optional<RecordedPurchase> recorded = {};
  PurchaseNote note = {};
  bool logged = false;
};

// A file or setting the order logic cannot do without: its line in ERROR.LOG, and the end of the
// door, showing the caller nothing.
template <typename T>
T OrEndWithLogLine(Visit& visit, Result<T> result) {
  if (!result) {
    LogError(visit.desk, result.Error());
    EndDoor(0);
  }
  return std::move(*result);
}

// A set-up problem found before the caller types anything ends the door with its ERROR.LOG line,
// or, when ERROR.LOG cannot take it either, the message on the sysop's screen and stderr. Exit
// code 0 either way: nothing was lost.
template <typename T>
T OrEndOnStartupProblem(Visit& visit, Result<T> result) {
  if (!result) {
    try {
      LogError(visit.desk, result.Error());
    } catch (const IoFailure& failure) {
      visit.door.ReportUnlogged(result.Error() + " (ERROR.LOG: " + failure.detail + ")");
    }
    EndDoor(0);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

void DetectEmulation(Door& door, Session& session) {
  door.DoorClrScr();
  door.DoorWriteLn("Detecting Emulation....");
  session.emulation = EmulationName(door.DetectEmulation());
}

// TALLYPAY.DAT. Missing from the door's directory but there beside the configuration, the door
// was started in the wrong directory (hosts that cannot give one start it in their own): the
// ERROR.LOG line says so.
Result<ChargeFileContent> ReadOffer(const Door& door, const OrderDesk& desk) {
  Result<ChargeFileContent> offer = ReadChargeConfig(desk.files, desk.DoorFile("TALLYPAY.DAT"));
  if (offer) return offer;
  if (const std::optional<std::filesystem::path> config = door.ConfigurationFile()) {
    if (const std::optional<std::string> elsewhere =
            ChargeConfigElsewhere(desk.files, desk.doorDirectory, *config)) {
      return Failure{offer.Error() + " " + *elsewhere};
    }
  }
  return offer;
}

void StartUp(Visit& visit) {
  Door& door = visit.door;
  Session& session = visit.session;
  door.DoorInit();
  DetectEmulation(door, session);
  HostAccount account =
      OrEndWithLogLine(visit, PrepareAccountUpdate(visit.desk, door.Caller(), door.DropFileType()));
  session.userNumber = account.userNumber;
  const ChargeFileContent offer = OrEndWithLogLine(visit, ReadOffer(door, visit.desk));
  session.chargeConfig = offer.chargeConfig;
  session.itemTable = offer.itemTable;
  // Checked before the caller types anything, so that no one fills in a form the door could not
  // keep.
  const std::optional<OrderKeyBytes> orderKey =
      OrEndOnStartupProblem(visit, LoadOrderKey(visit.desk));
  if (const std::string& currency = visit.desk.settings.currency; !IsCurrencyCode(currency)) {
    OrEndOnStartupProblem(visit, Result<void>(Failure{"TALLYPAY_CURRENCY: '" + currency +
                                                      "' is no currency code (three capital "
                                                      "letters, such as USD or EUR)!"}));
  }
  OrEndOnStartupProblem(visit, CheckOrderFile(visit.desk, session.chargeConfig));
  OrEndOnStartupProblem(visit, CheckAccountFiles(visit.desk, account));
  visit.book = OrderBook{
      .chargeConfig = session.chargeConfig, .orderKey = orderKey, .account = std::move(account)};
  std::optional<std::string> program = visit.checkoutSettings.program;
  CheckoutTimes times;
  if (program) {
    times = OrEndOnStartupProblem(visit, ReadCheckoutTimes(visit.checkoutSettings));
    if (!visit.desk.files.Executable(visit.desk.ConfiguredPath(*program))) {
      // The other ways to pay still work: the caller is offered those alone.
      LogError(visit.desk, "TALLYPAY_CHECKOUT " + *program +
                               " IS NO PROGRAM THE DOOR MAY RUN: ONLINE PAYMENT IS NOT OFFERED!");
      program.reset();
    }
  }
  visit.checkout.emplace(visit.desk, *visit.book, std::move(program), times);
}

void LogRecordedPurchase(Visit& visit) {
  visit.logged = true;
  LogPurchase(visit.desk, *visit.book, *visit.recorded, visit.note);
}

// The order line; then the payment numbers are wiped wherever the visit still holds them. Not
// inlined, so that the copies recording made lie in frames below the caller's.
[[gnu::noinline]] void RecordOrder(Visit& visit, Purchase& purchase) {
  visit.recorded = WriteOrderRecord(visit.desk, *visit.book, purchase);
  WipePaymentNumbers(purchase.paymentRecord);
  WipePaymentNumbers(visit.recorded->purchase.paymentRecord);
  WipePaymentNumbers(visit.session.paymentRecord);
}

// The accepted purchase: the order line, the account upgrade, the completion screens with the
// note, and the CHARGE.LOG entry.
void CompletePurchase(Visit& visit, Purchase purchase) {
  RecordOrder(visit, purchase);
  // A payment paid online is now an order like any other.
  visit.checkout->waiting.reset();
  // The frames of the forms, the editors and the order line are dead, but still hold the numbers.
  WipeStackBelow();
  UpdateCallerAccount(visit.desk, visit.book->account, visit.recorded->purchase);
  ShowCompletionScreens(visit.door, visit.recorded->purchase, visit.session.emulation);
  AskPurchaseNote(visit.door, visit.note, visit.recorded->purchase.orderNumber);
  LogRecordedPurchase(visit);
}

// An online payment of the caller's earlier visit that has come in since: recorded, upgraded
// and logged, and the door ends, since the host takes the upgrade from the files the door leaves.
void SettleEarlierPayment(Visit& visit) {
  visit.recorded = SettlePendingPayments(*visit.checkout, visit.session.userNumber.Str());
  if (!visit.recorded) return;
  ShowSettledPayment(visit.door, visit.recorded->purchase);
  LogRecordedPurchase(visit);
  EndDoor(0);
}

void RunVisit(Visit& visit) {
  StartUp(visit);
  SettleEarlierPayment(visit);
  ShowIntro(visit.door, visit.session);
  visit.session.menuLetters = BuildMenuLetters(visit.session.itemTable.count);
  CompletePurchase(visit, MainMenu(visit.door, visit.session, &*visit.checkout));
}

// The door ends while the caller was shown a payment link: paid, it is recorded and upgraded now,
// before the host reads the files back; otherwise it is kept for the caller's next visit.
void SettleLeftCheckout(Visit& visit) {
  if (!visit.checkout || visit.recorded) return;
  visit.recorded = SettleLeftPayment(*visit.checkout);
}

}  // namespace

int RunDoor(Platform& platform, const DoorSettings& settings, std::vector<std::string> arguments) {
  Door door(platform, settings.kit, std::move(arguments));
  Visit visit{.door = door,
              .desk = OrderDesk{.files = platform.files,
                                .clock = platform.clock,
                                .commands = platform.commands,
                                .random = platform.random,
                                .doorDirectory = platform.workDir,
                                .settings = settings.orders},
              .checkoutSettings = settings.checkout};
  // The forms fill the visit's payment record and run on the stack below, and the door's receive
  // ring and screen take the caller's keys: all stay in memory where the system allows.
  (void)KeepOutOfSwap(&door, sizeof door);
  (void)KeepOutOfSwap(&visit, sizeof visit);
  (void)KeepStackBelowOutOfSwap();
  int code = 0;
  try {
    RunVisit(visit);
  } catch (const DoorExit& exit) {
    code = exit.code;
    try {
      SettleLeftCheckout(visit);
      // The order is on disk: a hang-up, a time limit or a signal at the completion screens
      // still leaves its CHARGE.LOG entry, with the note as far as it was typed.
      if (visit.recorded && !visit.logged) LogRecordedPurchase(visit);
    } catch (const IoFailure& failure) {
      door.ReportIoFailure(failure.detail);
      code = ExitCodeOf(failure);
    }
  } catch (const IoFailure& failure) {
    door.ReportIoFailure(failure.detail);
    code = ExitCodeOf(failure);
    // A payment waited for when the order file failed: kept, so that it is not lost.
    if (visit.checkout && visit.checkout->waiting && !visit.recorded) {
      try {
        visit.checkout->KeepPending(*visit.checkout->waiting);
      } catch (const IoFailure&) {
        // The first failure is the one reported.
      }
    }
  }
  door.DoorExitHandler();
  // The order file holds card and account numbers; the door creates it owner-only, but an
  // existing one keeps the permissions its maker gave it.
  if (visit.recorded && visit.recorded->orderFileReadableByOthers) {
    try {
      LogError(visit.desk,
               visit.book->chargeConfig.orderFileName.Str() +
                   " CAN BE READ BY OTHERS THAN ITS OWNER AND HOLDS PAYMENT NUMBERS !!");
    } catch (const IoFailure& failure) {
      if (code == 0) code = ExitCodeOf(failure);
    }
  }
  // A start-up failure of the kit is kept in ERROR.LOG too: under a host nobody watches the
  // console, and stderr may be the host's own log.
  if (!door.StartupFailureMessage().empty()) {
    try {
      LogError(visit.desk, door.StartupFailureMessage());
    } catch (const IoFailure& failure) {
      if (!door.StartupFailureShown()) code = ExitCodeOf(failure);
    }
  }
  return code;
}

}  // namespace tallypay
