// Finding the caller's emulation: both queries in one write, the first answer deciding, answers
// read to their final byte and no further, one time-out for a silent terminal, typed-ahead and
// stray bytes, a caller who hangs up while the door waits, a local call, the sysop's setting, and
// chat's ANSI query alone.
#include "doorkit/emulation_detection.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

const std::string kRipProbe = "\x1b[!\b \b\b \b\b \b";
const std::string kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";
const std::string kReport = "\x1b[12;40R";
const std::string kRipVersion = "RIPSCRIP015400";

struct Detected {
  DoorRun run;
  std::optional<Emulation> emulation;  // nothing when the door ended while it waited
  std::uint64_t milliseconds = 0;      // how long detection took
  std::string sent;                    // the caller's bytes once it was done
  std::string left;                    // what was received and not taken by it
  std::size_t writes = 0;              // writes to the link while it ran: its round trips
};

std::string TakeRing(Door& door) {
  std::string bytes;
  while (door.Serial().SerialCharReady()) {
    bytes.push_back(static_cast<char>(door.Serial().SerialReadByte()));
  }
  return bytes;
}

// DoorInit, then detection as start-up runs it. before runs first, inside the run.
Detected Detect(DoorFixture& fixture, std::vector<std::string> arguments = {"door.cfg"},
                const std::function<void(Door&)>& before = {}) {
  Detected detected;
  detected.run = fixture.RunKit(
      [&](Door& door) {
        if (before) before(door);
        door.Serial().Flush();
        const std::size_t writes = fixture.link.writes;
        const std::uint64_t start = fixture.clock.Milliseconds();
        detected.emulation = door.DetectEmulation();
        detected.milliseconds = fixture.clock.Milliseconds() - start;
        detected.writes = fixture.link.writes - writes;
        detected.sent = fixture.link.output;
        detected.left = TakeRing(door);
      },
      std::move(arguments));
  return detected;
}

void Remote(DoorFixture& fixture, long rate = 9600) {
  fixture.StandardFiles(SfDoorsFields{.baudRate = rate, .comPort = 1});
}

// A wait of s seconds is s x 18 timer ticks, a little under s seconds.
std::uint64_t TimeoutMilliseconds(std::uint64_t seconds) {
  return (seconds * 18 * 10000 + 181) / 182;
}

TEST(EmulationDetection, ASilentTerminalIsAsciiAfterOneTimeout) {
  struct Case {
    long rate;
    std::uint64_t seconds;
  };
  for (const Case& c :
       {Case{300, 6}, Case{1200, 6}, Case{2399, 6}, Case{2400, 3}, Case{9600, 3}, Case{38400, 3}}) {
    SCOPED_TRACE(c.rate);
    DoorFixture fixture;
    Remote(fixture, c.rate);
    const Detected detected = Detect(fixture);
    EXPECT_EQ(detected.emulation, Emulation::ascii);
    // Both queries in one write: one round trip, not one a query.
    EXPECT_EQ(detected.sent, kRipProbe + kAnsiProbe);
    EXPECT_EQ(detected.writes, 1u);
    EXPECT_EQ(detected.milliseconds, TimeoutMilliseconds(c.seconds));
  }
}

TEST(EmulationDetection, TheFirstAnswerDecidesAndIsReadToItsFinalByteOnly) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> pieces;  // bytes, seconds after the one before
    Emulation emulation;
    std::uint64_t milliseconds;
    std::string left;
  };
  const std::vector<Case> cases = {
      {"a cursor report at once", {{kReport, 0}}, Emulation::ansi, 0, ""},
      {"a report, then a key typed with it", {{kReport + "x", 0.2}}, Emulation::ansi, 200, "x"},
      {"a report in three reads",
       {{"\x1b[", 0.1}, {"12;4", 0.3}, {"0R", 0.4}},
       Emulation::ansi,
       800,
       ""},
      {"a report with a private marker (ESC [ ? row ; column R)",
       {{"\x1b[?3;1R", 0}},
       Emulation::ansi,
       0,
       ""},
      {"a RIP version and the cursor report", {{kRipVersion + kReport, 0}}, Emulation::rip, 0, ""},
      {"a RIP answer in pieces",
       {{"RIPSC", 0.1}, {"RIP0154", 0.2}, {"00\x1b[1", 0.3}, {";1R", 0.1}},
       Emulation::rip,
       700,
       ""},
      {"a RIP version with no report after it: the short wait for a piece",
       {{kRipVersion, 0.5}},
       Emulation::rip,
       1000,
       ""},
      {"a RIP version, then a key a second later",
       {{kRipVersion, 0}, {"x", 1}},
       Emulation::rip,
       500,
       ""},
      {"keys typed while the door waits are no answer",
       {{"hello ", 0.5}, {kReport, 0.5}},
       Emulation::ansi,
       1000,
       ""},
      {"a lower-case r is no RIP answer",
       {{"rip", 0.5}},
       Emulation::ascii,
       TimeoutMilliseconds(3),
       ""},
      {"a report that never ends", {{"\x1b[12;4", 0.1}}, Emulation::ansi, 600, ""},
      {"an answer after the timeout",
       {{kReport, 3.5}},
       Emulation::ascii,
       TimeoutMilliseconds(3),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    Remote(fixture);
    for (const auto& [bytes, seconds] : c.pieces) fixture.CallerBurst(bytes, seconds);
    const Detected detected = Detect(fixture);
    EXPECT_EQ(detected.emulation, c.emulation);
    EXPECT_EQ(detected.milliseconds, c.milliseconds);
    EXPECT_EQ(detected.left, c.left);
  }
}

