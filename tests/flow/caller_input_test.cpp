// Key waits with their time limits, the sysop's keys, carrier loss, the line readers and the pager.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "support/door_fixture.h"

namespace tallypay::testing {
namespace {

std::string Row(const CellBuffer& cells, int row) {
  return cells.RowText(row);
}

bool ScreenHas(const CellBuffer& cells, std::string_view text) {
  return ScreenText(cells).find(text) != std::string::npos;
}

TEST(DoorGetKey, ThreeIdlePeriodsEndTheCall) {
  DoorFixture fixture;
  fixture.StandardFiles();
  const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenHas(run.screen, "Keyboard input time has expired!")) << ScreenText(run.screen);
  // Three periods of more than 60 seconds, then the one-second pause.
  EXPECT_GE(fixture.clock.Milliseconds(), 3 * 61 * 1000u);
  EXPECT_LT(fixture.clock.Milliseconds(), 3 * 63 * 1000u);
}

TEST(DoorGetKey, AKeyEveryTwoMinutesNeverEndsTheCall) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.timeLeft = 60});
  fixture.Sysop("a", 120).Sysop("b", 120).Sysop("c", 120);
  std::string keys;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    for (int i = 0; i < 3; ++i) keys.push_back(static_cast<char>(door.DoorGetKey()));
    EndDoor(5);
  });
  EXPECT_EQ(keys, "abc");
  EXPECT_EQ(run.exitCode, 5);
}

// A key wait of a given length: the key when one comes, nothing when the time is up, however
// long that is (no idle limit), and the door's own ends as in any key wait.
TEST(DoorGetKeyWithin, AKeyOrNothingWithTheDoorsEndsButNoIdleLimit) {
  const SfDoorsFields remote{.baudRate = 9600, .comPort = 1, .timeLeft = 60};
  const struct {
    const char* name;
    std::function<void(DoorFixture&)> script;
    std::int64_t within;
    std::optional<char> key;  // nothing: the wait ran out, or the door ended
    int exitCode;
    const char* shown;
  } cases[] = {
      {"a caller's key", [](DoorFixture& f) { f.Caller("x", 30); }, 60'000, 'x', 5, ""},
      {"a sysop's key", [](DoorFixture& f) { f.Sysop("y", 30); }, 60'000, 'y', 5, ""},
      {"ten quiet minutes", [](DoorFixture&) {}, 600'000, std::nullopt, 5, ""},
      {"a hang-up", [](DoorFixture& f) { f.HangUp(30); }, 600'000, std::nullopt, 0,
       "Loss of Carrier Detected!"},
      {"the sysop's F9", [](DoorFixture& f) { f.SysopKey(scan::kF9, 30); }, 600'000, std::nullopt,
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(remote);
    c.script(fixture);
    std::optional<std::uint8_t> key;
    std::uint64_t waited = 0;
    const DoorRun run = fixture.RunKit([&](Door& door) {
      const std::uint64_t start = fixture.clock.Milliseconds();
      key = door.DoorGetKeyWithin(c.within);
      waited = fixture.clock.Milliseconds() - start;
      EndDoor(5);
    });
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(key.has_value(), c.key.has_value());
    if (c.key) {
      EXPECT_EQ(*key, *c.key);
    }
    if (c.exitCode == 5 && !c.key) {
      EXPECT_EQ(waited, static_cast<std::uint64_t>(c.within));
    }
    EXPECT_FALSE(ScreenHas(run.screen, "Keyboard input time has expired!"));
    EXPECT_TRUE(ScreenHas(run.screen, c.shown)) << ScreenText(run.screen);
  }
  // The caller's time still ends it.
  DoorFixture late;
  late.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .timeLeft = 2});
  const DoorRun ended = late.RunKit([](Door& door) { (void)door.DoorGetKeyWithin(600'000); });
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_TRUE(ScreenHas(ended.screen, "Sorry, your time has expired!"));
  EXPECT_LT(late.clock.Milliseconds(), 125'000u);
}

TEST(DoorGetKey, TheSysopTakesTimeUntilItIsUsedUp) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.timeLeft = 10});
  fixture.SysopKey(scan::kF6).SysopKey(scan::kF6);
  const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenHas(run.screen, "Sorry, your time has expired!")) << ScreenText(run.screen);
  EXPECT_LT(fixture.clock.Milliseconds(), 5000u);
}

TEST(DoorGetKey, GivingTimeShowsAtOnceAndTheCallersByteStillComes) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .timeLeft = 45});
  fixture.SysopKey(scan::kF7).Caller("x");
  const DoorRun run = fixture.RunKit([&](Door& door) {
    EXPECT_EQ(door.DoorGetKey(), 'x');
    EXPECT_EQ(door.Caller().timeLeft, 50);
    EXPECT_EQ(Row(door.Screen().Cells(), 25).substr(65), "Time Left : 50");
  });
  EXPECT_EQ(run.exitCode, 0);
}

