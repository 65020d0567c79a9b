// Any screen file through the pager, read in small pieces, in a remote ANSI call, with the caller
// answering the more-prompts from the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/door_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallypay;
  using namespace tallypay::testing;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.dir.Write("SCREEN.ANS", bytes);
  // The file arrives in pieces of one to seven bytes, so line ends and cuts fall between them.
  fixture.files.readPiece = 1 + size % 7;
  fixture.Caller(bytes.substr(0, 16));
  const DoorRun run = fixture.RunKit([](Door& door) {
    door.DoorShowFile("SCREEN.ANS", true);
    if (door.Screen().Row() < 1 || door.Screen().Row() > kWindowRows) std::abort();
  });
  if (run.exitCode != 0) std::abort();
  return 0;
}
