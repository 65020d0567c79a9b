// The RIP and ANSI probes: what goes to the caller, how long they wait, how answers are drained,
// typed-ahead and wrong answers, a caller who hangs up while they wait, and a local call.
#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

const std::string kRipProbe = "\x1b[!\b \b\b \b\b \b";
const std::string kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";

struct Probed {
  DoorRun run;
  bool rip = false;
  bool ansi = false;
  std::uint64_t ripTicks = 0;  // how long each probe took, in timer ticks
  std::uint64_t ansiTicks = 0;
  std::string sent;       // the caller's bytes once both probes were done
  bool finished = false;  // the run got past both probes
};

// DoorInit, then both probes as start-up runs them, then what the test adds.
Probed Probe(DoorFixture& fixture, const std::function<void(Door&)>& after = {},
             std::vector<std::string> arguments = {"door.cfg"}) {
  Probed probed;
  probed.run = fixture.RunKit(
      [&](Door& door) {
        std::uint64_t start = fixture.clock.Ticks();
        probed.rip = door.DetectRip();
        probed.ripTicks = fixture.clock.Ticks() - start;
        start = fixture.clock.Ticks();
        probed.ansi = door.DetectAnsi();
        probed.ansiTicks = fixture.clock.Ticks() - start;
        probed.sent = fixture.link.output;
        probed.finished = true;
        if (after) after(door);
      },
      std::move(arguments));
  return probed;
}

DoorFixture& RemoteFixture(DoorFixture& fixture, long rate = 9600) {
  fixture.StandardFiles(SfDoorsFields{.baudRate = rate, .comPort = 1});
  return fixture;
}

TEST(EmulationDetection, ASilentCallerGetsBothProbesAndEachWaitsItsTimeout) {
  struct Case {
    long rate;
    std::uint64_t seconds;
  };
  for (const Case& c :
       {Case{300, 6}, Case{1200, 6}, Case{2399, 6}, Case{2400, 3}, Case{9600, 3}, Case{38400, 3}}) {
    SCOPED_TRACE(c.rate);
    DoorFixture fixture;
    RemoteFixture(fixture, c.rate);
    const Probed probed = Probe(fixture);
    EXPECT_FALSE(probed.rip);
    EXPECT_FALSE(probed.ansi);
    EXPECT_EQ(probed.sent, kRipProbe + kAnsiProbe);
    // A wait of s seconds is s x 18 tick changes.
    for (const std::uint64_t ticks : {probed.ripTicks, probed.ansiTicks}) {
      EXPECT_GE(ticks, c.seconds * 18);
      EXPECT_LE(ticks, c.seconds * 18 + 1);
    }
  }
}

std::string TakeRing(Door& door) {
  std::string bytes;
  while (door.Serial().SerialCharReady()) {
    bytes.push_back(static_cast<char>(door.Serial().SerialReadByte()));
  }
  return bytes;
}

TEST(EmulationDetection, AnswersAreDrainedUntilASecondOfSilence) {
  DoorFixture fixture;
  RemoteFixture(fixture);
  // The RIP query goes unanswered; the ANSI report comes in pieces, then a key 1.5 s later.
  fixture.Caller("\x1b[", 3.5).Caller("12;4", 0.3).Caller("0R", 0.9).Caller("x", 1.5);
  std::uint16_t next = 0;
  const Probed probed = Probe(fixture, [&](Door& door) { next = door.WaitSerialByte(5); });
  EXPECT_FALSE(probed.rip);
  EXPECT_TRUE(probed.ansi);
  EXPECT_EQ(next, 'x');
  // The answer came about 0.5 s into the ANSI wait, its last piece 1.2 s later, then the silent
  // second ended the drain.
  EXPECT_GE(probed.ansiTicks, 2 * 18);
  EXPECT_LE(probed.ansiTicks, 3 * 18);
}

TEST(EmulationDetection, ARipTerminalIsFoundAndItsAnswerDrained) {
  DoorFixture fixture;
  RemoteFixture(fixture);
  fixture.link.answerRip = true;
  fixture.link.answerAnsi = true;
  bool rip = false;
  std::string left;
  std::string sent;
  fixture.RunKit([&](Door& door) {
    rip = door.DetectRip();
    sent = fixture.link.output;
    left = TakeRing(door);
  });
  EXPECT_TRUE(rip);
  EXPECT_EQ(left, "");
  EXPECT_EQ(sent, kRipProbe);
}

