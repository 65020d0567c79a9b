// The serial driver on a fake link: the receive ring, the XON/XOFF filter, the per-byte send
// budget, the line settings, and a closed port.
#include "doorkit/serial_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace tallypay::testing {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

struct SerialFixture {
  SerialFixture() {
    FakeLinkOpener opener(link);
    driver.SerialOpen(*opener.Open(LinkRequest{.comPort = 1}));
  }
  // Every byte the door can read now, oldest first.
  std::string ReadAll() {
    std::string bytes;
    while (driver.SerialCharReady()) bytes.push_back(static_cast<char>(driver.SerialReadByte()));
    return bytes;
  }
  void Send(std::string_view text) {
    driver.SerialSendText(text);
    driver.Flush();
  }

  FakeClock clock;
  FakeLink link;
  FakeConsole console;
  FakeWaiter waiter{clock, link, console};
  SerialDriver driver{clock, waiter};
};

std::string Pattern(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  return bytes;
}

TEST(SerialDriver, TheRingHolds1023BytesAndTheRestWaitsInTheLink) {
  for (const std::size_t size : {0u, 1u, 1023u, 1024u, 3000u}) {
    SCOPED_TRACE(size);
    SerialFixture serial;
    serial.link.incoming = Pattern(size);
    serial.driver.Pump();
    EXPECT_EQ(serial.driver.Ring().Count(), std::min<std::size_t>(size, 1023));
    EXPECT_EQ(serial.link.incoming.size(), size - serial.driver.Ring().Count());
    // Nothing lost or reordered once the reader makes room.
    EXPECT_EQ(serial.ReadAll(), Pattern(size));
    EXPECT_EQ(serial.driver.SerialReadByte(), 0xFFFF);
    EXPECT_EQ(serial.driver.SerialReadByte(), 0xFFFF);
  }
}

TEST(SerialDriver, XonAndXoffNeverReachTheReader) {
  SerialFixture serial;
  serial.link.incoming = std::string("a") + kXoff + "b" + kXon + kXon + "c" + kXoff;
  EXPECT_EQ(serial.ReadAll(), "abc");
  EXPECT_TRUE(serial.driver.OutputPaused());
}

TEST(SerialDriver, XoffHoldsOutputUntilXonOrAnyOtherByte) {
  struct Case {
    const char* name;
    std::string resume;
    std::string readAfterwards;
  };
  for (const Case& c : {Case{"XON", std::string(1, kXon), ""}, Case{"a key", "k", "k"}}) {
    SCOPED_TRACE(c.name);
    SerialFixture serial;
    serial.link.incoming = std::string(1, kXoff);
    serial.waiter.script.push_back({ScriptEvent::Kind::caller, c.resume, 20000});
    std::string sentWhileHeld = "nothing checked";
    serial.waiter.onWait = [&](int) { sentWhileHeld = serial.link.output; };
    serial.Send("hello");
    EXPECT_EQ(sentWhileHeld, "");
    EXPECT_EQ(serial.link.output, "hello");
    EXPECT_GE(serial.clock.Milliseconds(), 20000u);
    EXPECT_EQ(serial.ReadAll(), c.readAfterwards);
  }
}

TEST(SerialDriver, LostCarrierEndsAnXoffHold) {
  SerialFixture serial;
  serial.link.incoming = std::string(1, kXoff);
  serial.waiter.script.push_back({ScriptEvent::Kind::hangUp, "", 5000});
  serial.Send("hello");
  EXPECT_EQ(serial.link.output, "");
  EXPECT_FALSE(serial.driver.SerialCarrier());
}

// 2160 ticks of the 18.2 Hz timer.
constexpr std::uint64_t kBudget = kSendBudgetTicks;

