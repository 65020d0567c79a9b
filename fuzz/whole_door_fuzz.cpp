// A whole door run with the input as the caller's keystrokes (in code page 437 or UTF-8), on the
// fakes, the caller hanging up after the last one. After every run: the exit code is 0 or 1; no
// byte of the caller's started the sysop's shell; an order file, if written, holds exactly one line
// of exactly 25 quoted fields ending in CR LF; SFDOORS.DAT, if rewritten, still holds every line it
// held but the two it upgrades.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/host_text.h"
#include "support/door_fixture.h"

namespace {

bool SoundOrderLine(const std::string& file) {
  if (file.size() < 4 || file.front() != '"' || file.compare(file.size() - 3, 3, "\"\r\n") != 0) {
    return false;
  }
  const std::string body = file.substr(1, file.size() - 4);
  if (body.find_first_of("\r\n\"") != std::string::npos &&
      body.find("\",\"") == std::string::npos) {
    return false;
  }
  int fields = 1;
  for (std::size_t at = body.find("\",\""); at != std::string::npos;
       at = body.find("\",\"", at + 3)) {
    ++fields;
  }
  // No quote, CR or LF outside the separators.
  std::string rest;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 3, "\",\"") == 0) {
      i += 2;
      continue;
    }
    rest.push_back(body[i]);
  }
  return fields == 25 && rest.find_first_of("\r\n\"") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  using namespace tallypay::testing;
  if (size > 2048) return 0;
  DoorFixture fixture;
  // A remote ANSI caller, so every byte of the input is the caller's.
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .timeLeft = 60});
  fixture.link.answerAnsi = true;
  // The first byte's lowest bit also makes the caller a UTF-8 one, whose input is decoded.
  if (size > 0 && (data[0] & 1) != 0) fixture.environment["TALLYPAY_CHARSET"] = "utf8";
  const std::string sfDoorsBefore = fixture.dir.Read("SFDOORS.DAT");
  const std::string input(reinterpret_cast<const char*>(data), size);
  // One event per keystroke burst: a CR ends a burst, so screens change between them. The first
  // comes once the emulation probes are over, which would otherwise swallow every byte.
  double delay = 10;
  auto burst = [&](std::size_t from, std::size_t count) {
    fixture.CallerBurst(input.substr(from, count), delay);
    delay = 0;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\r' || i - start >= 8) {
      burst(start, i + 1 - start);
      start = i + 1;
    }
  }
  if (start < input.size()) burst(start, input.size() - start);
  // Then the caller hangs up, rather than the door idling out three minutes on every input.
  fixture.HangUp();

  const DoorRun run = fixture.Run();
  if (run.exitCode != 0 && run.exitCode != 1) std::abort();
  if (fixture.shell.runs != 0 || fixture.console.suspends != 0) std::abort();
  if (fixture.dir.Has("ORDERS.TXT") && !SoundOrderLine(fixture.dir.Read("ORDERS.TXT"))) {
    std::abort();
  }
  const std::string sfDoorsAfter = fixture.dir.Read("SFDOORS.DAT");
  if (sfDoorsAfter != sfDoorsBefore) {
    const std::vector<std::string> before = SplitHostLines(sfDoorsBefore);
    const std::vector<std::string> after = SplitHostLines(sfDoorsAfter);
    if (after.size() < before.size()) std::abort();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i != 10 && i != 15 && after[i] != before[i]) std::abort();
    }
  }
  return 0;
}