TEST(DoorGetKey, HomeSwitchesTheStatusLineBackAndForth) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.SysopKey(scan::kHome).Sysop("1").SysopKey(scan::kHome).Sysop("2");
  fixture.RunKit([&](Door& door) {
    EXPECT_EQ(door.DoorGetKey(), '1');
    EXPECT_EQ(Row(door.Screen().Cells(), 24),
              " [F6] Take 5 Minutes         [ALT]+[D] Drop To DOS              [F9] Quit Door");
    EXPECT_EQ(Row(door.Screen().Cells(), 25), " [F7] Give 5 Minutes         [F10] Chat Mode");
    EXPECT_EQ(door.DoorGetKey(), '2');
    EXPECT_EQ(Row(door.Screen().Cells(), 24).substr(0, 11), " JOHN Q DOE");
  });
}

TEST(DoorGetKey, F9EndsTheDoorAtOnce) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.SysopKey(scan::kF9);
  const DoorRun run = fixture.RunKit([](Door& door) {
    (void)door.DoorGetKey();
    ADD_FAILURE() << "F9 returned a key";
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(ScreenHas(run.screen, "expired"));
}

TEST(DoorGetKey, CallerBytesComeBackExactlyAsSent) {
  // Control bytes, bytes past 127 and ESC before a control byte are keys as they stand (NUL and
  // ESC before a character start a key code of their own, dropped whole).
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.Caller("\x01\xff\x1b\t");
  std::string got;
  fixture.RunKit([&](Door& door) {
    for (int i = 0; i < 4; ++i) got.push_back(static_cast<char>(door.DoorGetKey()));
  });
  EXPECT_EQ(got, "\x01\xff\x1b\t");
}

TEST(DoorGetKey, CarrierLostBeforeTheWait) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  const DoorRun run = fixture.RunKit([&](Door& door) {
    fixture.link.carrier = false;
    (void)door.DoorGetKey();
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenHas(run.screen, "Loss of Carrier Detected!  Returning to BBS!"));
  EXPECT_EQ(fixture.clock.Milliseconds(), 0u);  // no pause
}

TEST(DoorGetKey, CarrierLostDuringTheWaitEndsTheCallWithinASecond) {
  DoorFixture fixture;
  fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
  fixture.HangUp(30);
  const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenHas(run.screen, "Loss of Carrier Detected!  Returning to BBS!"));
  EXPECT_LE(fixture.clock.Milliseconds(), 31000u);
}

TEST(DoorGetKey, ATerminationSignalEndsTheCallLikeALostCarrier) {
  DoorFixture fixture;
  fixture.StandardFiles();
  fixture.Signal(5);
  const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_LE(fixture.clock.Milliseconds(), 6000u);
}

TEST(DoorGetKey, MidnightDuringAWaitKeepsTheTimesRight) {
  DoorFixture fixture;
  fixture.clock.SetStart(LocalTime{2026, 12, 22, 23, 59, 0});
  fixture.StandardFiles(SfDoorsFields{.timeLeft = 30});
  fixture.Sysop("k", 110);
  fixture.RunKit([](Door& door) {
    EXPECT_EQ(door.DoorGetKey(), 'k');
    EXPECT_EQ(door.MinutesOn(), 1);
  });
}

// The key wait sleeps until its next check is due instead of waking every second; only a link
// whose carrier can drop without waking the sleep (a serial line's DCD) is looked at each second.
TEST(DoorGetKey, SleepsUntilTheNextCheckIsDue) {
  struct Case {
    const char* name;
    bool localLogon;  // else a remote call at 9600
    bool serialLine;
    int fewestWaits;
    int mostWaits;  // the local logon's name prompt takes one for each key of the name
  };
  const std::vector<Case> cases = {
      {"local logon", true, false, 7, 7},
      {"remote call, stream link", false, false, 3, 3},
      {"remote call, serial line with DCD", false, true, 183, 184},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.link.carrierNeedsPolling = c.serialLine;
    if (c.localLogon) fixture.Sysop("SAM\r");
    const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); },
                                       c.localLogon ? std::vector<std::string>{"door.cfg", "/L"}
                                                    : std::vector<std::string>{"door.cfg"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ScreenHas(run.screen, "Keyboard input time has expired!"));
    // Three periods of 61 seconds and the one-second pause, however often it woke.
    EXPECT_EQ(fixture.clock.Milliseconds(), (3 * 61 + 1) * 1000u);
    EXPECT_GE(fixture.waiter.waits, c.fewestWaits);
    EXPECT_LE(fixture.waiter.waits, c.mostWaits);
  }
}