TEST(SerialDriver, AByteThatCannotGoOutInItsBudgetIsDroppedAndTheCallGoesOn) {
  struct Case {
    const char* name;
    bool drains;
    bool clearToSend;
  };
  for (const Case& c :
       {Case{"a link that never drains", false, true}, Case{"CTS held low", true, false}}) {
    SCOPED_TRACE(c.name);
    SerialFixture serial;
    serial.link.drains = c.drains;
    serial.link.clearToSend = c.clearToSend;
    serial.Send("ab");
    EXPECT_EQ(serial.link.output, "");
    // Each byte has its own budget.
    EXPECT_GE(serial.clock.Ticks(), 2 * kBudget);
    EXPECT_LE(serial.clock.Ticks(), 2 * kBudget + 4);
    serial.link.drains = true;
    serial.link.clearToSend = true;
    serial.Send("c");
    EXPECT_EQ(serial.link.output, "c");
    EXPECT_TRUE(serial.driver.SerialCarrier());
  }
}

TEST(SerialDriver, CtsBackWithinTheBudgetLosesNothing) {
  SerialFixture serial;
  serial.link.clearToSend = false;
  serial.waiter.onWait = [&](int) {
    if (serial.clock.Milliseconds() >= 100000) serial.link.clearToSend = true;
  };
  serial.Send("abc");
  EXPECT_EQ(serial.link.output, "abc");
  EXPECT_LT(serial.clock.Ticks(), kBudget);
}

TEST(SerialDriver, LineSettingsOutOfRangeAndRateZeroAreIgnored) {
  struct Case {
    long rate;
    int dataBits, parity, stopBits;
    long expectedRate;
    int expectedDataBits;  // 0: the line format was not set
  };
  for (const Case& c :
       {Case{2400, 8, 0, 1, 2400, 8}, Case{0, 7, 1, 2, 0, 7}, Case{9600, 5, 2, 1, 9600, 5},
        Case{9600, 4, 0, 1, 9600, 0}, Case{9600, 9, 0, 1, 9600, 0}, Case{9600, 8, 3, 1, 9600, 0},
        Case{9600, 8, -1, 1, 9600, 0}, Case{9600, 8, 0, 0, 9600, 0},
        Case{9600, 8, 0, 3, 9600, 0}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.dataBits) +
                 std::to_string(c.parity) + std::to_string(c.stopBits));
    SerialFixture serial;
    serial.driver.SerialSetParams(c.rate, c.dataBits, c.parity, c.stopBits);
    EXPECT_EQ(serial.link.rate, c.expectedRate);
    EXPECT_EQ(serial.link.dataBits, c.expectedDataBits);
    if (c.expectedDataBits != 0) {
      EXPECT_EQ(serial.link.parity, c.parity);
      EXPECT_EQ(serial.link.stopBits, c.stopBits);
    }
  }
}

TEST(SerialDriver, AClosedPortIgnoresEverything) {
  SerialFixture serial;
  serial.Send("bye");
  serial.driver.SerialClose();
  EXPECT_EQ(serial.link.closes, 1);
  serial.link.incoming = "late";
  serial.driver.SerialSendText("more");
  serial.driver.SerialSendByte('!');
  serial.driver.Flush();
  serial.driver.SerialSetParams(2400, 7, 1, 1);
  serial.driver.SerialClose();
  EXPECT_EQ(serial.link.output, "bye");
  EXPECT_FALSE(serial.driver.SerialCharReady());
  EXPECT_EQ(serial.driver.SerialReadByte(), 0xFFFF);
  EXPECT_FALSE(serial.driver.SerialCarrier());
  EXPECT_EQ(serial.link.rate, 0);
  EXPECT_EQ(serial.link.closes, 1);
  EXPECT_EQ(serial.link.incoming, "late");
}

TEST(SerialDriver, ASecondOpenIsIgnored) {
  SerialFixture serial;
  FakeLink other;
  FakeLinkOpener opener(other);
  serial.driver.SerialOpen(*opener.Open(LinkRequest{.comPort = 2}));
  serial.Send("x");
  EXPECT_EQ(serial.link.output, "x");
  EXPECT_EQ(other.output, "");
}

}  // namespace
}  // namespace tallypay::testing
