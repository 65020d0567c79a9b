#include "support/door_fixture.h"

#include "app/run_door.h"
#include "platform/io_failure.h"

namespace tallypay::testing {

std::vector<std::string> SfDoorsLines(const SfDoorsFields& f) {
  std::vector<std::string> lines(34);
  lines[0] = f.userNumber;
  lines[1] = f.userName;
  lines[2] = "SECRET";
  lines[3] = "JOHN";
  lines[4] = std::to_string(f.baudRate);
  lines[5] = std::to_string(f.comPort);
  lines[6] = std::to_string(f.timeLeft);
  lines[7] = "12:00";
  lines[8] = "C:\\BBS\\";
  lines[9] = f.ansi ? "TRUE" : "FALSE";
  lines[10] = std::to_string(f.securityLevel);
  lines[11] = "0";
  lines[12] = "0";
  lines[13] = "0";
  lines[14] = "0";
  lines[15] = "0";
  lines[16] = "FALSE";
  lines[17] = "FALSE";
  lines[18] = "FALSE";
  lines[19] = "0";
  lines[20] = "FALSE";
  lines[21] = "C:\\BBS\\UP\\";
  lines[22] = "0";
  lines[23] = std::to_string(f.nodeNumber);
  lines[24] = "0";
  lines[25] = "0";
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

namespace {
std::string Column(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}
}  // namespace

std::string ItemLine(const ItemFields& item) {
  return Column(item.price, 7) + "    " + Column(item.minutes, 4) + "     " +
         Column(item.securityLevel, 3) + "    " + item.description;
}

std::string ChargeConfigText(const std::vector<ItemFields>& items, std::string_view introOption,
                             std::string_view orderFile, std::string_view sellerId) {
  std::vector<std::string> lines = {
      "TALLYPAY configuration",
      "",
      "",
      "Line 6: BYPASS skips the intro screen",
      "",
      std::string(introOption),
      "",
      "",
      "",
      "",
      "Line 12: the order file",
      std::string(orderFile),
      "Line 14: the seller id",
      std::string(sellerId),
      "Price      Mins      Lvl     Description",
  };
  for (const auto& item : items) lines.push_back(ItemLine(item));
  lines.push_back("!@!@!@!");
  return JoinCrLf(lines);
}

std::vector<ItemFields> SampleItems() {
  return {
      {"  10.00", "30", "20", "Thirty Minutes More"},
      {"  15.00", "0", "50", "Member Access"},
      {"  25.00", "60", "100", "Gold Membership, One Year"},
      {"   5.00", "15", "0", "Fifteen Minutes"},
      {"  49.95", "120", "255", "Lifetime Sysop Friend"},
  };
}

DoorFixture::DoorFixture() : fileSystem_(files), dir(fakeDirectory_) {}

DoorFixture::DoorFixture(Files& fileSystem, DoorDirectory& doorDirectory)
    : fileSystem_(fileSystem), dir(doorDirectory) {}

OrderDesk DoorFixture::Desk() {
  return OrderDesk{.files = fileSystem_,
                   .clock = clock,
                   .commands = commands,
                   .random = random,
                   .doorDirectory = dir.Path(),
                   .settings = Settings().orders};
}

Platform DoorFixture::MakePlatform() {
  return Platform{clock, console, waiter, shell, links, fileSystem_, commands, random, dir.Path()};
}

void DoorFixture::WriteDoorConfig(std::string_view bbsType, long lockedRate) {
  dir.Write("door.cfg", std::string(bbsType) + "\r\n" + dir.Path().string() + "/\r\n" +
                            "Harbor Lights BBS\r\nSam Sysop\r\n" + std::to_string(lockedRate) +
                            "\r\n");
}

void DoorFixture::WriteSfDoors(const SfDoorsFields& fields) {
  dir.Write("SFDOORS.DAT", JoinCrLf(SfDoorsLines(fields)));
}

void DoorFixture::WriteChargeConfig(const std::vector<ItemFields>& items,
                                    std::string_view introOption) {
  dir.Write("TALLYPAY.DAT", ChargeConfigText(items, introOption));
}

void DoorFixture::StandardFiles(const SfDoorsFields& fields) {
  WriteDoorConfig();
  WriteSfDoors(fields);
  WriteChargeConfig();
}

DoorFixture& DoorFixture::Add(ScriptEvent::Kind kind, std::string_view bytes, double afterSeconds) {
  waiter.script.push_back(
      ScriptEvent{kind, std::string(bytes), static_cast<std::uint64_t>(afterSeconds * 1000)});
  return *this;
}

DoorFixture& DoorFixture::Caller(std::string_view keys, double afterSeconds) {
  // One event a byte, all at the same moment: the door waits for each, as for a typist, and
  // still sees a terminal's key sequence arrive together.
  std::size_t i = 0;
  do {
    Add(ScriptEvent::Kind::caller, keys.substr(i, 1), i == 0 ? afterSeconds : 0);
  } while (++i < keys.size());
  return *this;
}
DoorFixture& DoorFixture::CallerBurst(std::string_view bytes, double afterSeconds) {
  return Add(ScriptEvent::Kind::caller, bytes, afterSeconds);
}
DoorFixture& DoorFixture::Sysop(std::string_view keys, double afterSeconds) {
  // One event a key, as for the caller; a function key is its two bytes (0 and the scan code).
  std::size_t i = 0;
  do {
    const std::size_t length = i + 1 < keys.size() && keys[i] == '\0' ? 2 : 1;
    Add(ScriptEvent::Kind::sysop, keys.substr(i, length), i == 0 ? afterSeconds : 0);
    i += length;
  } while (i < keys.size());
  return *this;
}
DoorFixture& DoorFixture::SysopKey(std::uint8_t scanCode, double afterSeconds) {
  return Add(ScriptEvent::Kind::sysop, std::string{'\0', static_cast<char>(scanCode)},
             afterSeconds);
}
DoorFixture& DoorFixture::HangUp(double afterSeconds) {
  return Add(ScriptEvent::Kind::hangUp, "", afterSeconds);
}
DoorFixture& DoorFixture::Signal(double afterSeconds) {
  return Add(ScriptEvent::Kind::signal, "", afterSeconds);
}

DoorRun DoorFixture::Collect(int exitCode, const CellBuffer& screen) {
  DoorRun run;
  run.exitCode = exitCode;
  run.callerBytes = link.output;
  run.screen = screen;
  run.screenAtEnd = waiter.scriptEnded ? waiter.screenAtEnd : console.presented;
  run.callerBytesAtEnd =
      link.output.substr(0, waiter.scriptEnded ? waiter.callerBytesAtEnd : link.output.size());
  return run;
}

DoorRun DoorFixture::Run(std::vector<std::string> arguments) {
  Platform platform = MakePlatform();
  const int code = RunDoor(platform, Settings(), std::move(arguments));
  return Collect(code, console.presented);
}

DoorRun DoorFixture::RunKit(const std::function<void(Door&)>& body,
                            std::vector<std::string> arguments, bool init) {
  Platform platform = MakePlatform();
  Door door(platform, Settings().kit, std::move(arguments));
  int code = 0;
  try {
    if (init) door.DoorInit();
    body(door);
  } catch (const DoorExit& exit) {
    code = exit.code;
  } catch (const IoFailure& failure) {
    door.ReportIoFailure(failure.detail);
    code = failure.error;
  }
  door.DoorExitHandler();
  return Collect(code, door.Screen().Cells());
}

std::string ScreenText(const CellBuffer& cells) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += cells.RowText(row) + "\n";
  return text;
}

}  // namespace tallypay::testing