TEST(DoorGetKey, TheTimeLimitIsCheckedWhenItRunsOutNotAtTheNextMinute) {
  for (const int minutes : {1, 2}) {
    SCOPED_TRACE(minutes);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .timeLeft = minutes});
    const DoorRun run = fixture.RunKit([](Door& door) { (void)door.DoorGetKey(); });
    EXPECT_TRUE(ScreenHas(run.screen, "Sorry, your time has expired!")) << ScreenText(run.screen);
    EXPECT_EQ(fixture.clock.Milliseconds(), (minutes * 60 + 1) * 1000u);
  }
}

TEST(DoorGetKey, ACarrierThatGoesWithoutAnEventIsNoticedByTheWaitItself) {
  // The carrier drops while the door sleeps, with nothing scripted to wake it: a stream's hang-up
  // wakes the sleep at once; a serial line's dropped DCD is found within a second.
  for (const bool serialLine : {false, true}) {
    SCOPED_TRACE(serialLine ? "serial line" : "stream");
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1});
    fixture.link.carrierNeedsPolling = serialLine;
    fixture.Sysop("k", 30);
    fixture.waiter.onWait = [&](int) {
      if (fixture.waiter.script.empty()) fixture.link.carrier = false;
    };
    std::uint64_t keyAt = 0;
    const DoorRun run = fixture.RunKit([&](Door& door) {
      EXPECT_EQ(door.DoorGetKey(), 'k');
      keyAt = fixture.clock.Milliseconds();
      (void)door.DoorGetKey();
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ScreenHas(run.screen, "Loss of Carrier Detected!  Returning to BBS!"));
    EXPECT_LE(fixture.clock.Milliseconds() - keyAt, serialLine ? 1000u : 0u);
  }
}

struct LineCase {
  const char* name;
  std::string keys;
  int maximum;  // -1: DoorReadLine
  std::string line;
  std::string echo;
};

TEST(DoorReadLine, EditingAndLimits) {
  const LineCase cases[] = {
      {"backspace on an empty line echoes nothing", "\bAB\bC\r", -1, "AC", "AB\b \bC"},
      {"control bytes are stored and echoed", "a\x1b\tb\r", -1, "a\x1b\tb", "a\x1b\tb"},
      {"the maximum holds further keys back", "ABCD\r", 3, "ABC", "ABC"},
      {"backspace makes room again", "ABC\bD\r", 3, "ABD", "ABC\b \bD"},
      {"zero means 80", std::string(85, 'x') + "\r", 0, std::string(80, 'x'), std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture fixture;
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .ansi = false});
    fixture.Caller(c.keys);
    std::string line;
    std::size_t before = 0;
    fixture.RunKit([&](Door& door) {
      before = fixture.link.output.size();
      line = c.maximum < 0 ? door.DoorReadLine()
                           : door.DoorReadLineMax(static_cast<std::int16_t>(c.maximum));
    });
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(fixture.link.output.substr(before), c.echo + "\r\n");
  }
}

class DoorShowFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string thirty;
    for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\r\n";
    fixture.dir.Write("THIRTY.ASC", thirty);
    fixture.StandardFiles(SfDoorsFields{.baudRate = 9600, .comPort = 1, .ansi = false});
  }
  std::string Shown(std::string_view name, bool pause) {
    std::size_t before = 0;
    fixture.RunKit([&](Door& door) {
      before = fixture.link.output.size();
      door.DoorShowFile(name, pause);
      door.Serial().Flush();
      EndDoor(0);
    });
    return fixture.link.output.substr(before);
  }
  static std::string Lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
  }
  DoorFixture fixture;
  const std::string prompt = "<S>top, <N>onstop, <ENTER> to continue";
};

TEST_F(DoorShowFile, EnterErasesThePromptAndGoesOn) {
  fixture.Caller("x\r");
  std::string erase;
  for (int i = 0; i < 38; ++i) erase += "\b \b";
  EXPECT_EQ(Shown("THIRTY.ASC", true), Lines(1, 24) + prompt + erase + Lines(25, 30));
}

TEST_F(DoorShowFile, StopLeavesThePromptAndShowsNothingMore) {
  fixture.Caller("s");
  EXPECT_EQ(Shown("THIRTY.ASC", true), Lines(1, 24) + prompt);
}