TEST(EmulationDetection, TerminalsOfTheFakeLinkAnswerInOneRoundTrip) {
  struct Case {
    const char* name;
    bool rip;
    bool ansi;
    Emulation emulation;
  };
  for (const Case& c : {Case{"ANSI", false, true, Emulation::ansi},
                        Case{"RIP, ANSI too", true, true, Emulation::rip},
                        Case{"RIP alone", true, false, Emulation::rip}}) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    Remote(fixture);
    fixture.link.answerRip = c.rip;
    fixture.link.answerAnsi = c.ansi;
    const Detected detected = Detect(fixture);
    EXPECT_EQ(detected.emulation, c.emulation);
    EXPECT_EQ(detected.left, "");
    EXPECT_LE(detected.milliseconds, c.ansi ? 0u : 500u);
  }
}

TEST(EmulationDetection, BytesTypedBeforeTheQueriesAreDiscarded) {
  // Without the discard, the typed R or ESC would be taken for the terminal's answer.
  for (const std::string typed : {"typed R", "typed \x1b[1;1R", "\x1b"}) {
    SCOPED_TRACE(typed);
    DoorFixture fixture;
    Remote(fixture);
    const Detected detected =
        Detect(fixture, {"door.cfg"}, [&](Door&) { fixture.link.incoming = typed; });
    EXPECT_EQ(detected.emulation, Emulation::ascii);
    EXPECT_EQ(detected.sent, kRipProbe + kAnsiProbe);
  }
}

TEST(EmulationDetection, CarrierLostOrASignalWhileWaitingEndsTheDoorSilently) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> script;
  };
  const std::vector<Case> cases = {
      {"hang-up while the door waits for an answer", [](DoorFixture& f) { f.HangUp(1.0); }},
      {"hang-up in the middle of a RIP answer",
       [](DoorFixture& f) { f.CallerBurst("RIPSCRIP", 0.5).HangUp(0.2); }},
      {"hang-up in the middle of a report",
       [](DoorFixture& f) { f.CallerBurst("\x1b[12", 0.5).HangUp(0.2); }},
      {"a termination signal while the door waits", [](DoorFixture& f) { f.Signal(1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    Remote(fixture);
    c.script(fixture);
    const Detected detected = Detect(fixture);
    EXPECT_EQ(detected.run.exitCode, 0);
    EXPECT_FALSE(detected.emulation);
    EXPECT_EQ(detected.run.callerBytes.find("Carrier"), std::string::npos);
    EXPECT_EQ(ScreenText(detected.run.screen).find("Carrier"), std::string::npos);
    EXPECT_LT(fixture.clock.Milliseconds(), 2000u);
  }
}

TEST(EmulationDetection, ALocalLogonIsAnsiWithoutAQuery) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.Sysop("SAM SYSOP\r");
  fixture.link.answerRip = true;
  const Detected detected = Detect(fixture, {"door.cfg", "/L"});
  EXPECT_EQ(detected.emulation, Emulation::ansi);
  EXPECT_EQ(detected.run.callerBytes, "");
  EXPECT_EQ(fixture.links.opens, 0);
  EXPECT_EQ(detected.milliseconds, 0u);
}

// Linux hosts mark the calls they put on a door's standard streams as local: such a call,
// started without /L, is asked on the standard streams with the time-out of a fast line.
TEST(EmulationDetection, ACallTheDropFileMarksLocalIsAskedOnTheStandardStreams) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 0});
  const Detected detected = Detect(fixture);
  EXPECT_TRUE(fixture.links.openedStandardStreams);
  EXPECT_EQ(detected.emulation, Emulation::ascii);
  EXPECT_EQ(detected.sent, kRipProbe + kAnsiProbe);
  EXPECT_EQ(detected.milliseconds, TimeoutMilliseconds(3));
}