TEST(EmulationDetection, TypedAheadBytesAreDiscardedBeforeEachProbe) {
  // Without the discard, the typed R or ESC would be taken for the terminal's answer.
  for (const bool ansiProbe : {false, true}) {
    SCOPED_TRACE(ansiProbe ? "ANSI" : "RIP");
    DoorFixture fixture;
    RemoteFixture(fixture);
    bool found = true;
    std::string sent;
    fixture.RunKit([&](Door& door) {
      fixture.link.incoming = ansiProbe ? "typed \x1b" : "typed R";
      found = ansiProbe ? door.DetectAnsi() : door.DetectRip();
      sent = fixture.link.output;
    });
    EXPECT_FALSE(found);
    EXPECT_EQ(sent, ansiProbe ? kAnsiProbe : kRipProbe);
  }
}

TEST(EmulationDetection, AWrongAnswerFailsAndOnlyItsFirstByteIsTaken) {
  struct Case {
    const char* name;
    std::string ripAnswer;
    std::string ansiAnswer;
    std::string left;
  };
  for (const Case& c : {Case{"garbage to both", "xyz", "[12;40R", "12;40R"},
                        Case{"lower-case r", "rip", "", "ip"}}) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    RemoteFixture(fixture);
    fixture.CallerBurst(c.ripAnswer, 0.5);
    if (!c.ansiAnswer.empty()) fixture.CallerBurst(c.ansiAnswer, 0.1);
    bool rip = true;
    bool ansi = true;
    std::string left;
    fixture.RunKit([&](Door& door) {
      rip = door.DetectRip();
      // The rest of a wrong RIP answer stays; the ANSI probe discards it before its query.
      if (!c.ansiAnswer.empty()) ansi = door.DetectAnsi();
      left = TakeRing(door);
    });
    EXPECT_FALSE(rip);
    if (!c.ansiAnswer.empty()) {
      EXPECT_FALSE(ansi);
    }
    EXPECT_EQ(left, c.left);
  }
}

TEST(EmulationDetection, CarrierLostOrASignalWhileWaitingEndsTheDoorSilently) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> script;
  };
  const std::vector<Case> cases = {
      {"hang-up during the RIP wait", [](DoorFixture& f) { f.HangUp(1.0); }},
      {"hang-up during the ANSI wait", [](DoorFixture& f) { f.HangUp(4.0); }},
      {"hang-up while an answer is drained",
       [](DoorFixture& f) { f.Caller("RIPSCRIP", 0.5).HangUp(0.5); }},
      {"a termination signal during the RIP wait", [](DoorFixture& f) { f.Signal(1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    RemoteFixture(fixture);
    c.script(fixture);
    const Probed probed = Probe(fixture);
    EXPECT_EQ(probed.run.exitCode, 0);
    EXPECT_FALSE(probed.finished);
    EXPECT_EQ(probed.run.callerBytes.find("Carrier"), std::string::npos);
    EXPECT_EQ(ScreenText(probed.run.screen).find("Carrier"), std::string::npos);
    EXPECT_LT(fixture.clock.Milliseconds(), 8000u);
  }
}

TEST(EmulationDetection, ALocalLogonSendsNothingAndIsAnsi) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.Sysop("SAM SYSOP\r");
  fixture.link.answerRip = true;
  const Probed probed = Probe(fixture, {}, {"door.cfg", "/L"});
  EXPECT_FALSE(probed.rip);
  EXPECT_TRUE(probed.ansi);
  EXPECT_EQ(probed.run.callerBytes, "");
  EXPECT_EQ(fixture.links.opens, 0);
  EXPECT_EQ(probed.ripTicks + probed.ansiTicks, 0u);
}

// Linux hosts mark the calls they put on a door's standard streams as local: such a call,
// started without /L, is probed on the standard streams with the timing of a fast line.
TEST(EmulationDetection, ACallTheDropFileMarksLocalIsProbedOnTheStandardStreams) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 0});
  fixture.link.answerAnsi = true;
  const Probed probed = Probe(fixture);
  EXPECT_TRUE(fixture.links.openedStandardStreams);
  EXPECT_FALSE(probed.rip);
  EXPECT_TRUE(probed.ansi);
  EXPECT_EQ(probed.sent.substr(0, kRipProbe.size()), kRipProbe);
  EXPECT_NE(probed.sent.find(kAnsiProbe), std::string::npos);
  // Three seconds for the unanswered RIP probe, as on a line of 2400 bps or more.
  EXPECT_LT(probed.ripTicks, 4 * 18u);
}

}  // namespace
}  // namespace tallypay::testing