TEST_F(DoorShowFile, NonstopShowsTheRestWithoutPrompts) {
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "line " + std::to_string(i) + "\r\n";
  fixture.dir.Write("SIXTY.ASC", sixty);
  fixture.Caller("n");
  std::string erase;
  for (int i = 0; i < 38; ++i) erase += "\b \b";
  EXPECT_EQ(Shown("SIXTY.ASC", true), Lines(1, 24) + prompt + erase + Lines(25, 60));
}

TEST_F(DoorShowFile, LineRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\rc", "a\r\nb\r\nc\r\n"},
      {"", "\r\n"},
      // A CR LF file: an LF of its own inside a line is an ordinary character.
      {"a\r\nb\nc\r\n", "a\r\nb\nc\r\n"},
      // A file whose first line end is an LF alone: its lines end at LF, with or without a CR
      // before it; a CR elsewhere is an ordinary character.
      {"lf\nalone\n", "lf\r\nalone\r\n"},
      {"a\nb\r\n\nc", "a\r\nb\r\n\r\nc\r\n"},
      {"a\nb\rc\n", "a\r\nb\rc\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\n" + std::string(255, 'y') + "\r\nz\n", "a\r\n" + std::string(255, 'y') + "\r\nz\r\n"},
      {"a\n" + std::string(300, 'y') + "\nz", "a\r\n" + std::string(255, 'y') + "\r\nz\r\n"},
      {"before\r\n\x1a"
       "after\r\n",
       "before\r\n"},
      {std::string(300, 'y') + "\r\nz", std::string(255, 'y') + "\r\nz\r\n"},
  };
  // Whole, and read a byte or two at a time: a line end, a Ctrl-Z or a cut falling between two
  // pieces of the file changes nothing.
  for (const std::size_t piece : {0, 1, 2}) {
    fixture.files.readPiece = piece;
    for (const auto& [content, sent] : cases) {
      SCOPED_TRACE(::testing::Message() << content.substr(0, 20) << ", pieces of " << piece);
      fixture.dir.Write("RULES.ASC", content);
      EXPECT_EQ(Shown("RULES.ASC", false), sent);
    }
  }
}

TEST_F(DoorShowFile, AMissingFileShowsNothingAndNamesIgnoreCase) {
  EXPECT_EQ(Shown("MISSING.ASC", true), "");
  fixture.dir.Write("lower.asc", "found\r\n");
  EXPECT_EQ(Shown("LOWER.ASC", false), "found\r\n");
}

TEST_F(DoorShowFile, AFileThatCannotBeReadIsSkippedLikeAMissingOne) {
  using Kind = FakeFiles::Kind;
  const std::filesystem::path path = fixture.dir.Path() / "ODD.ASC";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a directory", [&] { fixture.files.MakeDirectory(path); }},
      {"a FIFO", [&] { fixture.files.MakeSpecial(path, Kind::fifo); }},
      {"a device", [&] { fixture.files.MakeSpecial(path, Kind::device); }},
      {"its first read fails",
       [&] {
         fixture.files.Write(path, "never shown\r\n");
         fixture.files.FailOn(FakeFiles::Operation::read, path, EIO);
       }},
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    arrange();
    std::string shown = "not run";
    const DoorRun run = fixture.RunKit([&](Door& door) {
      const std::size_t before = fixture.link.output.size();
      door.DoorShowFile("ODD.ASC", false);
      door.DoorWriteLn("after");
      door.Serial().Flush();
      shown = fixture.link.output.substr(before);
    });
    EXPECT_EQ(shown, "after\r\n");
    EXPECT_EQ(run.exitCode, 0);
    fixture.files.Remove(path);
  }
}

TEST_F(DoorShowFile, AReadFailingHalfwayEndsTheDoorWithTheErrorNumber) {
  fixture.files.readPiece = 8;
  const std::filesystem::path path = fixture.dir.Path() / "THIRTY.ASC";
  int reads = 0;
  fixture.files.fault = [&](FakeFiles::Operation operation, const std::filesystem::path& at) {
    return operation == FakeFiles::Operation::read && at == path && ++reads == 3 ? EIO : 0;
  };
  bool returned = false;
  const DoorRun run = fixture.RunKit([&](Door& door) {
    door.DoorShowFile("THIRTY.ASC", false);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(run.exitCode, EIO);
  // What the two pieces before held was shown: "line 1\r\nline 2\r\n" is 16 bytes.
  EXPECT_NE(fixture.link.output.find("line 2\r\n"), std::string::npos);
  EXPECT_EQ(fixture.link.output.find("line 3"), std::string::npos);
  ASSERT_EQ(fixture.console.reports.size(), 1u);
}

}  // namespace
}  // namespace tallypay::testing
