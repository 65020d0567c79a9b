// Emulation detection with the input as the caller's terminal's answer, on the fakes: the bytes
// arrive in pieces (a byte of F8h or more is a pause of (b - F8h) x 150 ms before the next piece),
// the first byte's lowest bit makes the call one at 1200 bps and its next bit asks the UTF-8
// question too. After every run: detection ended with one of the three emulations, or the caller
// hung up; it waited no longer than its time-outs allow (a time-out, then each byte of an answer
// within the short wait for a piece, and the charset question's own time-out); and the
// terminal's answer reader, fed the same bytes, never leaves its complete state.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "doorkit/emulation_detection.h"
#include "support/door_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  using namespace tallypay::testing;
  if (size == 0 || size > 512) return 0;
  DoorFixture fixture;
  const bool slow = (data[0] & 1) != 0;
  const bool charset = (data[0] & 2) != 0;
  fixture.StandardFiles(SfDoorsFields{.baudRate = slow ? 1200 : 38400, .comPort = 1});
  if (charset) fixture.environment["TALLYPAY_CHARSET"] = "auto";

  std::string piece;
  double pause = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] >= 0xF8) {
      if (!piece.empty()) fixture.CallerBurst(piece, pause);
      piece.clear();
      pause = (data[i] - 0xF8) * 0.15;
    } else {
      piece.push_back(static_cast<char>(data[i]));
    }
  }
  if (!piece.empty()) fixture.CallerBurst(piece, pause);
  fixture.HangUp(60);

  std::optional<Emulation> emulation;
  std::uint64_t milliseconds = 0;
  fixture.RunKit([&](Door& door) {
    emulation = door.DetectEmulation();
    milliseconds = fixture.clock.Milliseconds();
  });
  if (emulation) {
    if (*emulation != Emulation::rip && *emulation != Emulation::ansi &&
        *emulation != Emulation::ascii) {
      std::abort();
    }
    // Every pause of the script is at most 7 x 150 ms, so the script runs its course well within
    // these bounds: one time-out for the first answer, a piece wait for each byte after it, and
    // the UTF-8 question's time-out.
    const std::uint64_t timeout = slow ? 6000 : 3000;
    const std::uint64_t bound = timeout + 500 * (size + 1) + (charset ? timeout : 0);
    if (milliseconds > bound) std::abort();
  }

  TerminalAnswer answer((data[0] & 4) != 0);
  bool complete = false;
  for (std::size_t i = 1; i < size; ++i) {
    answer.Take(data[i]);
    if (complete && !answer.Complete()) std::abort();
    complete = answer.Complete();
    if (complete && answer.Found() == TerminalAnswer::Kind::none) std::abort();
  }
  return 0;
}
