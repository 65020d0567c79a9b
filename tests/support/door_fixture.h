// A whole door run in-process: a door directory with its files (on the fake file system unless
// the test brings a real one), the fakes, a script of what the caller and the sysop do, and the
// results (exit code, caller bytes, screen, files).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/door_settings.h"
#include "doorkit/door.h"
#include "orders/order_desk.h"
#include "support/door_directory.h"
#include "support/fake_files.h"
#include "support/fakes.h"
#include "support/printers.h"

namespace tallypay::testing {

// SFDOORS.DAT as a host writes it: 34 lines, the ones the door reads filled in (the user number
// in line 1, as Synchronet writes it).
struct SfDoorsFields {
  std::string userName = "JOHN Q DOE";
  long baudRate = 0;  // 0: a local call
  int comPort = 0;
  int timeLeft = 45;
  bool ansi = true;
  int securityLevel = 10;
  int nodeNumber = 1;
  std::string userNumber = "42";
};
[[nodiscard]] std::vector<std::string> SfDoorsLines(const SfDoorsFields& fields);
[[nodiscard]] std::string JoinCrLf(const std::vector<std::string>& lines);

// One TALLYPAY.DAT item line, each field placed in its columns.
struct ItemFields {
  std::string price;          // up to 7 characters
  std::string minutes;        // up to 4
  std::string securityLevel;  // up to 3
  std::string description;    // up to 35
};
[[nodiscard]] std::string ItemLine(const ItemFields& item);
// A TALLYPAY.DAT with its header, the items and the end marker.
[[nodiscard]] std::string ChargeConfigText(const std::vector<ItemFields>& items,
                                           std::string_view introOption = "BYPASS",
                                           std::string_view orderFile = "ORDERS.TXT",
                                           std::string_view sellerId = "KESTREL-0042");
[[nodiscard]] std::vector<ItemFields> SampleItems();

struct DoorRun {
  int exitCode = -1;
  std::string callerBytes;  // everything sent to the caller
  CellBuffer screen;        // the local screen at the end
  // The screen presented, and the caller bytes sent, when the script had run out.
  CellBuffer screenAtEnd;
  std::string callerBytesAtEnd;
};

class DoorFixture {
 public:
  // The door's directory is /door on the fake file system.
  DoorFixture();
  // The door's files are there instead (the real file system in the end-to-end tests).
  DoorFixture(Files& fileSystem, DoorDirectory& doorDirectory);
  DoorFixture(const DoorFixture&) = delete;
  DoorFixture& operator=(const DoorFixture&) = delete;

  // The door configuration file door.cfg, its drop directory being the scratch directory.
  void WriteDoorConfig(std::string_view bbsType = "SF", long lockedRate = 0);
  void WriteSfDoors(const SfDoorsFields& fields = {});
  void WriteChargeConfig(const std::vector<ItemFields>& items = SampleItems(),
                         std::string_view introOption = "BYPASS");
  // door.cfg, SFDOORS.DAT for the fields and TALLYPAY.DAT with the sample items.
  void StandardFiles(const SfDoorsFields& fields = {});

  // The script, in order. Delays count from the event before.
  // Keys the caller types: each byte is released at a wait of its own (all at the same moment),
  // so nothing is typed ahead of what the door asks.
  DoorFixture& Caller(std::string_view keys, double afterSeconds = 0);
  // Bytes that arrive together, released at one wait: type-ahead, a line's burst.
  DoorFixture& CallerBurst(std::string_view bytes, double afterSeconds = 0);
  // Keys the sysop types, one at a wait as the caller's.
  DoorFixture& Sysop(std::string_view keys, double afterSeconds = 0);
  DoorFixture& SysopKey(std::uint8_t scanCode, double afterSeconds = 0);
  DoorFixture& HangUp(double afterSeconds = 0);
  DoorFixture& Signal(double afterSeconds = 0);

  // RunDoor with the arguments (the configuration file first).
  DoorRun Run(std::vector<std::string> arguments = {"door.cfg"});
  // A door with just the kit: body runs after DoorInit, in the same guard as RunDoor's.
  DoorRun RunKit(const std::function<void(Door&)>& body,
                 std::vector<std::string> arguments = {"door.cfg"}, bool init = true);

  [[nodiscard]] Platform MakePlatform();
  // The settings the environment holds, as the door reads them, and the command line's
  // --drop-dir.
  [[nodiscard]] DoorSettings Settings() const {
    DoorSettings settings = ReadDoorSettings(environment);
    settings.kit.dropDirectory = dropDirectory;
    return settings;
  }
  // What orders record a purchase over, on this fixture's files, clock and commands.
  [[nodiscard]] OrderDesk Desk();

  FakeFiles files;  // the door's files unless the fixture was given others

 private:
  FakeDirectory fakeDirectory_{files, "/door"};
  Files& fileSystem_;

 public:
  DoorDirectory& dir;
  FakeClock clock;
  FakeLink link;
  FakeConsole console;
  FakeWaiter waiter{clock, link, console};
  FakeShell shell;
  FakeLinkOpener links{link};
  FakeCommandRunner commands;
  FakeRandom random;
  // The door's environment: the TALLYPAY_* settings and the variables the configuration names.
  Environment environment;
  // --drop-dir as the command line gives it.
  std::optional<std::string> dropDirectory;

 private:
  DoorFixture& Add(ScriptEvent::Kind kind, std::string_view bytes, double afterSeconds);
  DoorRun Collect(int exitCode, const CellBuffer& screen);
};

// Every row of a screen, for failure messages.
[[nodiscard]] std::string ScreenText(const CellBuffer& cells);

}  // namespace tallypay::testing