TEST(EmulationDetection, TheSysopsSettingIsTakenWithoutAQuery) {
  struct Case {
    const char* setting;
    Emulation emulation;
    bool ansiInChat;
  };
  for (const Case& c : {Case{"ansi", Emulation::ansi, true}, Case{"ascii", Emulation::ascii, false},
                        Case{"rip", Emulation::rip, true}}) {
    for (const bool local : {false, true}) {
      SCOPED_TRACE(std::string(c.setting) + (local ? ", local logon" : ", remote call"));
      DoorFixture fixture;
      if (local) {
        fixture.StandardFiles();
        fixture.Sysop("SAM SYSOP\r");
      } else {
        Remote(fixture);
      }
      fixture.environment["TALLYPAY_EMULATION"] = c.setting;
      // A terminal that would answer otherwise.
      fixture.link.answerRip = c.emulation != Emulation::ansi;
      fixture.link.answerAnsi = true;
      bool ansiInChat = !c.ansiInChat;
      std::vector<std::string> arguments = {"door.cfg"};
      if (local) arguments.emplace_back("/L");
      const DoorRun run = fixture.RunKit(
          [&](Door& door) {
            EXPECT_EQ(door.DetectEmulation(), c.emulation);
            ansiInChat = door.DetectAnsi();
          },
          arguments);
      EXPECT_EQ(ansiInChat, c.ansiInChat);
      EXPECT_EQ(run.callerBytes.find("\x1b[6n"), std::string::npos);
      EXPECT_EQ(run.callerBytes.find("\x1b[!"), std::string::npos);
      EXPECT_EQ(fixture.clock.Milliseconds(), 0u);
      EXPECT_EQ(run.exitCode, 0);
    }
  }
}

TEST(EmulationDetection, AnUnknownSettingEndsTheDoorAtStartUp) {
  for (const char* setting : {"ANSI", "auto", "vt100"}) {
    SCOPED_TRACE(setting);
    DoorFixture fixture;
    Remote(fixture);
    fixture.environment["TALLYPAY_EMULATION"] = setting;
    const DoorRun run = fixture.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(ScreenText(run.screen)
                  .find("TALLYPAY_EMULATION must be ansi, ascii or rip, not '" +
                        std::string(setting) + "'"),
              std::string::npos)
        << ScreenText(run.screen);
    EXPECT_EQ(fixture.links.opens, 0);
  }
}

// The charset question follows an ANSI answer, in a round trip of its own.
TEST(EmulationDetection, TheCharsetQuestionTakesOneMoreRoundTrip) {
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "TALLYPAY_EMULATION=ansi" : "asked");
    DoorFixture fixture;
    Remote(fixture);
    fixture.environment["TALLYPAY_CHARSET"] = "auto";
    if (given) fixture.environment["TALLYPAY_EMULATION"] = "ansi";
    // A UTF-8 terminal: é moves its cursor one column.
    int column = 1;
    fixture.link.answer = [&](std::string_view bytes) {
      std::string replies;
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes.substr(at).starts_with("\x1b[6n")) {
          replies += "\x1b[2;" + std::to_string(column) + "R";
          at += 3;
        } else if (bytes.substr(at).starts_with("\xc3\xa9")) {
          ++column;
          ++at;
        }
      }
      return replies;
    };
    const Detected detected = Detect(fixture);
    EXPECT_EQ(detected.emulation, Emulation::ansi);
    // One write for the question (after the emulation's own, when the terminal was asked).
    EXPECT_EQ(detected.writes, given ? 1u : 2u);
    EXPECT_EQ(detected.milliseconds, 0u);
    EXPECT_EQ(detected.left, "");
    const std::string question = "\x1b[6n\xc3\xa9\x1b[6n";
    const std::size_t asked = detected.run.callerBytes.find(question);
    ASSERT_NE(asked, std::string::npos) << detected.run.callerBytes;
    // Erased again where it was drawn; from then on the door translates.
    EXPECT_TRUE(
        detected.run.callerBytes.substr(asked + question.size()).starts_with("\x1b[2;1H\x1b[K"));
    EXPECT_EQ(detected.sent.find(kRipProbe) != std::string::npos, !given);
  }
}

TEST(EmulationDetection, ChatsQueryAsksAnsiAlone) {
  struct Case {
    const char* name;
    std::string answer;
    bool ansi;
    std::uint64_t milliseconds;
    std::string left;
  };
  for (const Case& c : {Case{"a report", kReport + "x", true, 100, "x"},
                        Case{"an R is no answer to the ANSI query", "RIPSCRIP015400", false,
                             TimeoutMilliseconds(3), ""},
                        Case{"silence", "", false, TimeoutMilliseconds(3), ""}}) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    Remote(fixture);
    if (!c.answer.empty()) fixture.CallerBurst(c.answer, 0.1);
    bool ansi = !c.ansi;
    std::uint64_t milliseconds = 0;
    std::string left;
    std::string sent;
    fixture.RunKit([&](Door& door) {
      fixture.link.incoming = "typed";
      ansi = door.DetectAnsi();
      milliseconds = fixture.clock.Milliseconds();
      sent = fixture.link.output;
      left = TakeRing(door);
    });
    EXPECT_EQ(ansi, c.ansi);
    EXPECT_EQ(sent, kAnsiProbe);
    EXPECT_EQ(milliseconds, c.milliseconds);
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace tallypay::testing
